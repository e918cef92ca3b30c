#pragma once

#include "editors/editorcontext.h"
#include "editors/numberfield.h"
#include "storage/records.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kumopad {

// The parameters the scan settings offer to drive, in their order, and which are on by default.
const QStringList &scanParamList();
bool scanParamDefault(const QString &param);

// The range and step of one of the scan settings' number fields or sliders (holdSec, intervalMs,
// speed, ampl, blinkCount, blinkSpeed, closeStay, closeSmile, staticStay, staticSmile).
std::optional<NumberRange> scanFieldRange(const QString &field);

// The scan settings dialog: one working value per scan setting, taken from the stored settings
// when it opens; Start stores them and starts a scan. While a scan runs, motion settings changed
// here restart the running idle motion at once (nothing is stored by that). When the dialog goes
// away and no scan runs, the idle motion stops.
class ScanSettings : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ScanSettingsModel)
    // Every working value by its setting's name: mode, order, speedMode (strings), cycle,
    // autoMotion, autoBlink (booleans) and the number settings.
    Q_PROPERTY(QVariantMap values READ values NOTIFY valuesChanged)
    // {id, on} per parameter of scanParamList().
    Q_PROPERTY(QVariantList params READ params NOTIFY paramsChanged)
    // {type, label, on} per hotkey type of the deck, in order of first appearance.
    Q_PROPERTY(QVariantList types READ types NOTIFY typesChanged)
    // {id, name, on} per category, then the uncategorized entry "__uncat".
    Q_PROPERTY(QVariantList cats READ cats NOTIFY catsChanged)

public:
    explicit ScanSettings(QObject *parent = nullptr);
    ScanSettings(EditorContext context, QObject *parent = nullptr);
    // The dialog going away by any means: finish().
    ~ScanSettings() override;

    // Takes the working values from the stored settings, the deck and the categories; with a scan
    // running, the running motion follows them from now on.
    void open();

    QVariantMap values() const;
    QVariantList params() const;
    QVariantList types() const;
    QVariantList cats() const;

    // A switch, a choice or a slider: `field` as in `values`. Unknown fields and values of the
    // wrong kind change nothing.
    Q_INVOKABLE void set(const QString &field, const QVariant &value);
    // Number fields: any number is taken while typing (an empty field keeps the last value);
    // leaving the field limits the value to its range (text that is not a number gives the lower
    // bound), not rounded to the step. commitNumber returns the value the field shows.
    Q_INVOKABLE void typedNumber(const QString &field, const QString &text);
    Q_INVOKABLE double commitNumber(const QString &field, const QString &text);
    Q_INVOKABLE QVariantMap range(const QString &field) const;

    Q_INVOKABLE void setParam(const QString &param, bool on);
    // Type filter: an entry that is off turns on, any other turns off.
    Q_INVOKABLE void toggleType(const QString &type);
    // Category filter: the entry is negated.
    Q_INVOKABLE void toggleCat(const QString &id);

    // The settings the working values make, every number limited to its range and `jitter` on.
    ScanConfig config() const;
    // Stores config() and starts a scan with it (a running scan is superseded). The caller
    // closes the dialog.
    Q_INVOKABLE void start();
    // The dialog closes: without a running scan, the idle motion stops. Only the first call acts.
    Q_INVOKABLE void finish();

Q_SIGNALS:
    void valuesChanged();
    void paramsChanged();
    void typesChanged();
    void catsChanged();

private:
    struct Entry {
        QString key;
        QString label;
        bool on = true;
    };
    double *numberField(const QString &field);
    // A motion setting changed (or the dialog opened): with a scan running, the running motion
    // takes the working values.
    void followMotion(bool opening = false);

    EditorContext m_context;
    ScanConfig m_stored;
    QString m_mode, m_order, m_speedMode;
    bool m_cycle = false, m_autoMotion = true, m_autoBlink = true;
    double m_holdSec = 2.5, m_intervalMs = 400, m_speed = 1, m_ampl = 100, m_blinkCount = 3,
           m_blinkSpeed = 140, m_closeStay = 2, m_closeSmile = 1.5, m_staticStay = 1,
           m_staticSmile = 2;
    FlagMap m_params;
    QList<Entry> m_types;
    QList<Entry> m_cats;
    bool m_finished = false;
};

} // namespace kumopad
