#include "base/websocketvtssocket.h"

#include <QThread>
#include <QWebSocket>

#include <atomic>
#include <mutex>

namespace kumopad {

// The thread the sessions' sockets read and write on, shared by all of them and kept while any
// socket lives. Reads and writes are small and few (thirty motion frames a second per session at
// most), so one thread is plenty.
struct WebSocketVtsSocket::IoThread {
    IoThread() {
        thread.setObjectName(QStringLiteral("vts-io"));
        anchor.moveToThread(&thread);
        thread.start();
    }
    ~IoThread() {
        // Everything queued before (the last socket's teardown among it) runs before the loop ends.
        QMetaObject::invokeMethod(
            &anchor, [] {}, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    QThread thread;
    QObject anchor; // lives on the thread; a context for work that outlives a socket
};

namespace {

std::shared_ptr<WebSocketVtsSocket::IoThread> sharedIoThread() {
    using IoThread = WebSocketVtsSocket::IoThread;
    static std::mutex mutex;
    static std::weak_ptr<IoThread> current;
    std::lock_guard lock(mutex);
    auto io = current.lock();
    if (!io) {
        io = std::make_shared<IoThread>();
        current = io;
    }
    return io;
}

} // namespace

// What the owner thread, the I/O thread and any writer share. The socket is only ever touched on
// the I/O thread; everything reaches it as a queued call, so calls from any thread keep their
// order.
struct WebSocketVtsSocket::Wire final : VtsTextWriter {
    std::mutex mutex;             // socket and front
    QWebSocket *socket = nullptr; // null once the front end is gone
    WebSocketVtsSocket *front = nullptr;
    std::atomic<bool> open{false}; // as the I/O thread last saw it

    template <typename Fn> bool toSocket(Fn fn) {
        std::lock_guard lock(mutex);
        if (!socket)
            return false;
        QMetaObject::invokeMethod(
            socket, [s = socket, fn = std::move(fn)] { fn(*s); }, Qt::QueuedConnection);
        return true;
    }
    // From the I/O thread: runs fn on the owner thread, in the order the socket reported.
    template <typename Fn> void toFront(Fn fn) {
        std::lock_guard lock(mutex);
        if (front)
            QMetaObject::invokeMethod(
                front, [f = front, fn = std::move(fn)] { fn(*f); }, Qt::QueuedConnection);
    }

    bool write(const QString &text) override {
        return toSocket([text](QWebSocket &s) {
            if (s.state() != QAbstractSocket::ConnectedState)
                return;
            s.sendTextMessage(text);
            s.flush();
        });
    }
};

WebSocketVtsSocket::WebSocketVtsSocket()
    : m_io(sharedIoThread()), m_wire(std::make_shared<Wire>()) {
    auto *socket = new QWebSocket;
    socket->moveToThread(&m_io->thread);
    m_wire->socket = socket;
    m_wire->front = this;

    // On the I/O thread: note the state, then hand the event to the owner thread. Events are
    // forwarded through the current handlers, so detaching is just clearing them.
    const auto w = m_wire;
    connect(socket, &QWebSocket::connected, socket, [w] {
        w->open = true;
        w->toFront([](WebSocketVtsSocket &self) {
            if (self.m_handlers.onOpen)
                self.m_handlers.onOpen();
        });
    });
    connect(socket, &QWebSocket::textMessageReceived, socket, [w](const QString &text) {
        w->toFront([text](WebSocketVtsSocket &self) {
            if (self.m_handlers.onMessage)
                self.m_handlers.onMessage(text);
        });
    });
    connect(socket, &QWebSocket::disconnected, socket, [w] {
        w->open = false;
        w->toFront([](WebSocketVtsSocket &self) {
            if (self.m_handlers.onClose)
                self.m_handlers.onClose();
        });
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
            [w, socket](QAbstractSocket::SocketError) {
                w->open = socket->state() == QAbstractSocket::ConnectedState;
                w->toFront([error = socket->errorString()](WebSocketVtsSocket &self) {
                    if (self.m_handlers.onError)
                        self.m_handlers.onError(error);
                });
            });
}

WebSocketVtsSocket::~WebSocketVtsSocket() {
    m_handlers = {};
    QWebSocket *socket = nullptr;
    {
        std::lock_guard lock(m_wire->mutex);
        socket = std::exchange(m_wire->socket, nullptr);
        m_wire->front = nullptr;
    }
    // Torn down on its own thread, after whatever was queued for it.
    if (socket)
        QMetaObject::invokeMethod(
            &m_io->anchor,
            [socket] {
                socket->abort();
                delete socket;
            },
            Qt::QueuedConnection);
}

void WebSocketVtsSocket::setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

// "localhost" may resolve to ::1 first while VTube Studio listens on IPv4 only; QAbstractSocket
// tries every resolved address in turn, so the IPv4 listener is still reached.
void WebSocketVtsSocket::open(const QUrl &url) {
    m_wire->toSocket([url](QWebSocket &s) { s.open(url); });
}

bool WebSocketVtsSocket::isOpen() const { return m_wire->open; }

void WebSocketVtsSocket::sendText(const QString &text) {
    m_wire->toSocket([text](QWebSocket &s) { s.sendTextMessage(text); });
}

void WebSocketVtsSocket::flush() {
    m_wire->toSocket([](QWebSocket &s) { s.flush(); });
}

void WebSocketVtsSocket::close() {
    m_wire->toSocket([](QWebSocket &s) { s.close(); });
}

std::shared_ptr<VtsTextWriter> WebSocketVtsSocket::threadSafeWriter() { return m_wire; }

VtsSocketFactory webSocketFactory() {
    return [] { return std::make_unique<WebSocketVtsSocket>(); };
}

} // namespace kumopad
