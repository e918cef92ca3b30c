#pragma once

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>

namespace kumopad {

// The QML engine fetches nothing from the network: every request fails at once with
// ContentAccessDenied. Only data: URLs go through (images decoded from them), since they carry
// their content inline; resources and files never reach the network manager.
class DenyAllNetworkAccessManager final : public QNetworkAccessManager {
    Q_OBJECT
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;
};

class DenyAllNetworkFactory final : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override;
};

} // namespace kumopad
