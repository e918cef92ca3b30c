/*
 * Reads, limits and formats the numbers of editor fields: typedNumber() parses, committedNumber()
 * builds on it to settle a final value, and numberText() turns a value back into text.
 */
#include "editors/numberfield.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace kumopad {

std::optional<double> typedNumber(const QString &text) {
    // What a number input accepts, without exponents or hex: "12", "-3", "2.5", ".5", "4.".
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The pattern does not limit the length, so several hundred digits pass it and still exceed
    // what a double can hold.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double committedNumber(const QString &text, double last, const NumberRange &range, double invalid,
                       bool emptyKeepsLast) {
    if (const auto v = typedNumber(text))
        return range.clamp(*v);
    if (emptyKeepsLast && text.trimmed().isEmpty())
        return range.clamp(last);
    return range.clamp(invalid);
}

QString numberText(double v) {
    // The magnitude test guards the cast, which is undefined for values outside qint64, infinity
    // included. So 3.0 gives "3", while 2.5 takes the general format below.
    if (v == std::floor(v) && std::abs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'g', 15);
}

} // namespace kumopad
