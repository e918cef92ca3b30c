#include "host/driveerrors.h"

#ifdef Q_OS_WIN

#include <windows.h>

namespace kumopad {

// Per thread, so the search on its worker thread does not change how the rest of the program
// reports errors.
QuietDriveErrors::QuietDriveErrors() {
    DWORD previous = 0;
    if (SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous))
        m_previous = previous;
}

QuietDriveErrors::~QuietDriveErrors() { SetThreadErrorMode(DWORD(m_previous), nullptr); }

} // namespace kumopad

#endif // Q_OS_WIN
