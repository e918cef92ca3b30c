/*
 * Gives the QML engine a network manager that answers requests with a ready-made failure instead
 * of sending them. The factory makes the managers, createRequest lets GETs of data: addresses
 * through to Qt, and the rest get a RefusedReply.
 */
#include "host/app/denyallnetwork.h"

#include "base/logging.h"

#include <QNetworkReply>
#include <QTimer>

namespace kumopad {

namespace {

// A reply that has already failed; finished() is delivered on the event loop, as for a real one.
class RefusedReply final : public QNetworkReply {
public:
    // The state is complete at once, but the signals wait for the event loop because the caller
    // can connect to them only after it has the reply. With this as the timer's context, a reply
    // deleted earlier emits nothing.
    RefusedReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request,
                 QObject *parent)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        setFinished(true);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setError(ContentAccessDenied, QStringLiteral("network access is disabled"));
        QTimer::singleShot(0, this, [this] {
            Q_EMIT errorOccurred(ContentAccessDenied);
            Q_EMIT finished();
        });
    }
    // Nothing is in flight, so there is nothing to stop.
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

QNetworkReply *DenyAllNetworkAccessManager::createRequest(Operation op,
                                                          const QNetworkRequest &request,
                                                          QIODevice *outgoingData) {
    // Both conditions count: a POST to a data: address is refused too.
    if (request.url().scheme() == QLatin1String("data") && op == GetOperation)
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    // The scheme only; a full address could carry something private.
    qCWarning(lcHost).noquote() << "refused a" << request.url().scheme()
                                << "network request from the interface";
    return new RefusedReply(op, request, this);
}

QNetworkAccessManager *DenyAllNetworkFactory::create(QObject *parent) {
    return new DenyAllNetworkAccessManager(parent);
}

} // namespace kumopad
