#pragma once

#include <vector>

namespace kumopad {

// One row of the automatic icon choice: an icon id and the words (Chinese simplified and
// traditional, English, Japanese) that make a hotkey name get it. Row order and keyword order
// decide ties between keywords of equal length, so both are part of the data.
struct IconKeywordRow {
    const char *icon;                   // an icon id of the set
    std::vector<const char *> keywords; // UTF-8, as written (autoIcon trims and lower-cases them)
};

// The whole table, in its fixed order (190 rows).
const std::vector<IconKeywordRow> &iconKeywordRows();

} // namespace kumopad
