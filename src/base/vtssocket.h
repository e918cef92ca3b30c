#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace kumopad {

// Puts text on one connection from any thread, without waiting for the thread that owns the
// socket (the motion frames, written from the motion's timing thread).
class VtsTextWriter {
public:
    virtual ~VtsTextWriter() = default;
    // Queues `text` and puts it on the connection as soon as it can, in the order of the calls
    // and of the socket's own sendText(); false, and nothing sent, once the socket is gone.
    virtual bool write(const QString &text) = 0;
};

// The text WebSocket a VtsClient talks through. Production wraps QWebSocket; unit tests use an
// in-process fake peer. Callbacks are delivered on the event loop, never from inside open()/send().
class VtsSocket {
public:
    struct Handlers {
        std::function<void()> onOpen;
        std::function<void(const QString &text)> onMessage;
        std::function<void()> onClose;
        std::function<void(const QString &error)> onError;
    };

    virtual ~VtsSocket() = default;

    // Replaces the handlers; an empty set detaches the socket from its owner.
    virtual void setHandlers(Handlers handlers) = 0;
    virtual void open(const QUrl &url) = 0;
    virtual bool isOpen() const = 0;
    virtual void sendText(const QString &text) = 0;
    // Puts what sendText queued on the connection now instead of when the event loop next turns
    // (for writes whose time matters, such as the motion frames).
    virtual void flush() {}
    virtual void close() = 0;
    // A writer that may be used from any thread, for as long as anyone holds it (it writes nothing
    // once this socket is gone); nullptr when this socket is written on its owner thread only.
    virtual std::shared_ptr<VtsTextWriter> threadSafeWriter() { return nullptr; }
};

using VtsSocketFactory = std::function<std::unique_ptr<VtsSocket>()>;

// The QWebSocket-backed factory.
VtsSocketFactory webSocketFactory();

} // namespace kumopad
