#include "base/json.h"

#include <vector>

namespace kumopad {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of the \uXXXX escape at text[at] (the backslash), or -1 when there is none.
int escapedUnit(std::string_view text, size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    int unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0)
            return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// One linear pass over the text, before anything is built: false when arrays and objects nest
// deeper than the cap. Escapes of lone surrogate halves are rewritten as \uFFFD, in `mended`
// (a copy made at the first one; left empty when the text needs no change). The rewrite keeps
// the length, so positions stay valid. Anything else that is wrong is left for the parser.
bool scan(std::string_view text, std::string &mended) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!inString) {
            if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > kMaxJsonDepth)
                    return false;
            } else if ((c == ']' || c == '}') && depth > 0) {
                --depth;
            }
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\')
            continue;
        const int unit = escapedUnit(text, i);
        if (unit < 0) {
            ++i; // a one-character escape (\\, \", \n ...): its second character is not special
            continue;
        }
        if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, i + 6))) {
            i += 11; // a valid pair
            continue;
        }
        if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            if (mended.empty())
                mended.assign(text);
            mended.replace(i, 6, "\\uFFFD");
        }
        i += 5;
    }
    return true;
}

} // namespace

std::optional<Json> parseJson(std::string_view text) {
    std::string mended;
    if (!scan(text, mended))
        return std::nullopt;
    if (!mended.empty())
        text = mended;
    Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded())
        return std::nullopt;
    return j;
}

int nestingDepth(const Json &j) {
    int depth = 0;
    std::vector<const Json *> level{&j};
    std::vector<const Json *> next;
    while (!level.empty()) {
        next.clear();
        bool containers = false;
        for (const Json *v : level) {
            if (!v->is_structured())
                continue;
            containers = true;
            for (const Json &child : *v)
                if (child.is_structured())
                    next.push_back(&child);
        }
        if (!containers)
            break;
        ++depth;
        level.swap(next);
    }
    return depth;
}

} // namespace kumopad
