#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kumopad {

class Translator;

// QML's view of the process's translator. Every method takes the language as an argument so that
// a binding written as `Texts.t("search", Texts.lang)` depends on `lang` and is evaluated again
// the moment the language changes; the methods themselves are pure lookups in that language.
class TextsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Texts)
    QML_SINGLETON
    Q_PROPERTY(QString lang READ lang NOTIFY langChanged)
    Q_PROPERTY(QStringList languages READ languages CONSTANT)
public:
    explicit TextsObject(Translator *translator, QObject *parent = nullptr);

    // One wrapper per engine over the process's translator; the engine owns it.
    static TextsObject *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    QString lang() const;
    QStringList languages() const;

    Q_INVOKABLE QString t(const QString &key, const QString &lang) const;
    Q_INVOKABLE QString typeLabel(const QString &type, const QString &lang) const;
    Q_INVOKABLE QString statusLabel(const QString &status, const QString &lang) const;
    Q_INVOKABLE QString firstWord(const QString &text) const;
    Q_INVOKABLE QString deleteQuestion(const QString &name, const QString &lang) const;
    Q_INVOKABLE QString countWithUnit(double count, const QString &unitKey,
                                      const QString &lang) const;
    Q_INVOKABLE QString labelWithCount(const QString &labelKey, double count,
                                       const QString &lang) const;
    Q_INVOKABLE QString withName(const QString &key, const QString &name,
                                 const QString &lang) const;
    Q_INVOKABLE QString compactHint(const QString &lang) const;

Q_SIGNALS:
    void langChanged();

private:
    QPointer<Translator> m_translator;
};

} // namespace kumopad
