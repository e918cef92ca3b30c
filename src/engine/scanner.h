#pragma once

#include "motion/idlemotion.h"
#include "storage/records.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace kumopad {

class AppStore;
class Services;
class IdleMotion;

// Which hotkeys a scan visits under the type and category filters.
bool scanIncludes(const ScanConfig &config, const HotkeyEntry &hotkey);
// The idle motion that a scan with these settings runs alongside its hotkeys.
IdleMotionOptions scanMotionOptions(const ScanConfig &config);

// Steps through the deck: each hotkey on, held, off; optionally with idle motion.
class Scanner {
public:
    Scanner(Services &services, IdleMotion &motion);

    // Starts a scan with the current scanConfig, superseding a running one.
    void startScan();
    // false ends the scan and the motion; true only sets the flag.
    void setScanning(bool scanning);

    // Where random hold times, gaps and shuffles draw from (uniform in [0, 1)).
    void setRandomSource(std::function<double()> uniform);

private:
    enum class PassEnd { Done, Stopped, Gone };

    QCoro::Task<> runPasses(int token, ScanConfig config, QStringList visiting);
    QCoro::Task<PassEnd> sequentialPass(int token, ScanConfig config, QStringList visiting);
    QCoro::Task<PassEnd> mixedPass(int token, ScanConfig config, QStringList visiting);
    // Checks every 60 ms; false when the scanner went away meanwhile.
    QCoro::Task<bool> scanWait(double ms, int token);
    bool stopped(int token) const;
    double holdMs(const ScanConfig &config);
    double gapMs(const ScanConfig &config);
    void fire(const QString &hotkeyId);
    void mark(const QString &hotkeyId, bool on);

    AppStore &m_store;
    Services &m_services;
    IdleMotion &m_motion;
    std::function<double()> m_uniform;
    // Waits that resume after the scanner is gone find this expired and do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kumopad
