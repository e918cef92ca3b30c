/*
 * Resolves a name given from outside to items of the deck, and renders item lists as text.
 * matchName filters the whole list once per level, from strict to loose, and stops at the first
 * level that has a match; candidateLines turns the resulting candidates into message lines, with
 * kindName supplying the first word of each.
 */
#include "remote/namematch.h"

namespace kumopad::remote {

QString kindName(Candidate::Kind kind) {
    switch (kind) {
    case Candidate::Kind::Hotkey:
        return QStringLiteral("hotkey");
    case Candidate::Kind::Combo:
        return QStringLiteral("combo");
    case Candidate::Kind::Cycle:
        return QStringLiteral("cycle");
    }
    return QStringLiteral("hotkey");
}

NameMatch matchName(const QList<Candidate> &items, const QString &query) {
    const auto decide = [](QList<Candidate> found) {
        NameMatch m;
        m.result = found.size() == 1 ? NameMatch::Result::Found : NameMatch::Result::Ambiguous;
        m.candidates = std::move(found);
        return m;
    };
    const auto collect = [&](auto &&matches) {
        QList<Candidate> found;
        for (const Candidate &c : items)
            if (matches(c))
                found << c;
        return found;
    };

    // Every name contains the empty string, so without this exit the whole deck would come back as
    // close names.
    if (query.isEmpty())
        return {};
    if (auto byId = collect([&](const Candidate &c) { return c.id == query; }); !byId.isEmpty())
        return decide(std::move(byId));
    if (auto exact = collect([&](const Candidate &c) { return c.name == query; }); !exact.isEmpty())
        return decide(std::move(exact));
    if (auto folded = collect(
            [&](const Candidate &c) { return c.name.compare(query, Qt::CaseInsensitive) == 0; });
        !folded.isEmpty())
        return decide(std::move(folded));

    NameMatch unknown;
    // Looks both ways: "smile" finds "Big Smile", and "smile now" finds "Smile". Empty names are
    // kept out of the second test, since any query contains them.
    unknown.candidates = collect([&](const Candidate &c) {
        return c.name.contains(query, Qt::CaseInsensitive) ||
               (!c.name.isEmpty() && query.contains(c.name, Qt::CaseInsensitive));
    });
    return unknown;
}

QString candidateLines(const QList<Candidate> &candidates, int limit) {
    QStringList lines;
    for (qsizetype i = 0; i < candidates.size() && i < limit; ++i) {
        const Candidate &c = candidates.at(i);
        lines << QStringLiteral("  %1 \"%2\" (%3)").arg(kindName(c.kind), c.name, c.id);
    }
    // With 23 candidates and a limit of 20 this adds "and 3 more".
    if (candidates.size() > limit)
        lines << QStringLiteral("  and %1 more").arg(candidates.size() - limit);
    return lines.join(u'\n');
}

} // namespace kumopad::remote
