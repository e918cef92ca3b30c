// VtsClient on arbitrary incoming frames, through a socket whose peer the input plays.
//
// The input is a script, one command per line:
//   >TEXT    the peer sends TEXT as a frame; "$$" in it stands for the id of the oldest request
//            the peer has not answered yet, "$0".."$9" for the id of the n-th request sent
//   +N       virtual time moves on by N ms
//   x / !    the peer closes the socket / the socket reports a transport error
//   n        the next socket fails to open (error, then close)
//   t d e i m h   a request operation: trigger, deactivate all, expression, inject, read the
//            model, hotkey list
//   C R D    connect, reconnect, disconnect
//   L        a listener reconnects from inside its next status report
// After the script the session is closed and every request must be gone once the time-out
// has passed.

#include "base/clock.h"
#include "fuzzsupport.h"
#include "vts/vtsclient.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace kumopad;

namespace {

struct Peer;

class ScriptedSocket final : public VtsSocket {
public:
    ScriptedSocket(Peer &peer, ManualClock &clock);
    ~ScriptedSocket() override;
    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void open(const QUrl &url) override;
    bool isOpen() const override { return m_open; }
    void sendText(const QString &text) override;
    void close() override;

    void deliver(const QString &text) {
        if (m_open && m_handlers.onMessage)
            m_handlers.onMessage(text);
    }
    void peerClose() {
        if (!m_open)
            return;
        m_open = false;
        if (m_handlers.onClose)
            m_handlers.onClose();
    }
    void peerError() {
        m_open = false;
        if (m_handlers.onError)
            m_handlers.onError(QStringLiteral("scripted error"));
    }

private:
    Peer &m_peer;
    ManualClock &m_clock;
    Handlers m_handlers;
    bool m_open = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

struct Peer {
    explicit Peer(ManualClock &c) : clock(c) {}
    ManualClock &clock;
    ScriptedSocket *current = nullptr;
    std::vector<std::string> sentIds;
    std::deque<std::string> unanswered;
    bool failNextOpen = false;
    std::size_t sent = 0;

    VtsSocketFactory factory() {
        return [this]() -> std::unique_ptr<VtsSocket> {
            return std::make_unique<ScriptedSocket>(*this, clock);
        };
    }
    void recordSent(const QString &text) {
        ++sent;
        const auto message = parseJson(text);
        FUZZ_CHECK(message && message->is_object()); // what we send is always an envelope
        const auto id = stringMember(*message, "requestID");
        FUZZ_CHECK(id && id->size() == 36);
        sentIds.push_back(*id);
        unanswered.push_back(*id);
    }
    QString expand(std::string text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '$' && i + 1 < text.size()) {
                const char c = text[i + 1];
                if (c == '$') {
                    if (!unanswered.empty()) {
                        out += unanswered.front();
                        unanswered.pop_front();
                    }
                    ++i;
                    continue;
                }
                if (c >= '0' && c <= '9') {
                    if (!sentIds.empty())
                        out += sentIds[std::size_t(c - '0') % sentIds.size()];
                    ++i;
                    continue;
                }
            }
            out += text[i];
        }
        return QString::fromUtf8(out.data(), qsizetype(out.size()));
    }
};

ScriptedSocket::ScriptedSocket(Peer &peer, ManualClock &clock) : m_peer(peer), m_clock(clock) {
    m_peer.current = this;
}

ScriptedSocket::~ScriptedSocket() {
    *m_alive = false;
    if (m_peer.current == this)
        m_peer.current = nullptr;
}

void ScriptedSocket::open(const QUrl &) {
    const bool fail = std::exchange(m_peer.failNextOpen, false);
    // As a real socket: the outcome is reported on a later turn, never from inside open().
    m_clock.singleShot(0, [this, alive = std::weak_ptr<bool>(m_alive), fail] {
        if (!alive.lock())
            return;
        if (fail) {
            peerError();
            if (m_handlers.onClose)
                m_handlers.onClose();
            return;
        }
        m_open = true;
        if (m_handlers.onOpen)
            m_handlers.onOpen();
    });
}

void ScriptedSocket::sendText(const QString &text) {
    if (m_open)
        m_peer.recordSent(text);
}

void ScriptedSocket::close() {
    if (!m_open)
        return;
    m_open = false;
    // A real socket reports its own close later.
    m_clock.singleShot(0, [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.lock() && m_handlers.onClose)
            m_handlers.onClose();
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ManualClock clock;
    Peer peer(clock);
    auto client = VtsClient::create(8001, std::nullopt, clock, peer.factory());
    bool reenter = false;
    int reports = 0;
    const auto reported = [&] {
        ++reports;
        FUZZ_CHECK(!client->destroyed()); // a closed session reports nothing
    };
    QObject::connect(client.get(), &VtsClient::statusChanged, [&](SessionStatus status) {
        reported();
        FUZZ_CHECK(status == client->status() || reenter);
        if (std::exchange(reenter, false))
            client->reconnect();
    });
    QObject::connect(client.get(), &VtsClient::tokenChanged,
                     [&](const std::optional<QString> &) { reported(); });
    QObject::connect(
        client.get(), &VtsClient::modelChanged,
        [&](const std::optional<QString> &, const std::optional<QString> &) { reported(); });
    QObject::connect(client.get(), &VtsClient::hotkeysLoaded,
                     [&](const QList<VtsHotkey> &) { reported(); });
    client->connect();
    clock.runDue();

    const std::string script(reinterpret_cast<const char *>(data), size);
    std::size_t pos = 0;
    int steps = 0;
    while (pos < script.size() && steps++ < 400) {
        std::size_t eol = script.find('\n', pos);
        if (eol == std::string::npos)
            eol = script.size();
        const std::string line = script.substr(pos, eol - pos);
        pos = eol + 1;
        if (line.empty())
            continue;
        const std::string arg = line.substr(1);
        switch (line[0]) {
        case '>':
            if (peer.current)
                peer.current->deliver(peer.expand(arg));
            break;
        case '+': {
            qint64 ms = 0;
            for (char c : arg.substr(0, 6))
                if (c >= '0' && c <= '9')
                    ms = ms * 10 + (c - '0');
            clock.advance(ms);
            break;
        }
        case 'x':
            if (peer.current)
                peer.current->peerClose();
            break;
        case '!':
            if (peer.current)
                peer.current->peerError();
            break;
        case 'n':
            peer.failNextOpen = true;
            break;
        case 't':
            (void)client->triggerHotkey(QString::fromUtf8(arg.data(), qsizetype(arg.size())));
            break;
        case 'd':
            (void)client->deactivateAllExpressions();
            break;
        case 'e':
            (void)client->setExpressionActive(QStringLiteral("a.exp3.json"), true, 0.5);
            break;
        case 'i':
            (void)client->injectParameterData({{QStringLiteral("FaceAngleX"), 3.5}});
            break;
        case 'm':
            (void)client->loadModelData();
            break;
        case 'h':
            (void)client->getHotkeys();
            break;
        case 'C':
            client->connect();
            break;
        case 'R':
            client->reconnect();
            break;
        case 'D':
            client->disconnect();
            break;
        case 'L':
            reenter = true;
            break;
        default:
            break;
        }
        clock.runDue();
        // Nothing is ever waited on that was not sent.
        FUZZ_CHECK(client->pendingRequestCount() <= peer.sent);
    }

    // Closing the session ends every wait by its time-out; nothing is left behind.
    client->disconnect();
    const int reportsAtClose = reports;
    clock.advance(12001);
    FUZZ_CHECK(client->pendingRequestCount() == 0);
    FUZZ_CHECK(reports == reportsAtClose);
    client.reset();
    clock.runDue();
    return 0;
}
