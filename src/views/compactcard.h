#pragma once

#include "views/resetflip.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kumopad {

class StoreObject;
struct State;

namespace compact {

// The reset flip of the greeting card: back in at 220 ms, away at 1320 ms, front in at 1540 ms.
inline constexpr ResetFlip::Steps kFlipSteps = {220, 1320, 1540};

} // namespace compact

// The compact view's greeting card and the face it shares with the floating button: the model's
// title, the count of what is on, the avatar as the full window's avatar reads it, the on-top
// switch and reset all with its flip. QML reaches it as `CompactModel.card`.
class CompactCard : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(QString modelTitle READ modelTitle NOTIFY modelChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)
    Q_PROPERTY(bool pinnedTop READ pinnedTop NOTIFY pinnedTopChanged)
    // The avatar: `avatarSource` is empty for the placeholder face; only a picture of the
    // avatar record (`avatarFromRecord`) is shifted and zoomed.
    Q_PROPERTY(QString avatarSource READ avatarSource NOTIFY avatarChanged)
    Q_PROPERTY(bool avatarFromRecord READ avatarFromRecord NOTIFY avatarChanged)
    Q_PROPERTY(double avatarScale READ avatarScale NOTIFY avatarChanged)
    Q_PROPERTY(bool flipBack READ flipBack NOTIFY flipChanged)
    Q_PROPERTY(int flipAngle READ flipAngle NOTIFY flipChanged)

public:
    CompactCard(StoreObject *store, QObject *parent);

    QString modelTitle() const;
    int activeCount() const;
    bool pinnedTop() const;
    QString avatarSource() const { return m_avatarSource; }
    bool avatarFromRecord() const { return m_avatarFromRecord; }
    double avatarScale() const { return m_avatarScale; }
    bool flipBack() const { return m_flip.backFace(); }
    int flipAngle() const { return m_flip.angle(); }

    // Reads the avatar record again (the panel opening, the model or its icon changing).
    Q_INVOKABLE void refreshAvatar();
    // The picture's offset and the placeholder's size for a face of that diameter.
    Q_INVOKABLE QPointF avatarShift(double diameter) const;
    Q_INVOKABLE int placeholderSize(double diameter) const;

    // The card's buttons.
    Q_INVOKABLE void resetAll();
    Q_INVOKABLE void toggleOnTop();

Q_SIGNALS:
    void modelChanged();
    void activeCountChanged();
    void pinnedTopChanged();
    void avatarChanged();
    void flipChanged();

private:
    const State *state() const;

    QPointer<StoreObject> m_store;
    std::shared_ptr<void> m_subscription;
    QString m_avatarSource;
    bool m_avatarFromRecord = false;
    double m_avatarScale = 1;
    QPointF m_avatarOffset;
    ResetFlip m_flip{compact::kFlipSteps, [this] { Q_EMIT flipChanged(); }};
};

} // namespace kumopad
