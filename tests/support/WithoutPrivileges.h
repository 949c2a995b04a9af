#pragma once
// File permissions that bind a test run as root: the body runs on a thread of its own that has dropped every
// capability, so a folder without read permission or a read-only file refuses it as it refuses any user.
// Capabilities belong to a thread, so the rest of the test program keeps its own.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace TestSupport
{

// Runs body() on a thread without capabilities and waits for it. Returns false, without running the body,
// when the capabilities could not be dropped.
template <typename Body> bool RunWithoutPrivileges(Body body)
{
    bool dropped = false;
    std::thread worker([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
        dropped = ::syscall(SYS_capset, &header, none) == 0;
        if (dropped)
        {
            body();
        }
    });
    worker.join();
    return dropped;
}

} // namespace TestSupport
