#pragma once

#include "state/records.h"

#include <qcoro/qcorotask.h>

namespace kumopad {

class AppStore;
class IdleMotion;

// Which hotkeys a scan visits under the type and category filters.
bool scanIncludes(const ScanConfig &config, const HotkeyEntry &hotkey);

// Steps through the deck: each hotkey on, held, off; optionally with idle motion.
class Scanner {
public:
    Scanner(AppStore &store, IdleMotion &motion);

    // Starts a scan with the current scanConfig, superseding a running one.
    void startScan();
    // false ends the scan and the motion; true only sets the flag.
    void setScanning(bool scanning);

private:
    QCoro::Task<> runPasses(int token);
    AppStore &m_store;
    IdleMotion &m_motion;
};

} // namespace kumopad
