/*
 * Keeps sessions in a plain list searched from the front, sharing ownership of each client through
 * its pointer.
 */
#pragma once

#include <QList>

#include <memory>
#include <utility>

namespace kumopad {

class VtsClient;

// Port -> session, in order of creation; never more than one session per port.
class SessionRegistry {
public:
    std::shared_ptr<VtsClient> find(int port) const {
        for (const auto &[p, client] : m_entries)
            if (p == port)
                return client;
        return nullptr;
    }
    bool contains(int port) const { return find(port) != nullptr; }
    // A port that already has a client keeps it, and the pointer passed in is released.
    void add(int port, std::shared_ptr<VtsClient> client) {
        if (!contains(port))
            m_entries.push_back({port, std::move(client)});
    }
    // The removed entry's reference moves to the caller, and the remaining entries keep their
    // order. An unknown port gives null.
    std::shared_ptr<VtsClient> take(int port) {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == port)
                return m_entries.takeAt(i).second;
        return nullptr;
    }
    const QList<std::pair<int, std::shared_ptr<VtsClient>>> &entries() const { return m_entries; }

private:
    QList<std::pair<int, std::shared_ptr<VtsClient>>> m_entries;
};

} // namespace kumopad
