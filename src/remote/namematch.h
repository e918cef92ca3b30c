#pragma once

#include <QList>
#include <QString>

namespace kumopad::remote {

// One item a command from outside can name: a hotkey, a combo or a cycle of the current deck.
struct Candidate {
    enum class Kind { Hotkey, Combo, Cycle };
    Kind kind = Kind::Hotkey;
    QString id;
    QString name;

    bool operator==(const Candidate &) const = default;
};

// "hotkey", "combo", "cycle".
QString kindName(Candidate::Kind kind);

struct NameMatch {
    enum class Result { Found, Ambiguous, Unknown };
    Result result = Result::Unknown;
    // Found: the one item. Ambiguous: every item that matched at the level that decided.
    // Unknown: the names that come closest (those containing the query, ignoring case), or
    // none when nothing comes close.
    QList<Candidate> candidates;
};

// Finds what `query` names, level by level, the first level with any match deciding: the id,
// then the name exactly, then the name ignoring case. Several matches at that level are
// ambiguous; the id always tells them apart.
NameMatch matchName(const QList<Candidate> &items, const QString &query);

// The lines of a candidate list as the error messages show them: `  kind "name" (id)`, at most
// `limit` of them and a line saying how many more there are.
QString candidateLines(const QList<Candidate> &candidates, int limit = 20);

} // namespace kumopad::remote
