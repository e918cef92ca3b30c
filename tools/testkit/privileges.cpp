/*
 * Takes from the calling thread the right to raise its scheduling priority: first the capability,
 * then the resource limits that would allow it without one.
 */
#include "privileges.h"

#ifdef __linux__
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace kumopad::testkit {

void dropSchedulingPrivileges() {
#ifdef __linux__
    ::prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 spreads 64 capability bits over two elements; CAP_SYS_NICE is 23, so its bit is in
    // data[0].
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) == 0) {
        const unsigned bit = 1u << CAP_SYS_NICE;
        data[0].effective &= ~bit;
        data[0].permitted &= ~bit;
        data[0].inheritable &= ~bit;
        ::syscall(SYS_capset, &header, data);
    }
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_RTPRIO, &none);
    ::setrlimit(RLIMIT_NICE, &none);
#endif
}

} // namespace kumopad::testkit
