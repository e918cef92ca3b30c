#pragma once

#include "base/json.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kumopad {

class AppStore;
class Services;
class Host;

namespace avatar {

inline constexpr double kMinScale = 1.0;
inline constexpr double kMaxScale = 3.0;
inline constexpr double kScaleStep = 0.01;
// The picture may move this far beyond covering the circle, per unit of zoom above 1, plus a
// little slack at zoom 1.
inline constexpr double kPanPerScale = 87.0;
inline constexpr double kPanSlack = 26.0;
inline constexpr int kCircle = 187;
inline constexpr int kPlaceholderFace = 92;

// How far the picture may be moved on each axis at zoom `scale`: (scale − 1) × 87 + 26.
double panLimit(double scale);
// `v` clamped into ±panLimit(scale).
double clampPan(double v, double scale);
// A zoom value in 1–3 on the 0.01 grid; a value that is not a number gives 1.
double clampScale(double v);

// What an avatar record shows. A picture is kept only as a data URL; a stored scale or offset
// outside its range (or not a number) reads as the nearest allowed value.
struct View {
    QString src; // empty: no picture of its own
    double scale = 1.0;
    double x = 0.0;
    double y = 0.0;
};
View readRecord(const Json &record);

// The current model's avatar as stored: no model (and an empty record) when there is no
// current model or its id is empty; a stored record that is not an object reads as empty.
struct Current {
    std::optional<QString> modelId;
    Json record = Json::object();
    View view;
};
Current readCurrent(const Services &services);

} // namespace avatar

// The avatar of the current model: the record `vts-avatar:<modelId>` read whenever the current
// model changes, zoom and pan applied and written at once, and a new picture from a file.
// Without a current model nothing is shown and nothing is kept. QML creates one with
// `AvatarModel {}` (it finds the state container in the UiContext).
class AvatarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool hasModel READ hasModel NOTIFY changed)
    // The picture shown: the record's own, else the model's icon, else empty (placeholder face).
    Q_PROPERTY(QString picture READ picture NOTIFY changed)
    // The record's own picture is shown: only then can it be zoomed and panned.
    Q_PROPERTY(bool ownPicture READ ownPicture NOTIFY changed)
    // Zoom and offsets of what is shown (1, 0, 0 for the model's icon).
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(double offsetX READ offsetX NOTIFY changed)
    Q_PROPERTY(double offsetY READ offsetY NOTIFY changed)
    Q_PROPERTY(bool panning READ panning NOTIFY panningChanged)
    // The image chooser is open.
    Q_PROPERTY(bool choosing READ choosing NOTIFY choosingChanged)
    Q_PROPERTY(double minScale READ minScale CONSTANT)
    Q_PROPERTY(double maxScale READ maxScale CONSTANT)
    Q_PROPERTY(double scaleStep READ scaleStep CONSTANT)
    Q_PROPERTY(int circle READ circle CONSTANT)
    Q_PROPERTY(int placeholderFace READ placeholderFace CONSTANT)

public:
    // From the UiContext (QML).
    explicit AvatarModel(QObject *parent = nullptr);
    AvatarModel(Services *services, Host *host, QObject *parent = nullptr);
    ~AvatarModel() override;

    bool hasModel() const { return m_modelId.has_value(); }
    QString picture() const;
    bool ownPicture() const { return hasModel() && !m_view.src.isEmpty(); }
    double scale() const { return ownPicture() ? m_view.scale : 1.0; }
    double offsetX() const { return ownPicture() ? m_view.x : 0.0; }
    double offsetY() const { return ownPicture() ? m_view.y : 0.0; }
    bool panning() const { return m_pan.has_value(); }
    bool choosing() const { return m_choosing; }
    double minScale() const { return avatar::kMinScale; }
    double maxScale() const { return avatar::kMaxScale; }
    double scaleStep() const { return avatar::kScaleStep; }
    int circle() const { return avatar::kCircle; }
    int placeholderFace() const { return avatar::kPlaceholderFace; }
    // The record as last read or written (empty without a model).
    const Json &record() const { return m_record; }

    // The zoom slider: sets the scale and pulls the offsets into its pan limit.
    Q_INVOKABLE void setZoom(double scale);

    // A press on the picture at `point` (avatar coordinates) starts a pan, only while the
    // record's own picture is shown; every move sets the offsets to the start offsets plus the
    // pointer's movement, clamped, and writes them. Release or cancel ends it.
    Q_INVOKABLE bool beginPan(QPointF point);
    Q_INVOKABLE void movePan(QPointF point);
    Q_INVOKABLE void endPan();

    // The change chip: the platform's image chooser, for the current model. The chosen file
    // becomes the picture (see setPictureFor) if that model is still current when it arrives.
    // Nothing opens without a model or while a chooser is open.
    Q_INVOKABLE void choosePicture();
    QCoro::Task<bool> choosePictureTask();
    // A picture file for `modelId`: downscaled to 512 px and stored with zoom 1 and no offset,
    // if `modelId` is the current model. False when nothing changed (no model, another model,
    // or the file could not be read or decoded; the record then stays as it was).
    bool setPictureFor(const QString &modelId, const QString &path);
    bool setPictureFromFile(const QString &path);

Q_SIGNALS:
    void changed();
    void panningChanged();
    void choosingChanged();

private:
    void follow(Services *services, Host *host);
    void loadCurrent();
    void save();
    void cancelPan();

    AppStore *m_store = nullptr;
    Services *m_services = nullptr;
    Host *m_host = nullptr;
    std::shared_ptr<void> m_subscription;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_choosing = false;
    std::optional<QString> m_modelId;
    QString m_modelIcon;
    Json m_record = Json::object();
    avatar::View m_view;
    struct Pan {
        QPointF start;
        double x = 0;
        double y = 0;
    };
    std::optional<Pan> m_pan;
};

} // namespace kumopad
