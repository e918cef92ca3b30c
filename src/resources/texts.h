#pragma once

// The interface's texts in three languages, the translator that picks the current one, and the
// few texts that are put together from a table text and a number or a name.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

namespace kumopad {

// Language names: the values of the `language` setting and the labels of the language buttons.
inline constexpr QStringView kLanguageChinese = u"中文";
inline constexpr QStringView kLanguageEnglish = u"English";
inline constexpr QStringView kLanguageJapanese = u"日本語";

// The language buttons of the gear menu, in their order, each labelled with its own name.
QStringList languageNames();

// One key and its text in each language (UTF-8).
struct TextRow {
    const char *key;
    const char *zh;
    const char *en;
    const char *ja;
};

// The whole table, in the order it is kept in the source.
std::span<const TextRow> textTable();

// The text of `key` in `language`; the English text when the language is not one of the three
// or lacks the key; the key itself when English lacks it too.
QString textIn(QStringView language, QStringView key);

// The text key of a VTube Studio hotkey type (`ToggleExpression` -> `typeToggleExpression`);
// empty for a type outside the fixed map.
QString hotkeyTypeKey(QStringView type);
// The label of a hotkey type; the raw type string for a type outside the map.
QString hotkeyTypeLabel(QStringView language, QStringView type);

// The badge text of a session status; the status value itself for an unknown one.
QString sessionStatusLabel(QStringView language, QStringView status);

// The text before the first space (the whole text when it has none): names are shortened to
// this in menus, confirmations and compact places.
QString firstWord(QStringView text);

// "Delete "Big"?" — `deleteAskPre`, the name's first word, `deleteAskPost`.
QString deleteQuestion(QStringView language, QStringView name);

// A count before its unit word: "3 buttons active", "4 Steps".
QString countWithUnit(QStringView language, qint64 count, QStringView unitKey);

// A label with a count in parentheses: "Keys (3)", "Steps (5)".
QString labelWithCount(QStringView language, QStringView labelKey, qint64 count);

// A text with the name of what it acts on after it: "Lock Wave", for controls that repeat per
// item and must still be told apart.
QString textWithName(QStringView language, QStringView key, QStringView name);

// The label given to an instance added for `port`: `portLabel`, a space and the port.
QString newInstanceLabel(QStringView language, int port);

// The compact view's hint, which is not in the table: English, Japanese, Chinese for anything else.
QString compactHint(QStringView language);

// Keeps the current language. Any string is accepted; one that is not a table language shows
// every text in English. Until the stored setting is applied the language is English.
class Translator : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ cur NOTIFY languageChanged)
public:
    explicit Translator(QObject *parent = nullptr);

    // The process's translator, which the state container drives and the views read.
    static Translator &instance();

    void use(const QString &language);
    QString cur() const { return m_language; }
    QString t(QStringView key) const { return textIn(m_language, key); }

Q_SIGNALS:
    void languageChanged(const QString &language);

private:
    QString m_language;
};

} // namespace kumopad
