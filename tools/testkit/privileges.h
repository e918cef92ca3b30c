#pragma once

namespace kumopad::testkit {

// For a child process before it runs its program (QProcess::setChildProcessModifier), or at the
// start of a child test: no CAP_SYS_NICE now or after an exec (it leaves the bounding set, so not
// even a root user's program gets it back), and no realtime or raised-nice allowance. What an
// ordinary user's program gets. Does nothing where there is no such thing (not Linux).
void dropSchedulingPrivileges();

} // namespace kumopad::testkit
