#include "resources/autoicon.h"

#include "resources/iconkeywords.h"

#include <algorithm>
#include <vector>

namespace kumopad {
namespace {

struct KeywordEntry {
    QString keyword; // trimmed, lower case
    QString icon;
    bool wholeWord; // 7-bit ASCII keywords match as words, the others as plain substrings
};

bool isAscii(const QString &s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isAsciiLetterOrDigit(QChar c) {
    return isAsciiLetter(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}

std::vector<KeywordEntry> buildEntries() {
    std::vector<KeywordEntry> entries;
    for (const IconKeywordRow &row : iconKeywordRows()) {
        const QString icon = QString::fromLatin1(row.icon);
        for (const char *raw : row.keywords) {
            QString keyword = QString::fromUtf8(raw).trimmed().toLower();
            if (keyword.isEmpty())
                continue;
            const bool ascii = isAscii(keyword);
            entries.push_back({std::move(keyword), icon, ascii});
        }
    }
    // Longest first; stable, so table order decides among keywords of equal length. All keywords
    // lie in the Basic Multilingual Plane, so UTF-16 length is the character count.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const KeywordEntry &a, const KeywordEntry &b) {
                         return a.keyword.size() > b.keyword.size();
                     });
    return entries;
}

const std::vector<KeywordEntry> &entries() {
    static const std::vector<KeywordEntry> built = buildEntries();
    return built;
}

// The keyword as a word of its own: no ASCII letter or digit before it, then an optional plural
// "s", then no ASCII letter. Compared as plain text, so characters such as "$" or "?" in a
// keyword mean themselves.
bool containsWord(const QString &text, const QString &keyword) {
    const qsizetype n = text.size();
    for (qsizetype pos = text.indexOf(keyword); pos >= 0; pos = text.indexOf(keyword, pos + 1)) {
        if (pos > 0 && isAsciiLetterOrDigit(text[pos - 1]))
            continue;
        qsizetype end = pos + keyword.size();
        // An "s" followed by a letter fails both with and without the plural, so taking the
        // "s" greedily decides the same as backtracking would.
        if (end < n && (text[end] == u's' || text[end] == u'S'))
            ++end;
        if (end == n || !isAsciiLetter(text[end]))
            return true;
    }
    return false;
}

bool isSpace(QChar c) { return c.isSpace(); }

// Drops one leading "[...]" or "【...】" (the two styles may be mixed, the inside may be empty)
// together with the white space around it. A name without a closed leading bracket stays whole.
QString withoutBracketPrefix(const QString &name) {
    const qsizetype n = name.size();
    qsizetype i = 0;
    while (i < n && isSpace(name[i]))
        ++i;
    if (i == n || (name[i] != u'[' && name[i] != u'【'))
        return name;
    qsizetype close = i + 1;
    while (close < n && name[close] != u']' && name[close] != u'】')
        ++close;
    if (close == n)
        return name;
    qsizetype rest = close + 1;
    while (rest < n && isSpace(name[rest]))
        ++rest;
    return name.mid(rest);
}

} // namespace

std::optional<QString> autoIcon(const QString &name) {
    if (name.isEmpty())
        return std::nullopt;
    const QString text = withoutBracketPrefix(name).toLower().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (const KeywordEntry &entry : entries()) {
        const bool found =
            entry.wholeWord ? containsWord(text, entry.keyword) : text.contains(entry.keyword);
        if (found)
            return entry.icon;
    }
    return std::nullopt;
}

} // namespace kumopad
