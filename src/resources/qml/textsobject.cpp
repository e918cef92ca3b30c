/*
 * Gives QML the translated texts by passing calls on to the functions in resources/texts.h, with
 * the language moved in front of the other arguments. Only lang() reads the translator; the
 * lookups use the language they are given. A language change in the translator is passed on as
 * langChanged, which makes bindings on lang run again.
 */
#include "resources/qml/textsobject.h"

#include "resources/texts.h"

#include <cmath>

namespace kumopad {

TextsObject::TextsObject(Translator *translator, QObject *parent)
    : QObject(parent), m_translator(translator) {
    // A null translator is allowed: nothing is connected and lang() then reports English.
    if (translator)
        connect(translator, &Translator::languageChanged, this, &TextsObject::langChanged);
}

TextsObject *TextsObject::create(QQmlEngine *, QJSEngine *) {
    return new TextsObject(&Translator::instance());
}

QString TextsObject::lang() const {
    // m_translator is a QPointer, so it turns null if the translator is destroyed, and English is
    // reported instead.
    return m_translator ? m_translator->cur() : kLanguageEnglish.toString();
}

QStringList TextsObject::languages() const { return languageNames(); }

QString TextsObject::t(const QString &key, const QString &lang) const { return textIn(lang, key); }

QString TextsObject::typeLabel(const QString &type, const QString &lang) const {
    return hotkeyTypeLabel(lang, type);
}

QString TextsObject::statusLabel(const QString &status, const QString &lang) const {
    return sessionStatusLabel(lang, status);
}

QString TextsObject::firstWord(const QString &text) const { return kumopad::firstWord(text); }

QString TextsObject::deleteQuestion(const QString &name, const QString &lang) const {
    return kumopad::deleteQuestion(lang, name);
}

// Counts arrive from JavaScript as numbers; they are whole counts, so round rather than cut.
QString TextsObject::countWithUnit(double count, const QString &unitKey,
                                   const QString &lang) const {
    // llround takes 2.6 to 3, where a plain cast would give 2.
    return kumopad::countWithUnit(lang, std::llround(count), unitKey);
}

QString TextsObject::labelWithCount(const QString &labelKey, double count,
                                    const QString &lang) const {
    return kumopad::labelWithCount(lang, labelKey, std::llround(count));
}

QString TextsObject::withName(const QString &key, const QString &name, const QString &lang) const {
    return textWithName(lang, key, name);
}

QString TextsObject::compactHint(const QString &lang) const { return kumopad::compactHint(lang); }

} // namespace kumopad
