/*
 * Sets up crash reporting and writes the report files. Install maps the shared capture block and a
 * fixed text buffer, prepares the capture, installs fault handlers that enter through
 * ExceptionFilter, and starts a reporter process. A report, from a fault or on demand through
 * WriteReport, captures the process and then writes a dump and a text report, as the options ask,
 * into files named after the executable and the capture time. The text report is first requested
 * from the reporter process, which adds symbols; when that request fails it is composed here
 * without frames. Symbol filters live in the capture block as a counted table of function
 * pointers.
 */
#include "crashreport/CrashReport.h"

#include "crashreport/FrameReport.h"
#include "crashreport/ReportComposer.h"
#include "crashreport/ReportText.h"
#include "platform/debug/Capture.h"
#include "platform/debug/CoreDump.h"
#include "platform/debug/FaultHandler.h"
#include "platform/debug/ReportFiles.h"
#include "platform/debug/ReporterProcess.h"
#include "platform/debug/SafeFormat.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ucontext.h>
#include <unistd.h>

namespace CrashReport
{

namespace
{

// The in-process text report is composed into a buffer of this size, mapped once at install, so no
// allocation happens while a report is written.
constexpr std::size_t TextCapacity = 256 * 1024;
// Stack size for the fault handlers, so they can still run when the faulting thread has used up
// its own stack.
constexpr std::size_t AlternateStackSize = 256 * 1024;

// Set only once every install step up to the reporter start has run; Uninstall clears it with an
// exchange, so only one caller tears down.
std::atomic<bool> g_Installed{false};
// Mapped at the first successful mapping and kept across Uninstall; WriteReport returns at once
// while it is null.
char* g_Text = nullptr;

// The executable's path without its extension: a final "." part of the file name only.
std::size_t StemLength(const char* path)
{
    // The file name starts after the last '/'; dots in directory names are never taken as the
    // extension.
    const std::size_t length = Platform::TextLength(path);
    std::size_t nameStart = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        if (path[i] == '/')
        {
            nameStart = i + 1;
        }
    }
    // The loop stops before the name's first character, so a leading dot is not an extension:
    // "/opt/game.bin" gives 9 ("/opt/game"), "/opt/.cfg" keeps all 9 characters.
    for (std::size_t i = length; i > nameStart + 1; --i)
    {
        if (path[i - 1] == '.')
        {
            return i - 1;
        }
    }
    return length;
}

// A static buffer so the fault path needs no allocation; the 64 extra bytes leave room for what
// BuildFileName appends after the path.
char g_DumpPath[Platform::CapturePathSize + 64];

// How long the reporter process gets to write the text report before it is composed in-process.
constexpr int ReporterTimeoutMilliseconds = 30000;

// The text report: composed with symbols by the reporter process, else here without frames.
void WriteTextFile(Platform::CaptureBlock& capture, std::uint32_t options, int skip)
{
    // The path and options go into the shared capture block so that the reporter process writes
    // the same file with the same options.
    BuildFileName(capture.reportPath, sizeof(capture.reportPath), capture.executablePath, capture.time,
                  ".btc");
    capture.reportOptions = options;
    // Success means the reporter process has written the report with symbols, so nothing more is
    // done here.
    if (Platform::RequestReport(ReporterTimeoutMilliseconds))
    {
        return;
    }
    FixedText text(g_Text, TextCapacity);
    if (capture.hasException)
    {
        WriteExceptionPart(text, capture);
    }
    // No stack printer is passed, so the thread blocks carry no frames.
    WriteThreads(text, options, skip + 1, capture, nullptr);
    WriteWholeFile(capture.reportPath, text.Data(), text.Length());
}

} // namespace

// The dump, written before the text; a failure is traced and the text is written all the same.
void WriteMiniDump(Platform::CaptureBlock& capture)
{
    // The dump uses the same naming scheme as the text report, with ".dmp" in place of ".btc".
    BuildFileName(g_DumpPath, sizeof(g_DumpPath), capture.executablePath, capture.time, ".dmp");
    const int fd = Platform::CreateReportFile(g_DumpPath);
    if (fd < 0)
    {
        TraceFailure("open", errno);
        return;
    }
    // Without a crash the calling thread is shown from here, where its stack is still live.
    ucontext_t caller;
    // After a fault the capture already holds the crashing context, so getcontext is called only
    // for an on-demand report.
    const bool haveCaller = !capture.hasException && getcontext(&caller) == 0;
    const int error = Platform::WriteCoreDump(fd, capture, haveCaller ? &caller : nullptr);
    // A write failure is traced, but the descriptor is still closed and the caller goes on to the
    // text report.
    if (error != 0)
    {
        TraceFailure("write", error);
    }
    Platform::CloseReportFile(fd);
}

void TraceFailure(const char* call, int error)
{
    Platform::WriteStandardError("CrashReport: ");
    Platform::WriteStandardError(call);
    Platform::WriteStandardError(" failed: ");
    // Gives null for an error number it does not know, hence the fallback text.
    const char* description = strerrordesc_np(error);
    Platform::WriteStandardError(description != nullptr ? description : "unknown error");
    Platform::WriteStandardError("\n");
}

// Builds "<stem>_YYYY-MM-DD_hh_mm_ss<extension>" into out. If that file exists, "_1" to "_999" are
// tried before the extension. If all of those exist, the plain name is written back.
void BuildFileName(char* out, std::size_t size, const char* executablePath, const Platform::CaptureTime& time,
                   const char* extension)
{
    FixedText name(out, size);
    name.Append(executablePath, StemLength(executablePath));
    name.AppendChar('_');
    name.AppendUnsigned(time.year, 4);
    name.AppendChar('-');
    name.AppendUnsigned(time.month, 2);
    name.AppendChar('-');
    name.AppendUnsigned(time.day, 2);
    name.AppendChar('_');
    name.AppendUnsigned(time.hour, 2);
    name.AppendChar('_');
    name.AppendUnsigned(time.minute, 2);
    name.AppendChar('_');
    name.AppendUnsigned(time.second, 2);
    // Each numbered try rewrites the buffer from this point, so the suffixes never pile up.
    const std::size_t stem = name.Length();
    name.Append(extension);
    if (!Platform::ReportFileExists(out))
    {
        return;
    }
    // Example: when "..._ss.btc" and "..._ss_1.btc" both exist, the second pass leaves
    // "..._ss_2.btc".
    for (int number = 1; number <= 999; ++number)
    {
        FixedText numbered(out + stem, size - stem);
        numbered.AppendChar('_');
        numbered.AppendUnsigned(static_cast<std::uint64_t>(number));
        numbered.Append(extension);
        if (!Platform::ReportFileExists(out))
        {
            return;
        }
    }
    FixedText plain(out + stem, size - stem);
    plain.Append(extension);
}

// Returns true only when open, write and close all succeed. A close error is traced only when the
// write went through, so one failure gives one trace.
bool WriteWholeFile(const char* path, const char* data, std::size_t length)
{
    const int fd = Platform::CreateReportFile(path);
    if (fd < 0)
    {
        TraceFailure("open", errno);
        return false;
    }
    const int error = Platform::WriteAll(fd, data, length);
    if (error != 0)
    {
        TraceFailure("write", error);
    }
    if (const int closeError = Platform::CloseReportFile(fd); closeError != 0 && error == 0)
    {
        TraceFailure("close", closeError);
        return false;
    }
    return error == 0;
}

// Steps run in order: capture block, text buffer, capture preparation, fault handlers, reporter
// process. When any of the first four fails the flag stays false and a later call starts again,
// keeping the buffer if it was mapped.
void Install(std::uint32_t options)
{
    if (g_Installed.load())
    {
        return;
    }
    Platform::CaptureBlock* capture = Platform::GetCaptureBlock();
    if (capture == nullptr)
    {
        TraceFailure("mmap", errno);
        return;
    }
    if (g_Text == nullptr)
    {
        void* memory = Platform::MapSharedMemory(TextCapacity);
        if (memory == nullptr)
        {
            TraceFailure("mmap", errno);
            return;
        }
        g_Text = static_cast<char*>(memory);
    }
    Platform::PrepareCapture(*capture, options);
    if (!Platform::InstallFaultHandlers(ExceptionFilter, AlternateStackSize))
    {
        // errno can be 0 when the handlers are not installed, so EBUSY stands in for the trace.
        TraceFailure("sigaction", errno != 0 ? errno : EBUSY);
        return;
    }
    // Forked while the program has one thread: the entry installs first.
    if (!Platform::StartReporterProcess(ComposeReportInReporter))
    {
        // A failed fork is traced, but the handlers stay installed and the install still counts as
        // done.
        TraceFailure("fork", errno);
    }
    g_Installed.store(true);
}

void Uninstall()
{
    if (!g_Installed.exchange(false))
    {
        return;
    }
    Platform::UninstallFaultHandlers();
    Platform::StopReporterProcess();
}

// A null predicate, or a capture block that cannot be mapped, is ignored. The slot is filled
// before the count is raised, so a reader that loads the count finds every counted slot set.
void AddSymbolFilter(SymbolFilter predicate)
{
    Platform::CaptureBlock* capture = Platform::GetCaptureBlock();
    if (capture == nullptr || predicate == nullptr)
    {
        return;
    }
    const int index = capture->symbolFilterCount.load();
    if (index >= Platform::MaxSymbolFilters)
    {
        Platform::WriteStandardError("CrashReport: the symbol filter table is full; a filter is dropped\n");
        return;
    }
    capture->symbolFilters[index] = reinterpret_cast<void (*)()>(predicate);
    capture->symbolFilterCount.store(index + 1);
}

int SymbolFilterCount()
{
    const Platform::CaptureBlock* capture = Platform::GetCaptureBlock();
    return capture != nullptr ? capture->symbolFilterCount.load() : 0;
}

// Gives null for an index outside the stored filters, including a negative one.
SymbolFilter GetSymbolFilter(int index)
{
    const Platform::CaptureBlock* capture = Platform::GetCaptureBlock();
    if (capture == nullptr || index < 0 || index >= capture->symbolFilterCount.load())
    {
        return nullptr;
    }
    return reinterpret_cast<SymbolFilter>(capture->symbolFilters[index]);
}

void ExceptionFilter(const Platform::FaultContext& fault)
{
    const Platform::CaptureBlock* capture = Platform::GetCaptureBlock();
    // A skip of -1 is clamped to 0 by the printer, so no frames are dropped.
    WriteReport(nullptr, capture != nullptr ? capture->options : 0, &fault, -1);
}

// The first argument is unused. A null crash means an on-demand report from the calling thread.
void WriteReport(const void*, std::uint32_t options, const Platform::FaultContext* crash, int skip)
{
    Platform::CaptureBlock* capture = Platform::GetCaptureBlock();
    if (capture == nullptr || g_Text == nullptr)
    {
        return;
    }
    // A crash report runs in the fault handler, which made this thread the reporting one already.
    const bool onDemand = crash == nullptr;
    // An on-demand report must claim reporting first; when the claim fails nothing is captured.
    if (onDemand && !Platform::BeginReporting())
    {
        return;
    }
    Platform::CaptureProcess(*capture, crash, skip);
    // Test switches in the capture block: after capture, a second fault is raised, or the handler
    // blocks forever.
    if (!onDemand && capture->testFaultOutside)
    {
        raise(SIGSEGV);
    }
    if (!onDemand && capture->testHang)
    {
        for (;;)
        {
            pause();
        }
    }
    if ((options & OptionMiniDump) != 0)
    {
        WriteMiniDump(*capture);
    }
    if ((options & OptionTextReport) != 0)
    {
        WriteTextFile(*capture, options, skip);
    }
    // The capture is released before reporting ends, so the next on-demand report starts from a
    // released block.
    Platform::ReleaseCapture(*capture);
    if (onDemand)
    {
        Platform::EndReporting();
    }
}

} // namespace CrashReport
