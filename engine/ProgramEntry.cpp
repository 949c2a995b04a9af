/*
 * Runs one executable from start to exit, with the crash reporter installed for the whole run. The
 * application is created, run and destroyed in between, and teardown happens in reverse order.
 */
#include "engine/ProgramEntry.h"

#include "crashreport/CrashReport.h"
#include "engine/QenApplication.h"
#include "platform/os/CommandLine.h"

namespace Qen
{

namespace
{

constexpr std::uint32_t kCrashReportOptions = 0x73F0000;

} // namespace

int ProgramEntry(Platform::InstanceHandle instance, const std::string& commandLine)
{
    Platform::SetProcessCommandLine(commandLine);
    CrashReport::Install(kCrashReportOptions);
    // Without an application nothing could start.
    int result = StartFailedStatus;
    CQenApplication* application = CreateApplication(instance);
    if (application != nullptr)
    {
        result = RunApplication(application);
    }
    // Called even when creation returned null, which the destroy function ignores.
    DestroyApplication(application);
    CrashReport::Uninstall();
    return result;
}

} // namespace Qen
