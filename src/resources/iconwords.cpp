#include "resources/iconwords.h"

#include "resources/iconkeywords.h"
#include "resources/icons.h"
#include "resources/texts.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kumopad {

namespace {

bool isKana(char32_t c) { return (c >= 0x3040 && c <= 0x30ff) || (c >= 0x31f0 && c <= 0x31ff); }
bool isHan(char32_t c) { return c >= 0x4e00 && c <= 0x9fff; }

// Plain letters and spaces only: "cat ears" is English, ":)" and "^^" are not words.
bool isEnglishWord(const QString &word) {
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u' ';
    });
}

bool hasKana(const QString &word) {
    const QList<uint> points = word.toUcs4();
    return std::any_of(points.begin(), points.end(), [](uint c) { return isKana(c); });
}

// Chinese: Han characters without kana (the table writes Japanese with kana where it differs).
bool isChineseWord(const QString &word) {
    const QList<uint> points = word.toUcs4();
    return !points.isEmpty() &&
           std::all_of(points.begin(), points.end(), [](uint c) { return isHan(c); });
}

QString fromId(QStringView icon) {
    QString words = icon.toString();
    const qsizetype dash = words.indexOf(u'-');
    if (dash == 1) // a one-letter group prefix: "f-", "o-", ...
        words = words.mid(2);
    return words.replace(u'-', u' ');
}

// The words of every icon in every language, chosen once so that no two icons read the same:
// an icon takes the first keyword of its first row that fits the language and that no icon
// before it (in the set's order) took, nor any icon's own id words ("f-dizzy" keeps "dizzy",
// so "f-xeyes" reads "x eyes").
struct WordTable {
    QHash<QString, QString> english, chinese, japanese;

    WordTable() {
        QSet<QString> idWords;
        QHash<QString, int> sharing; // how many ids read the same without their prefix
        for (const QString &id : icons::iconIds()) {
            idWords << fromId(id);
            ++sharing[fromId(id)];
        }
        QSet<QString> takenEn = idWords, takenZh = idWords, takenJa = idWords;
        for (const QString &id : icons::iconIds()) {
            const IconKeywordRow *row = firstRow(id);
            const QString own = fromId(id);
            // "camera" and "l-camera": the one without a prefix keeps the plain word.
            const bool ownFirst = sharing.value(own) == 1 || id == own;
            english[id] = pick(row, own, takenEn, isEnglishWord, ownFirst);
            chinese[id] = pick(row, english[id], takenZh, isChineseWord, false);
            japanese[id] = pick(row, english[id], takenJa, hasKana, false);
        }
    }

    static const IconKeywordRow *firstRow(const QString &id) {
        for (const IconKeywordRow &row : iconKeywordRows())
            if (id == QLatin1String(row.icon))
                return &row;
        return nullptr;
    }

    static QString pick(const IconKeywordRow *row, const QString &fallback, QSet<QString> &taken,
                        bool (*fits)(const QString &), bool ownFirst) {
        if (ownFirst && row) {
            for (const char *keyword : row->keywords)
                if (QString::fromUtf8(keyword) == fallback)
                    return fallback; // the id's own word is one of its keywords
        }
        if (row) {
            for (const char *keyword : row->keywords) {
                const QString word = QString::fromUtf8(keyword);
                if (fits(word) && !taken.contains(word)) {
                    taken << word;
                    return word;
                }
            }
        }
        return fallback;
    }
};

const WordTable &wordTable() {
    static const WordTable table;
    return table;
}

} // namespace

QString iconWords(QStringView icon, QStringView language) {
    const WordTable &table = wordTable();
    const QString id = icon.toString();
    const QHash<QString, QString> &words = language == kLanguageJapanese  ? table.japanese
                                           : language == kLanguageChinese ? table.chinese
                                                                          : table.english;
    return words.value(id, fromId(icon));
}

} // namespace kumopad
