// VTube Studio's API state announcements on arbitrary datagrams: the parse on its own, and the
// listener's list fed with the input cut into datagrams, with virtual time passing between them.
//
// The input is split at every 0x00 byte; each piece is one datagram. A piece that starts with
// 0x01 moves the clock on by its second byte in units of 100 ms instead. Pieces after the first
// 0x02 come from another computer.

#include "base/clock.h"
#include "fuzzsupport.h"
#include "vts/discovery.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

using namespace kumopad;

namespace {

void checkParsed(const ApiStateBroadcast &b) {
    FUZZ_CHECK(b.port >= 1 && b.port <= 65535);
    FUZZ_CHECK(!b.instanceId.isEmpty() && b.instanceId.size() <= kMaxInstanceIdLength);
    FUZZ_CHECK(b.windowTitle.size() <= kMaxWindowTitleLength);
    FUZZ_CHECK(b.windowTitle == b.windowTitle.trimmed());
    for (const QChar c : b.windowTitle)
        FUZZ_CHECK(c.category() != QChar::Other_Control);
}

void checkList(const DiscoveryListener &listener, const ManualClock &clock) {
    const QList<DiscoveredInstance> list = listener.instances();
    FUZZ_CHECK(list.size() <= kMaxDiscoveredInstances);
    QSet<int> ports;
    QSet<QString> ids;
    int previous = 0;
    for (const DiscoveredInstance &i : list) {
        checkParsed(i.state);
        FUZZ_CHECK(i.state.port > previous); // by port, one entry each
        previous = i.state.port;
        ports.insert(i.state.port);
        ids.insert(i.state.instanceId);
        FUZZ_CHECK(clock.monotonicMs() - i.lastHeardMs < kDiscoveryExpiryMs);
        FUZZ_CHECK(listener.findByPort(i.state.port) != nullptr);
        FUZZ_CHECK(listener.findById(i.state.instanceId) != nullptr);
    }
    FUZZ_CHECK(ids.size() == list.size()); // an id is on one port only
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto whole = parseApiStateBroadcast(input)) {
        FUZZ_CHECK(input.size() <= kMaxBroadcastBytes);
        checkParsed(*whole);
    }

    ManualClock clock;
    DiscoveryListener listener(clock, 0); // never bound: fed directly
    const QHostAddress here(QHostAddress::LocalHost);
    const QHostAddress elsewhere(QStringLiteral("192.0.2.1"));
    bool foreign = false;
    for (const QByteArray &piece : input.split('\0')) {
        if (piece.startsWith('\x01')) {
            clock.advance(piece.size() > 1 ? qint64(quint8(piece[1])) * 100 : 0);
        } else if (piece.startsWith('\x02')) {
            foreign = true;
        } else {
            const qsizetype before = listener.instances().size();
            listener.receive(piece, foreign ? elsewhere : here);
            if (foreign)
                FUZZ_CHECK(listener.instances().size() == before);
            else if (const auto parsed = parseApiStateBroadcast(piece)) {
                // A local announcement is in the list afterwards unless the list is full.
                const DiscoveredInstance *heard = listener.findByPort(parsed->port);
                FUZZ_CHECK(heard || before >= kMaxDiscoveredInstances);
                if (heard)
                    FUZZ_CHECK(heard->state == *parsed);
            }
        }
        checkList(listener, clock);
    }
    clock.advance(kDiscoveryExpiryMs);
    FUZZ_CHECK(listener.instances().isEmpty());
    return 0;
}
