#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kumopad {

// The icon set for QML: the picker order, the fallback icons and the picture test.
class IconSet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList ids READ ids CONSTANT)
    Q_PROPERTY(QStringList picker READ picker CONSTANT)
    Q_PROPERTY(QString hotkeyIcon READ hotkeyIcon CONSTANT)
    Q_PROPERTY(QString comboIcon READ comboIcon CONSTANT)
    Q_PROPERTY(QString scheduleIcon READ scheduleIcon CONSTANT)
    Q_PROPERTY(QString permaLoopIcon READ permaLoopIcon CONSTANT)
    Q_PROPERTY(QString editorStartIcon READ editorStartIcon CONSTANT)

public:
    using QObject::QObject;

    QStringList ids() const;
    QStringList picker() const;
    QString hotkeyIcon() const;
    QString comboIcon() const;
    QString scheduleIcon() const;
    QString permaLoopIcon() const;
    QString editorStartIcon() const;

    Q_INVOKABLE bool isImage(const QString &value) const;
    Q_INVOKABLE QString imageSource(const QString &value) const;
    // The words a screen reader says for an icon id (see iconWords).
    Q_INVOKABLE QString words(const QString &icon, const QString &lang) const;
};

} // namespace kumopad
