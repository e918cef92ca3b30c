#pragma once

#include "resources/theme.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kumopad {

// QML's `Theme`: every colour, shape and typeface token of the current theme and accent. The
// window applies the stored `theme` and `accent` settings through setTheme / setAccent; all
// tokens change together and announce it with one signal, so a binding such as
// `color: Theme.accentSoft` follows a theme or accent change at once.
class ThemeObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

    Q_PROPERTY(QString theme READ theme WRITE setTheme NOTIFY tokensChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY tokensChanged)
    Q_PROPERTY(QString accentSetting READ accentSetting WRITE setAccent NOTIFY tokensChanged)

    Q_PROPERTY(QColor background READ background NOTIFY tokensChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY tokensChanged)
    Q_PROPERTY(QColor surface2 READ surface2 NOTIFY tokensChanged)
    Q_PROPERTY(QColor text READ text NOTIFY tokensChanged)
    Q_PROPERTY(QColor textDim READ textDim NOTIFY tokensChanged)
    Q_PROPERTY(QColor textFaint READ textFaint NOTIFY tokensChanged)
    Q_PROPERTY(QColor invert READ invert NOTIFY tokensChanged)
    Q_PROPERTY(QColor onInvert READ onInvert NOTIFY tokensChanged)
    Q_PROPERTY(QColor hair READ hair NOTIFY tokensChanged)
    Q_PROPERTY(QColor hairStrong READ hairStrong NOTIFY tokensChanged)
    Q_PROPERTY(QColor tintBase READ tintBase NOTIFY tokensChanged)
    Q_PROPERTY(QColor surfaceLocked READ surfaceLocked NOTIFY tokensChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY tokensChanged)
    Q_PROPERTY(QColor warn READ warn NOTIFY tokensChanged)
    Q_PROPERTY(QColor warnDeep READ warnDeep NOTIFY tokensChanged)

    Q_PROPERTY(QColor accent READ accent NOTIFY tokensChanged)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY tokensChanged)
    Q_PROPERTY(QColor accentSoft READ accentSoft NOTIFY tokensChanged)
    Q_PROPERTY(QColor accentSoft2 READ accentSoft2 NOTIFY tokensChanged)
    Q_PROPERTY(QColor accentEdge READ accentEdge NOTIFY tokensChanged)
    Q_PROPERTY(QColor accentDeep READ accentDeep NOTIFY tokensChanged)
    // The accent where it is text or an icon (accentText) or a dot, bar or thin mark
    // (accentMark) on the surfaces: legible even when the chosen accent is close to them.
    Q_PROPERTY(QColor accentText READ accentText NOTIFY tokensChanged)
    Q_PROPERTY(QColor accentMark READ accentMark NOTIFY tokensChanged)

    Q_PROPERTY(qreal radiusLarge READ radiusLarge CONSTANT)
    Q_PROPERTY(qreal radiusMedium READ radiusMedium CONSTANT)
    Q_PROPERTY(qreal radiusSmall READ radiusSmall CONSTANT)
    // Lists of {x, y, blur, spread, color} layers, outermost first.
    Q_PROPERTY(QVariantList softShadow READ softShadow NOTIFY tokensChanged)
    Q_PROPERTY(QVariantList floatingShadow READ floatingShadow NOTIFY tokensChanged)
    Q_PROPERTY(QVariantList windowShadow READ windowShadow NOTIFY tokensChanged)

    // The installed family to use (for `font.family`), and the full preference lists.
    Q_PROPERTY(QString headingFont READ headingFont CONSTANT)
    Q_PROPERTY(QString bodyFont READ bodyFont CONSTANT)
    Q_PROPERTY(QString numberFont READ numberFont CONSTANT)
    Q_PROPERTY(QStringList headingFamilies READ headingFamilies CONSTANT)
    Q_PROPERTY(QStringList bodyFamilies READ bodyFamilies CONSTANT)
    Q_PROPERTY(QStringList numberFamilies READ numberFamilies CONSTANT)

    Q_PROPERTY(QString defaultAccent READ defaultAccent CONSTANT)
    // The accent dialog's swatches: {colour, nameKey}, in order.
    Q_PROPERTY(QVariantList swatches READ swatches CONSTANT)

public:
    // The process-wide instance; every QML engine shares it and none owns it.
    static ThemeObject *instance();
    static ThemeObject *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    QString theme() const { return themeToString(m_theme); }
    bool dark() const { return m_theme == ThemeName::Dark; }
    QString accentSetting() const { return m_accent; }
    // "light" or "dark" (anything else counts as light).
    Q_INVOKABLE void setTheme(const QString &theme);
    // A colour as #rrggbb; see themeTokens() for values that are not.
    Q_INVOKABLE void setAccent(const QString &accent);

    // The text colour for a colour drawn as a fill (swatch check marks, accent buttons).
    Q_INVOKABLE QString onAccentColour(const QString &colour) const;
    // mix(a percent%, b) on gamma-encoded channels.
    Q_INVOKABLE QColor mix(const QColor &a, qreal percent, const QColor &b) const;

    const ThemeTokens &tokens() const { return m_tokens; }

    QColor background() const { return m_tokens.background; }
    QColor surface() const { return m_tokens.surface; }
    QColor surface2() const { return m_tokens.surface2; }
    QColor text() const { return m_tokens.text; }
    QColor textDim() const { return m_tokens.textDim; }
    QColor textFaint() const { return m_tokens.textFaint; }
    QColor invert() const { return m_tokens.invert; }
    QColor onInvert() const { return m_tokens.onInvert; }
    QColor hair() const { return m_tokens.hair; }
    QColor hairStrong() const { return m_tokens.hairStrong; }
    QColor tintBase() const { return m_tokens.tintBase; }
    QColor surfaceLocked() const { return m_tokens.surfaceLocked; }
    QColor danger() const { return m_tokens.danger; }
    QColor warn() const { return m_tokens.warn; }
    QColor warnDeep() const { return m_tokens.warnDeep; }
    QColor accent() const { return m_tokens.accent; }
    QColor onAccent() const { return m_tokens.onAccent; }
    QColor accentSoft() const { return m_tokens.accentSoft; }
    QColor accentSoft2() const { return m_tokens.accentSoft2; }
    QColor accentEdge() const { return m_tokens.accentEdge; }
    QColor accentDeep() const { return m_tokens.accentDeep; }
    QColor accentText() const { return m_tokens.accentText; }
    QColor accentMark() const { return m_tokens.accentMark; }

    qreal radiusLarge() const { return m_tokens.radiusLarge; }
    qreal radiusMedium() const { return m_tokens.radiusMedium; }
    qreal radiusSmall() const { return m_tokens.radiusSmall; }
    QVariantList softShadow() const;
    QVariantList floatingShadow() const;
    QVariantList windowShadow() const;

    QString headingFont() const;
    QString bodyFont() const;
    QString numberFont() const;
    QStringList headingFamilies() const { return kumopad::headingFamilies(); }
    QStringList bodyFamilies() const { return kumopad::bodyFamilies(); }
    QStringList numberFamilies() const { return kumopad::numberFamilies(); }

    QString defaultAccent() const { return QString::fromLatin1(kDefaultAccent); }
    QVariantList swatches() const;

Q_SIGNALS:
    void tokensChanged();

private:
    // Not default-constructible from outside: Qt 6.4 builds a QML singleton with the default
    // constructor when there is one and only falls back to create() when there is none, and a
    // second instance would not follow the theme the store applies.
    explicit ThemeObject(QObject *parent = nullptr);
    void recompute();

    ThemeName m_theme = ThemeName::Light;
    QString m_accent = QString::fromLatin1(kDefaultAccent);
    ThemeTokens m_tokens;
};

} // namespace kumopad
