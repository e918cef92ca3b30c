#pragma once

#include <QString>
#include <QStringView>

namespace kumopad {

// How an icon of the set is read out, in the interface language: a word the icon keyword table
// gives it in that language ("f-smile" is "smile" in English, "笑" in Chinese, "えがお" in
// Japanese), else its English word, else its id without the group prefix and with spaces for
// dashes ("a-cat-ears" reads "cat ears"). No two icons of the set read the same in one
// language, and a reader never hears an internal id. Any other language reads English.
QString iconWords(QStringView icon, QStringView language);

} // namespace kumopad
