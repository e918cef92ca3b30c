#pragma once

#include <QString>

#include <optional>

namespace kumopad {

// Picks an icon id for a hotkey from its name, or none when no keyword fits.
//
// The name loses one leading bracket prefix ("[Face] smile", "【衣装】…") and is lower-cased and
// trimmed. Then the longest keyword of the keyword table that occurs in it wins; among keywords
// of equal length the earlier one in the table. ASCII keywords match as whole words (a trailing
// plural "s" is allowed: "cats" finds "cat", "scatter" and "catgirl" do not); other keywords
// match anywhere. The keyword list is built once, on first use.
std::optional<QString> autoIcon(const QString &name);

} // namespace kumopad
