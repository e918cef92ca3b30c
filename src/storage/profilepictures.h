#pragma once

#include "base/json.h"

#include <QList>
#include <QMap>
#include <QString>

#include <string>
#include <utility>

namespace kumopad::pictures {

// Uploaded pictures (data URLs behind the mark) are kept in rows of their own, keyed by model
// and place (a JSON pointer into the profile); the profile row holds the mark where each was.

// Left in a profile row where a picture was cut out.
inline constexpr char kMark[] = "img:";

using Cut = QList<std::pair<QString, QString>>; // pointer, picture

bool isPicture(const std::string &s);
bool isPicture(const QString &s);
// One step of a JSON pointer.
std::string pointerToken(const std::string &name);
// Replaces every picture in `profile` with the mark; the pictures with their pointers.
Cut cutPictures(Json &profile);
// Puts pictures back where their profile row holds the mark.
void joinPictures(Json &profile, const QMap<QString, QString> &pictures);
// A picture row's text and back.
QString pictureRowText(const QString &picture);
QString pictureFromRow(const QString &text);

} // namespace kumopad::pictures
