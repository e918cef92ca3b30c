#include "resources/autoicon.h"

#include "resources/iconkeywords.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace kumopad {
namespace {

struct KeywordEntry {
    QString keyword; // trimmed, lower case
    QString icon;
    bool wholeWord; // 7-bit ASCII keywords match as words, the others as plain substrings
};

bool isAscii(const QString &s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isAsciiLetterOrDigit(QChar c) {
    return isAsciiLetter(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}

std::vector<KeywordEntry> buildEntries() {
    std::vector<KeywordEntry> entries;
    for (const IconKeywordRow &row : iconKeywordRows()) {
        const QString icon = QString::fromLatin1(row.icon);
        for (const char *raw : row.keywords) {
            QString keyword = QString::fromUtf8(raw).trimmed().toLower();
            if (keyword.isEmpty())
                continue;
            const bool ascii = isAscii(keyword);
            entries.push_back({std::move(keyword), icon, ascii});
        }
    }
    // Longest first; stable, so table order decides among keywords of equal length. All keywords
    // lie in the Basic Multilingual Plane, so UTF-16 length is the character count.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const KeywordEntry &a, const KeywordEntry &b) {
                         return a.keyword.size() > b.keyword.size();
                     });
    return entries;
}

// All keywords in one automaton (Aho–Corasick), so that a name is read once however many
// keywords there are: a long name costs its length, not its length times the keyword count.
class KeywordMatcher {
public:
    explicit KeywordMatcher(std::vector<KeywordEntry> entries) : m_entries(std::move(entries)) {
        m_nodes.emplace_back();
        for (int e = 0; e < int(m_entries.size()); ++e) {
            int at = 0;
            for (QChar c : m_entries[e].keyword) {
                const auto it = m_nodes[at].next.find(c.unicode());
                if (it != m_nodes[at].next.end()) {
                    at = it->second;
                    continue;
                }
                m_nodes.emplace_back();
                const int created = int(m_nodes.size()) - 1;
                m_nodes[at].next.emplace(c.unicode(), created);
                at = created;
            }
            m_nodes[at].ends.push_back(e);
        }
        // Breadth first: a node's failure link is the longest proper suffix that is also a
        // prefix of some keyword; `output` skips to the nearest such suffix that ends one.
        std::vector<int> queue;
        for (const auto &[c, child] : m_nodes[0].next)
            queue.push_back(child);
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const int node = queue[q];
            const Node &n = m_nodes[node];
            const int fail = n.fail;
            m_nodes[node].output = m_nodes[fail].ends.empty() ? m_nodes[fail].output : fail;
            for (const auto &[c, child] : n.next) {
                m_nodes[child].fail = step(fail, c, child);
                queue.push_back(child);
            }
        }
    }

    // The entry that wins for `text` (the lowest index: longest, then earliest in the table).
    std::optional<QString> find(const QString &text) const {
        int best = int(m_entries.size());
        int at = 0;
        for (qsizetype i = 0; i < text.size() && best > 0; ++i) {
            at = step(at, text[i].unicode(), -1);
            for (int node = at; node > 0; node = m_nodes[node].output) {
                for (int e : m_nodes[node].ends) {
                    if (e >= best)
                        break; // ends are in entry order
                    const qsizetype start = i + 1 - m_entries[e].keyword.size();
                    if (!m_entries[e].wholeWord || isWordAt(text, start, i + 1))
                        best = e;
                }
            }
        }
        if (best == int(m_entries.size()))
            return std::nullopt;
        return m_entries[best].icon;
    }

private:
    struct Node {
        std::unordered_map<char16_t, int> next;
        std::vector<int> ends; // entries whose keyword ends here, in entry order
        int fail = 0;
        int output = 0; // nearest node on the failure chain that ends a keyword (0: none)
    };

    // The transition from `node` on `c`, following failure links; `self` is never its own target
    // (a child's link is computed from its parent's).
    int step(int node, char16_t c, int self) const {
        for (;;) {
            const auto it = m_nodes[node].next.find(c);
            if (it != m_nodes[node].next.end() && it->second != self)
                return it->second;
            if (node == 0)
                return 0;
            node = m_nodes[node].fail;
        }
    }

    // The keyword at [start, end) as a word of its own: no ASCII letter or digit before it, then
    // an optional plural "s", then no ASCII letter. An "s" followed by a letter fails both with
    // and without the plural, so taking the "s" greedily decides the same as backtracking would.
    static bool isWordAt(const QString &text, qsizetype start, qsizetype end) {
        if (start > 0 && isAsciiLetterOrDigit(text[start - 1]))
            return false;
        const qsizetype n = text.size();
        if (end < n && (text[end] == u's' || text[end] == u'S'))
            ++end;
        return end == n || !isAsciiLetter(text[end]);
    }

    std::vector<KeywordEntry> m_entries;
    std::vector<Node> m_nodes;
};

const KeywordMatcher &matcher() {
    static const KeywordMatcher built(buildEntries());
    return built;
}

bool isSpace(QChar c) { return c.isSpace(); }

// Drops one leading "[...]" or "【...】" (the two styles may be mixed, the inside may be empty)
// together with the white space around it. A name without a closed leading bracket stays whole.
QString withoutBracketPrefix(const QString &name) {
    const qsizetype n = name.size();
    qsizetype i = 0;
    while (i < n && isSpace(name[i]))
        ++i;
    if (i == n || (name[i] != u'[' && name[i] != u'【'))
        return name;
    qsizetype close = i + 1;
    while (close < n && name[close] != u']' && name[close] != u'】')
        ++close;
    if (close == n)
        return name;
    qsizetype rest = close + 1;
    while (rest < n && isSpace(name[rest]))
        ++rest;
    return name.mid(rest);
}

} // namespace

std::optional<QString> autoIcon(const QString &name) {
    if (name.isEmpty())
        return std::nullopt;
    const QString text = withoutBracketPrefix(name).toLower().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return matcher().find(text);
}

} // namespace kumopad
