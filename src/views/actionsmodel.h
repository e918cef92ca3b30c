#pragma once

#include "state/appstore.h"
#include "views/actionrows.h"
#include "views/reorder.h"

#include <QPointF>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kumopad {

class Services;
class StoreObject;

// One item of the actions list: a combo, or a schedule of play mode "times".
struct ActionItem {
    enum class Kind { Combo, Schedule };
    Kind kind;
    const Combo *combo = nullptr;       // set for combos
    const Schedule *schedule = nullptr; // set for schedules
    QString id() const { return combo ? combo->id : schedule->id; }
};

// Display position of an id in an ordered id list: its index, 9999 when it is not there.
int orderPosition(const QStringList &order, const QString &id);

// The actions list: every combo, then every "times" schedule, sorted by `actionOrder` with the
// 9999 rule; equal positions keep that order. The pointers point into `state`.
QList<ActionItem> orderedActions(const State &state);

// Passes a schedule of play mode "times" plays: `times` rounded up, at least 1.
qint64 schedulePasses(const Schedule &schedule);
// The repetitions shown beside a schedule: `times` as it is stored, 1 when unset or below 1.
QString scheduleTimesText(const Schedule &schedule);
// "3 · Toggle" and "2 Steps · 1.5m · ×3", in `language`.
QString comboMetaLine(QStringView language, const Combo &combo);
QString scheduleMetaLine(QStringView language, const Schedule &schedule);

// The actions column's list and rules: the ordered combos and counted schedules as rows with
// what each card and row shows, what a click does, the add menu and the editors it opens, the
// context menu request of a right-click and reordering. The compact view's actions page reads
// the same rows.
class ActionsModel : public KeyedRowModel {
    Q_OBJECT
    QML_ELEMENT
    // Section head count: combos plus counted schedules.
    Q_PROPERTY(int total READ total NOTIFY totalsChanged)
    // Combos only (the compact view's page switch counts no schedules).
    Q_PROPERTY(int comboCount READ comboCount NOTIFY totalsChanged)
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool gridView READ gridView NOTIFY viewChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY canAddChanged)
    Q_PROPERTY(bool addMenuOpen READ addMenuOpen NOTIFY addMenuOpenChanged)

public:
    // Roles of every row: `key` (the id), `kind` ("combo" or "schedule"), `name`, `shortName`
    // (first word), `icon` (link or snooze when none), `active` (combo on), `locked`,
    // `running` (schedule playing), `meta` (card meta line, current language), `timesText`
    // ("×3"), `cardMark` ("lock", "check", "circle", "stop", "play"), `rowMark` ("check",
    // "lockButton", "stop", "play"), `rowLockIcon`, `rowLockTipKey`, `compactMark` ("lock",
    // "check", "times" or "").
    static QByteArrayList roleList();

    // Reads the application's objects from the UiContext (QML creates it so).
    explicit ActionsModel(QObject *parent = nullptr);
    explicit ActionsModel(StoreObject *store, QObject *parent = nullptr);
    ~ActionsModel() override;

    int total() const { return int(rows().size()); }
    int comboCount() const { return m_comboCount; }
    QString view() const;
    bool gridView() const { return view() == QLatin1String("grid"); }
    bool canAdd() const;
    bool addMenuOpen() const { return m_addMenuOpen; }

    // A click on an item: a locked combo, a locked schedule (running or not) and a stopped
    // schedule without steps are refused (Store.refused, nothing sent); otherwise the combo
    // switches, a running schedule stops, a stopped one starts. Returns what was done:
    // "refused", "toggle", "stop", "start", or "" for an unknown id.
    Q_INVOKABLE QString activate(const QString &id);
    // The lock button of list rows: flips the combo's or schedule's lock, starts nothing.
    Q_INVOKABLE void toggleLock(const QString &id);
    // Right-click: the context menu of the item at (x, y), view coordinates.
    Q_INVOKABLE void openContextMenu(const QString &id, qreal x, qreal y);
    Q_INVOKABLE void setView(const QString &view);
    // The plus button: opens or closes the add menu; does nothing while no hotkey is loaded.
    Q_INVOKABLE void toggleAddMenu();
    // Add menu entries: close the menu and open the editor on a new combo or schedule.
    Q_INVOKABLE void addCombo();
    Q_INVOKABLE void addSchedule();
    // Drop of `moved` onto `target` (reorderActions); dropping an item onto itself does nothing.
    Q_INVOKABLE void reorder(const QString &moved, const QString &target);
    // The sorting rules of the lists that drag (see reorder.h), for their layouts.
    Q_INVOKABLE bool isDrag(qreal dx, qreal dy) const { return reorder::isDragMovement({dx, dy}); }
    // Drop place of a drag: the index of the centre ({x, y} points) closest to `point`.
    Q_INVOKABLE int closestIndex(const QVariantList &centres, QPointF point) const;
    Q_INVOKABLE int slotOf(int row, int dragRow, int dropRow) const {
        return reorder::slotOf(row, dragRow, dropRow);
    }

    // The row data as built from a state, for tests and the compact view.
    static QList<QVariantMap> buildRows(const State &state, QStringView language);

Q_SIGNALS:
    void totalsChanged();
    void viewChanged();
    void canAddChanged();
    void addMenuOpenChanged();

private:
    void refresh(Fields changed);
    void setAddMenuOpen(bool open);
    AppStore &store() const;
    Services &services() const;

    QPointer<StoreObject> m_storeObject;
    std::shared_ptr<void> m_subscription;
    int m_comboCount = 0;
    bool m_canAdd = false;
    bool m_addMenuOpen = false;
};

} // namespace kumopad
