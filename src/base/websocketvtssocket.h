#pragma once

#include "base/vtssocket.h"

#include <QObject>

#include <memory>

namespace kumopad {

// A QWebSocket that lives on the sessions' I/O thread: whatever the UI thread is busy with, what
// is written reaches the connection at once and what arrives is read. The handlers still run on
// the thread that made this object (the UI thread), in the order the socket reported; sendText,
// flush, open and close are queued to the I/O thread in the order of the calls.
class WebSocketVtsSocket final : public QObject, public VtsSocket {
    Q_OBJECT
public:
    WebSocketVtsSocket();
    ~WebSocketVtsSocket() override;

    void setHandlers(Handlers handlers) override;
    void open(const QUrl &url) override;
    bool isOpen() const override;
    void sendText(const QString &text) override;
    void flush() override;
    void close() override;
    std::shared_ptr<VtsTextWriter> threadSafeWriter() override;

    struct IoThread;
    struct Wire;

private:
    std::shared_ptr<IoThread> m_io; // first: it outlives the socket's teardown
    std::shared_ptr<Wire> m_wire;
    Handlers m_handlers;
};

} // namespace kumopad
