#include "base/websocketvtssocket.h"

namespace kumopad {

WebSocketVtsSocket::WebSocketVtsSocket() {
    // Events are forwarded through the current handlers, so detaching is just clearing them.
    connect(&m_socket, &QWebSocket::connected, this, [this] {
        if (m_handlers.onOpen)
            m_handlers.onOpen();
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        if (m_handlers.onMessage)
            m_handlers.onMessage(text);
    });
    connect(&m_socket, &QWebSocket::disconnected, this, [this] {
        if (m_handlers.onClose)
            m_handlers.onClose();
    });
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                if (m_handlers.onError)
                    m_handlers.onError(m_socket.errorString());
            });
}

WebSocketVtsSocket::~WebSocketVtsSocket() {
    m_handlers = {};
    m_socket.abort();
}

void WebSocketVtsSocket::setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }

// "localhost" may resolve to ::1 first while VTube Studio listens on IPv4 only; QAbstractSocket
// tries every resolved address in turn, so the IPv4 listener is still reached.
void WebSocketVtsSocket::open(const QUrl &url) { m_socket.open(url); }

bool WebSocketVtsSocket::isOpen() const {
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void WebSocketVtsSocket::sendText(const QString &text) { m_socket.sendTextMessage(text); }

void WebSocketVtsSocket::flush() { m_socket.flush(); }

void WebSocketVtsSocket::close() { m_socket.close(); }

VtsSocketFactory webSocketFactory() {
    return [] { return std::make_unique<WebSocketVtsSocket>(); };
}

} // namespace kumopad
