#pragma once

#include "storage/records.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kumopad {

// The step list of the schedule and perma-loop editors: the edited list of steps, one row each,
// with what the row's selectors offer. Every step keeps an identity of its own (`uid`) while it
// is edited and moved, so a dragged row stays the same row. Edits change only the row they
// touch; nothing reaches the state until the owning editor saves `steps()`.
class StepListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the schedule editors")
    Q_PROPERTY(int count READ count NOTIFY stepsChanged)
    // The list's running time and its short text ("1.5m").
    Q_PROPERTY(double totalSeconds READ totalSeconds NOTIFY stepsChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY stepsChanged)
    // Bumped whenever the hotkeys, combos or schedules on offer change.
    Q_PROPERTY(int optionsRevision READ optionsRevision NOTIFY optionsChanged)
public:
    enum Role {
        UidRole = Qt::UserRole + 1,
        PositionRole, // 1, 2, …
        ActionRole,
        TargetRole,
        ModeRole,
        DelayRole,
        UnitRole, // "s" for a gap without unit
        IsGapRole,
    };
    Q_ENUM(Role)

    // Something a step may target, in the order offered.
    struct Option {
        QString id;
        QString name;
        bool operator==(const Option &) const = default;
    };

    explicit StepListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_items.size(); }
    double totalSeconds() const;
    QString durationText() const;
    int optionsRevision() const { return m_optionsRevision; }

    QList<ScheduleStep> steps() const;
    void setSteps(const QList<ScheduleStep> &steps);
    // The deck's hotkeys (deck order), the combos (list order) and the schedules a schedule step
    // may target.
    void setOptions(const QList<Option> &hotkeys, const QList<Option> &combos,
                    const QList<Option> &schedules);

    // "Add toggle": a hotkey step on the deck's first hotkey (none on an empty deck).
    Q_INVOKABLE void addStep();
    // "Add gap": five seconds.
    Q_INVOKABLE void addGap();
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void clear();
    // Moves the step at `from` to index `to`, as a drag shows it.
    Q_INVOKABLE void move(int from, int to);
    // A new kind targets the first item of that kind, or nothing when there is none.
    Q_INVOKABLE void setAction(int row, const QString &action);
    Q_INVOKABLE void setTarget(int row, const QString &target);
    Q_INVOKABLE void setMode(int row, const QString &mode);
    Q_INVOKABLE void setUnit(int row, const QString &unit);
    // A gap's number field lost focus: the typed text as a number in 1–999, not rounded; text
    // that is not a number stores 1. Returns the stored value.
    Q_INVOKABLE double commitDelay(int row, const QString &text);

    // The target selector's entries for a kind: {value, label} (id and name).
    Q_INVOKABLE QVariantList targets(const QString &action) const;
    // The mode selector's entries for a row. A step that toggles (every "Add toggle" step until
    // the user picks a state) shows that it toggles, as its own first entry, rather than
    // pretending to be "Set to ON"; picking a state makes it one of the two.
    Q_INVOKABLE QStringList modeChoices(int row) const;
    // A step's kind uses its mode: only hotkey steps do.
    Q_INVOKABLE bool usesMode(int row) const;

Q_SIGNALS:
    void stepsChanged();
    void optionsChanged();

private:
    struct Item {
        int uid = 0;
        ScheduleStep step;
    };
    const QList<Option> &optionsFor(const QString &action) const;
    bool valid(int row) const { return row >= 0 && row < m_items.size(); }
    void append(const ScheduleStep &step);
    void changed(int row, const QList<int> &roles);

    QList<Item> m_items;
    int m_nextUid = 1;
    QList<Option> m_hotkeys;
    QList<Option> m_combos;
    QList<Option> m_schedules;
    int m_optionsRevision = 0;
};

} // namespace kumopad
