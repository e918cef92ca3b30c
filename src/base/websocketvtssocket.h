#pragma once

#include "base/vtssocket.h"

#include <QObject>
#include <QWebSocket>

namespace kumopad {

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

private:
    QWebSocket m_socket;
    Handlers m_handlers;
};

} // namespace kumopad
