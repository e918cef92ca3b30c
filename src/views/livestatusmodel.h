#pragma once

#include "base/clock.h"
#include "views/resetflip.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>

namespace kumopad {

class AppStore;
class Services;
class Engine;
class SaveRetry;
struct State;

namespace live {

inline constexpr qint64 kEffectMs = 800;
inline constexpr int kTurnMs = 260;
// The reset flip of the live card: back in at 230 ms, away at 1380 ms, front in at 1610 ms.
inline constexpr ResetFlip::Steps kFlipSteps = {230, 1380, 1610};

} // namespace live

// The live status card: the active buttons count and the reset button with its effect and card
// flip, driven on the Clock so the whole timeline is exact in virtual time. QML creates one with
// `LiveStatusModel {}` (it finds the container and engine in the UiContext).
class LiveStatusModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)
    // Counts the resets done here; the big number plays its pop-in each time it grows.
    Q_PROPERTY(int resetCount READ resetCount NOTIFY resetCountChanged)
    // The wash and band of a reset are on screen (never with reduced motion).
    Q_PROPERTY(bool effectActive READ effectActive NOTIFY effectActiveChanged)
    // The card shows its back face ("Reset complete").
    Q_PROPERTY(bool backFace READ backFace NOTIFY flipChanged)
    // The angle the card turns to (0 or 90 degrees); each turn takes turnMs.
    Q_PROPERTY(int angle READ angle NOTIFY flipChanged)
    Q_PROPERTY(bool flipping READ flipping NOTIFY flipChanged)
    Q_PROPERTY(
        bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
    // Changes cannot be saved (a full disk, a read-only folder): the card says so until they can.
    Q_PROPERTY(bool cannotSave READ cannotSave NOTIFY cannotSaveChanged)
    Q_PROPERTY(int effectMs READ effectMs CONSTANT)
    Q_PROPERTY(int turnMs READ turnMs CONSTANT)

public:
    // From the UiContext (QML).
    explicit LiveStatusModel(QObject *parent = nullptr);
    LiveStatusModel(Services *services, Engine *engine, SaveRetry *saves = nullptr,
                    QObject *parent = nullptr);
    ~LiveStatusModel() override;

    int activeCount() const { return m_activeCount; }
    int resetCount() const { return m_resetCount; }
    bool effectActive() const { return m_effectActive; }
    bool backFace() const { return m_flip.backFace(); }
    int angle() const { return m_flip.angle(); }
    bool flipping() const { return m_flip.running(); }
    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool on);
    bool cannotSave() const { return m_cannotSave; }
    int effectMs() const { return int(live::kEffectMs); }
    int turnMs() const { return live::kTurnMs; }

    // The reset button: resets everything, then counts the reset, starts the effect and
    // (re)starts the flip.
    Q_INVOKABLE void resetAll();

Q_SIGNALS:
    void activeCountChanged();
    void resetCountChanged();
    void effectActiveChanged();
    void flipChanged();
    void reducedMotionChanged();
    void cannotSaveChanged();

private:
    AppStore *m_store = nullptr;
    Services *m_services = nullptr;
    Engine *m_engine = nullptr;
    Clock *m_clock = nullptr;
    std::shared_ptr<void> m_subscription;
    int m_activeCount = 0;
    int m_resetCount = 0;
    bool m_effectActive = false;
    bool m_reducedMotion = false;
    bool m_cannotSave = false;
    TimerHandle m_effectTimer;
    ResetFlip m_flip{live::kFlipSteps, [this] { Q_EMIT flipChanged(); }};
};

} // namespace kumopad
