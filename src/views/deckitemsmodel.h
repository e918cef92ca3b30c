#pragma once

#include "engine/fireoutcome.h"
#include "views/deckrules.h"
#include "views/reorder.h"

#include <QAbstractListModel>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace kumopad {

class AppStore;
class Services;
class Engine;

// What the hotkey section and the pinned section have in common: hotkeys as rows that keep their
// identity across state changes (a row moves, it is not rebuilt, so its delegate keeps its
// animations), each row's place for the current width, a click that fires with the tile's rules
// and one trigger in flight per tile, and sorting by drag with the other rows making room.
//
// Every state change is compared row by row and role by role; only what changed is announced.
class DeckItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qreal layoutWidth READ layoutWidth WRITE setLayoutWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY layoutChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString dragId READ dragId NOTIFY dragChanged)
    // The row a drop would land on right now, or empty.
    Q_PROPERTY(QString dropId READ dropId NOTIFY dragChanged)
    // The part of the section's content in sight (its scroll offset and height). Rows far
    // outside it are not `shown`, so their view draws nothing for them; a height of 0 (the
    // default) shows every row.
    Q_PROPERTY(qreal viewTop READ viewTop WRITE setViewTop NOTIFY viewportChanged)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY viewportChanged)

public:
    enum Role {
        HotkeyIdRole = Qt::UserRole + 1,
        NameRole,
        IconRole,
        KeyTextRole,
        KeyShownRole,
        HotkeyOnRole,
        LockedRole,
        PinnedRole,
        CoolingRole,
        CooldownBadgeRole,
        ConditionsBadgeRole,
        AutorevertBadgeRole,
        BusyRole,
        GroupKeyRole,
        SlotXRole,
        SlotYRole,
        SlotWidthRole,
        SlotHeightRole,
        DraggedRole,
        ShownRole,
        MixedRole, // on in one connected instance, off in another
    };
    Q_ENUM(Role)

    ~DeckItemsModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    qreal layoutWidth() const { return m_width; }
    void setLayoutWidth(qreal width);
    qreal contentHeight() const { return m_layout.height; }
    int count() const { return int(m_rows.size()); }
    QString dragId() const { return m_dragRow >= 0 ? m_rows[m_dragRow].id : QString(); }
    QString dropId() const { return m_dropRow >= 0 ? m_rows[m_dropRow].id : QString(); }
    qreal viewTop() const { return m_viewTop; }
    void setViewTop(qreal top);
    qreal viewHeight() const { return m_viewHeight; }
    void setViewHeight(qreal height);
    // Rows this far above and below the part in sight are shown too, so a scroll finds them
    // drawn already.
    static constexpr qreal kViewMargin = 240;

    // Row index of a hotkey id, or -1.
    Q_INVOKABLE int rowOf(const QString &id) const;

    // Whether the pointer has moved far enough from its press to drag the item (the same rule
    // as the actions' lists).
    Q_INVOKABLE bool isDrag(qreal dx, qreal dy) const { return reorder::isDragMovement({dx, dy}); }

    // A click on a tile, row or pin card. Locked or cooling: shakes. Conditions not met: shakes
    // and flashes the conditions badge. A trigger of this tile still in flight: ignored.
    // Otherwise fires; a fire that no instance accepted shakes when its answer arrives. Returns
    // true when a trigger was started (the tile draws its ripple then).
    Q_INVOKABLE bool activate(const QString &id);

    // Sorting by drag. `centre` is the dragged item's centre in this section's coordinates,
    // `pointer` the pointer position in the panel's coordinates (see DeckModel's drop targets).
    Q_INVOKABLE void beginDrag(const QString &id);
    Q_INVOKABLE void dragTo(QPointF pointer, QPointF centre);
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void cancelDrag();
    // Keeps a dragged item of the given size inside the section's content.
    Q_INVOKABLE QPointF keepInside(QPointF topLeft, qreal width, qreal height) const;

Q_SIGNALS:
    void layoutChanged();
    void viewportChanged();
    void countChanged();
    void dragChanged();
    void shake(const QString &id);
    void flashConditions(const QString &id);

protected:
    DeckItemsModel(Services *services, Engine *engine, QObject *parent);

    struct Collected {
        QList<int> hotkeys;        // indices into state.hotkeys, in row order
        QList<int> groupSizes;     // consecutive runs of `hotkeys`
        QList<deck::Group> groups; // the hotkey section's groups, one per run
        bool heads = false;        // groups carry a head above them
        deck::Metrics metrics;
        QString view; // "grid", "list" or "pin": which key texts show
    };
    virtual Collected collect(const State &state) = 0;
    // Fields of the state whose change can change what this section shows.
    virtual Fields watchedFields() const = 0;
    // Called with the watched fields that changed, before the rebuild they cause.
    virtual void fieldsChanged(Fields) {}
    // Whether dropping `dragged` on `target` does anything, and doing it.
    virtual bool canDrop(const QString &dragged, const QString &target) const = 0;
    virtual void drop(const QString &dragged, const QString &target) = 0;
    // The deck's category tabs: follows the pointer; true while it is over one, and then no
    // tile is the drop place.
    virtual bool overOtherTarget(QPointF) { return false; }
    virtual QString otherTarget() const { return {}; }
    // A drop over such a target; called instead of drop(), after the drag has ended.
    virtual void dropOnOtherTarget(const QString &, const QString &) {}
    // The drag ended: forget the targets.
    virtual void clearOtherTarget() {}
    // Called after every rebuild, with the state it was built from.
    virtual void rebuilt(const State &, const Collected &) {}

    // Call once the subclass is constructed.
    void start();
    void rebuild();
    AppStore *store() const { return m_store.data(); }
    // Valid while store() is.
    Services *services() const { return m_store ? m_services : nullptr; }
    const deck::Layout &layout() const { return m_layout; }
    // Opens the context menu of `kind` for a hotkey at a point of the view.
    void openMenuAt(const QString &kind, const QString &id, QPointF pos);

private:
    struct Values {
        QString name;
        QString icon;
        QString keyText;
        bool keyShown = false;
        bool on = false;
        bool mixed = false;
        bool locked = false;
        bool pinned = false;
        bool cooling = false;
        bool cooldownBadge = false;
        bool conditionsBadge = false;
        bool autorevertBadge = false;
        QString groupKey;
    };
    struct Row {
        QString id;
        Values values;
        QRectF slot;
        bool shown = false;
    };
    Values valuesOf(const State &state, const Collected &collected, const HotkeyEntry &hotkey,
                    qint64 nowMs) const;
    void syncRows(const QList<QString> &ids);
    void applyValues(int row, const Values &values);
    void applySlots();
    bool inSight(const QRectF &slot) const;
    void applyViewport();
    void updateRoles(int row, const QList<int> &roles);
    void setDropRow(int row);
    QCoro::Task<> fire(QString id);
    // Shows a click's outcome on its item (shake, conditions flash).
    void showOutcome(const QString &id, FireOutcome outcome);

    QPointer<AppStore> m_store;
    Services *m_services = nullptr;
    Engine *m_engine;
    std::shared_ptr<void> m_subscription;
    std::vector<Row> m_rows;
    deck::Layout m_layout;
    qreal m_width = 0;
    qreal m_viewTop = 0;
    qreal m_viewHeight = 0;
    QSet<QString> m_inFlight;
    int m_dragRow = -1;
    int m_dropRow = -1;
};

} // namespace kumopad
