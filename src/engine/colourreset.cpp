/*
 * Picks colour reset hotkeys by words in their type and name, then triggers them on one session.
 * Both tests are substring searches on lower-cased text, so the word lists must stay lower case,
 * and the reset words free of spaces.
 */
#include "engine/colourreset.h"

#include "vts/vtsclient.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kumopad {

namespace {

const std::array<QString, 14> &resetWords() {
    static const std::array<QString, 14> words = {
        QStringLiteral("原色"),  QStringLiteral("还原"),    QStringLiteral("還原"),
        QStringLiteral("复原"),  QStringLiteral("復原"),    QStringLiteral("重置"),
        QStringLiteral("默认"),  QStringLiteral("預設"),    QStringLiteral("预设"),
        QStringLiteral("reset"), QStringLiteral("default"), QStringLiteral("clear"),
        QStringLiteral("none"),  QStringLiteral("normal")};
    return words;
}

const std::array<QString, 3> &colorTypeWords() {
    static const std::array<QString, 3> words = {QStringLiteral("color"), QStringLiteral("colour"),
                                                 QStringLiteral("tint")};
    return words;
}

template <typename Words> bool containsAny(const QString &text, const Words &words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const QString &w) { return text.contains(w); });
}

} // namespace

bool isColorResetHotkey(const QString &name, const QString &type) {
    // The type is tested first, so a hotkey named "Reset" of an unrelated type is left out.
    // "ArtMeshColorPreset" passes through "color".
    if (!containsAny(type.toLower(), colorTypeWords()))
        return false;
    QString squeezed;
    squeezed.reserve(name.size());
    // Dropping white space lets spaced-out names match: "Re Set" becomes "reset".
    for (const QChar c : name.toLower())
        if (!c.isSpace())
            squeezed.append(c);
    return containsAny(squeezed, resetWords());
}

QList<VtsHotkey> colorResetHotkeys(const QList<VtsHotkey> &hotkeys) {
    QList<VtsHotkey> out;
    for (const auto &h : hotkeys)
        if (isColorResetHotkey(h.name, h.type))
            out.push_back(h);
    return out;
}

// The session is taken by value so the coroutine keeps it alive across its waits, even if the
// caller drops the task.
QCoro::Task<> resetArtMeshColors(std::shared_ptr<VtsClient> session) {
    const auto chosen = colorResetHotkeys(co_await session->getHotkeys());
    // QCoro tasks start when called, so the requests are all under way before the first is awaited
    // below.
    std::vector<QCoro::Task<VtsStatus>> inFlight;
    for (const auto &h : chosen)
        inFlight.push_back(session->triggerHotkey(h.hotkeyID));
    for (auto &t : inFlight)
        co_await t;
}

} // namespace kumopad
