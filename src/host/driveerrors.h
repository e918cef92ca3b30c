#pragma once

#include <QtGlobal>

namespace kumopad {

// While one is alive, file probes on the current thread fail quietly instead of making Windows
// ask the user about a drive without a medium ("There is no disk in the drive"): the model
// search touches every drive letter, card readers and empty optical drives included. Elsewhere
// it does nothing.
class QuietDriveErrors {
public:
#ifdef Q_OS_WIN
    QuietDriveErrors();
    ~QuietDriveErrors();
#else
    QuietDriveErrors() = default;
#endif
    QuietDriveErrors(const QuietDriveErrors &) = delete;
    QuietDriveErrors &operator=(const QuietDriveErrors &) = delete;

private:
#ifdef Q_OS_WIN
    unsigned long m_previous = 0; // the thread's error mode before, a DWORD
#endif
};

} // namespace kumopad
