/*
 * Holds the picture, zoom and pan shown for the current model, and writes the user's changes back
 * into that model's avatar record. Values are read through readRecord(), which replaces unusable
 * members by defaults, and a store subscription reloads them when another model becomes current.
 * Zooming, panning and choosing a picture change m_view, save the record and then emit changed().
 * A file choice is asynchronous, so its result is checked against the model it was made for.
 */
#include "views/avatarmodel.h"

#include "base/host.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "views/imageutil.h"
#include "views/uicontext.h"

#include <algorithm>
#include <cmath>

namespace kumopad {

namespace avatar {

// The pan range grows with the zoom; at a scale of 1 just the slack remains. The scale is clamped
// first, so a non-finite one cannot spoil the limit.
double panLimit(double scale) { return (clampScale(scale) - 1.0) * kPanPerScale + kPanSlack; }

double clampPan(double v, double scale) {
    if (!std::isfinite(v))
        return 0.0;
    const double limit = panLimit(scale);
    return std::max(-limit, std::min(limit, v));
}

double clampScale(double v) {
    if (!std::isfinite(v))
        return kMinScale;
    // Snapping comes before the bounds, so rounding cannot push the result outside them.
    const double snapped = std::round(v / kScaleStep) * kScaleStep;
    return std::max(kMinScale, std::min(kMaxScale, snapped));
}

View readRecord(const Json &record) {
    View view;
    if (!record.is_object())
        return view;
    if (auto it = record.find("src"); it != record.end() && it->is_string())
        view.src = toQt(it->get<std::string>());
    // Only pictures we made ourselves are drawn; anything else would be fetched from elsewhere.
    if (!view.src.startsWith(QLatin1String("data:image/")))
        view.src.clear();
    // A missing member and one of another type are treated alike: a scale stored as the text "1.5"
    // is ignored and the default used.
    auto number = [&](const char *key) -> std::optional<double> {
        auto it = record.find(key);
        if (it == record.end() || !it->is_number())
            return std::nullopt;
        return it->get<double>();
    };
    // The scale has to be read first, because the pan limits depend on it.
    view.scale = clampScale(number("scale").value_or(1.0));
    view.x = clampPan(number("x").value_or(0.0), view.scale);
    view.y = clampPan(number("y").value_or(0.0), view.scale);
    return view;
}

Current readCurrent(const Services &services) {
    Current current;
    const State &s = services.store().state();
    if (!s.currentModelId || s.currentModelId->isEmpty())
        return current;
    current.modelId = s.currentModelId;
    current.record = services.profiles().avatar(*current.modelId);
    // save() assigns members by name, which needs an object to write into.
    if (!current.record.is_object())
        current.record = Json::object();
    current.view = readRecord(current.record);
    return current;
}

} // namespace avatar

AvatarModel::AvatarModel(QObject *parent) : QObject(parent) {
    follow(UiContext::current().services, UiContext::current().host);
}

AvatarModel::AvatarModel(Services *services, Host *host, QObject *parent) : QObject(parent) {
    follow(services, host);
}

// A choosePictureTask() still waiting for its chooser shares this flag and learns from it that the
// model is gone.
AvatarModel::~AvatarModel() { *m_alive = false; }

void AvatarModel::follow(Services *services, Host *host) {
    m_services = services;
    m_store = services ? &services->store() : nullptr;
    m_host = host;
    if (!m_store)
        return;
    loadCurrent();
    m_subscription = m_store->subscribe([this](const State &now, const State &, Fields fields) {
        // loadCurrent() reads the icon as well, so a change of both fields needs no second step.
        if (fields.testFlag(Field::CurrentModelId)) {
            loadCurrent();
            Q_EMIT changed();
        } else if (fields.testFlag(Field::CurrentModelIcon)) {
            m_modelIcon = now.currentModelIcon;
            // The user's own picture covers the model icon, so the new icon is kept for later
            // without a signal.
            if (!ownPicture())
                Q_EMIT changed();
        }
    });
}

void AvatarModel::loadCurrent() {
    // A pan begun on the previous model must not go on moving the next one's picture.
    cancelPan();
    m_modelIcon = m_store->state().currentModelIcon;
    avatar::Current current = avatar::readCurrent(*m_services);
    m_modelId = std::move(current.modelId);
    m_record = std::move(current.record);
    m_view = current.view;
}

QString AvatarModel::picture() const {
    if (!hasModel())
        return {};
    return m_view.src.isEmpty() ? m_modelIcon : m_view.src;
}

// Writes the shown values into the record (keeping whatever else it holds) and stores it.
// A refused write is ignored: the view keeps what the user did, the next change stores it all.
void AvatarModel::save() {
    if (!m_modelId)
        return;
    m_record["src"] = toStd(m_view.src);
    m_record["scale"] = m_view.scale;
    m_record["x"] = m_view.x;
    m_record["y"] = m_view.y;
    if (m_store)
        m_services->profiles().putAvatar(*m_modelId, m_record);
}

void AvatarModel::setZoom(double scale) {
    if (!ownPicture())
        return;
    const double s = avatar::clampScale(scale);
    // A smaller scale allows less pan, so zooming out may pull the picture back towards the
    // centre.
    const double x = avatar::clampPan(m_view.x, s);
    const double y = avatar::clampPan(m_view.y, s);
    if (s == m_view.scale && x == m_view.x && y == m_view.y)
        return;
    m_view.scale = s;
    m_view.x = x;
    m_view.y = y;
    save();
    Q_EMIT changed();
}

bool AvatarModel::beginPan(QPointF point) {
    if (!ownPicture())
        return false;
    // Keeps the grab point and the pan at that moment; movePan() measures from these and not from
    // the previous move.
    m_pan = Pan{point, m_view.x, m_view.y};
    Q_EMIT panningChanged();
    return true;
}

void AvatarModel::movePan(QPointF point) {
    if (!m_pan || !ownPicture())
        return;
    // With a pan of 10 grabbed at 100 and a limit of 25, moving to 130 gives 40, held at 25. Going
    // back to 110 gives 20, so the picture stays under the pointer instead of keeping an offset
    // from the overshoot.
    const double x = avatar::clampPan(m_pan->x + (point.x() - m_pan->start.x()), m_view.scale);
    const double y = avatar::clampPan(m_pan->y + (point.y() - m_pan->start.y()), m_view.scale);
    if (x == m_view.x && y == m_view.y)
        return; // held against the limit: nothing to write
    m_view.x = x;
    m_view.y = y;
    save();
    Q_EMIT changed();
}

// Nothing is saved here, since movePan() has already stored each change.
void AvatarModel::endPan() { cancelPan(); }

void AvatarModel::cancelPan() {
    if (!m_pan)
        return;
    m_pan.reset();
    Q_EMIT panningChanged();
}

namespace {

// Format names only: they read the same in every language.
QList<Host::FileFilter> imageFilters() {
    return {
        Host::FileFilter{QStringLiteral("PNG / JPEG / WebP / GIF / BMP"),
                         {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                          QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp")}}};
}

} // namespace

// The returned task is dropped; the coroutine runs on by itself and reports through the model's
// signals.
void AvatarModel::choosePicture() { choosePictureTask(); }

QCoro::Task<bool> AvatarModel::choosePictureTask() {
    if (!m_host || !m_modelId || m_choosing)
        co_return false;
    // Copied before the wait because another model may be current when the chooser closes. The
    // flag is copied too, so it can be read after this object is destroyed.
    const QString modelId = *m_modelId;
    std::shared_ptr<bool> alive = m_alive;
    m_choosing = true;
    Q_EMIT choosingChanged();
    const std::optional<QString> path = co_await m_host->chooseOpenFile(imageFilters());
    if (!*alive)
        co_return false; // the view went away while the chooser was open
    m_choosing = false;
    Q_EMIT choosingChanged();
    // A cancelled chooser yields no path and so false.
    co_return path &&setPictureFor(modelId, *path);
}

bool AvatarModel::setPictureFromFile(const QString &path) {
    return m_modelId && setPictureFor(*m_modelId, path);
}

bool AvatarModel::setPictureFor(const QString &modelId, const QString &path) {
    // A picture chosen for one model never lands on another, nor on none.
    if (!m_modelId || *m_modelId != modelId || path.isEmpty())
        return false;
    // A file that cannot be turned into a picture leaves the present one and its view untouched.
    const Result<QString> picture = downscaleImage(path, kAvatarPictureSide);
    if (!picture.ok())
        return false;
    // The running pan belongs to the old picture; its next move would shift the new one away from
    // the centred start set below.
    cancelPan();
    m_view = avatar::View{picture.value(), 1.0, 0.0, 0.0};
    save();
    Q_EMIT changed();
    return true;
}

} // namespace kumopad
