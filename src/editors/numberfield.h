#pragma once

#include <QString>

#include <optional>

namespace kumopad {

// The rules of the editors' number fields. While the user types, the field keeps their text and
// takes every number it reads; when it loses focus the value is limited to the field's range,
// never rounded to the field's step.
struct NumberRange {
    double lo = 0;
    double hi = 0;
    double step = 1;

    double clamp(double v) const { return v < lo ? lo : (v > hi ? hi : v); }
};

// The number a field's text reads as while typing: plain decimal notation with optional sign,
// white space around it ignored; nullopt for empty or other text.
std::optional<double> typedNumber(const QString &text);

// The value a field stores when it loses focus. Text that reads as a number is limited to the
// range. Empty text keeps `last` (limited) when `emptyKeepsLast`, and otherwise counts like text
// that is not a number, which stores `invalid`.
double committedNumber(const QString &text, double last, const NumberRange &range, double invalid,
                       bool emptyKeepsLast);

// A value as its field shows it: integers without a decimal point, fractions as short as they
// read back exactly ("2.5", "0.1").
QString numberText(double v);

} // namespace kumopad
