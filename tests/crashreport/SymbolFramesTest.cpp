/*
 * Runs the crash victim in several modes and checks the thread and frame blocks of the single
 * report each run leaves. Each test parses the report with ThreadBlocks and finds blocks by their
 * header prefix, either "Crashing Thread: " or "ThreadID: <tid> ". It then compares frame
 * functions, source files and lines with the victim's own source. The thread ids the victim
 * printed (result.Threads) tie roles such as "main" or "worker" to blocks, so lookups use the
 * finished run's output. CheckCommonParts holds the checks the crash scenarios share, and reporter
 * frames are recognised by a fixed suffix on the function name.
 */
#include "tests/crashreport/ReportParse.h"
#include "tests/crashreport/VictimRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

// The line of the victim's source that carries the marker comment.
int MarkerLine()
{
    // If the source cannot be opened, getline fails at once and the function returns -1.
    std::ifstream source(QUARROW_CRASH_VICTIM_SOURCE);
    std::string line;
    // Counting starts at 1 so the result can be compared directly with the line a frame reports.
    for (int number = 1; std::getline(source, line); ++number)
    {
        if (line.find("// CRASH-MARKER") != std::string::npos)
        {
            return number;
        }
    }
    // -1 never equals a real frame line, so a missing marker fails the line check.
    return -1;
}

// Keeps the frames' order, so a failing check can print the whole chain with PrintToString.
std::vector<std::string> Functions(const ReportBlock& block)
{
    std::vector<std::string> names;
    for (const ReportFrame& frame : block.frames)
    {
        names.push_back(frame.function);
    }
    return names;
}

// A frame is internal when its function name ends with the 36-character suffix. The strict "> 36"
// means a name made of the suffix alone does not count.
bool IsInternal(const ReportFrame& frame)
{
    return frame.function.size() > 36 && frame.function.compare(frame.function.size() - 36, 36,
                                                                " <internal hidden debuging function>") == 0;
}

// Only the file name is compared, so the checks do not depend on the folder the victim was built
// in; "/a/b/CrashVictim.cpp" gives "CrashVictim.cpp".
std::string SourceName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

class SymbolFrames : public VictimTest
{
protected:
    // The checks every scenario shares: parked workers named with their source, the blocker not
    // opened, the crashing thread's own block starting inside the reporter, one search path trace.
    void CheckCommonParts(const VictimResult& result, const std::string& report)
    {
        const std::vector<ReportBlock> blocks = ThreadBlocks(report);
        // The trailing space in the prefix keeps id 12 from matching the block of id 123.
        for (const int worker : result.Threads("worker"))
        {
            const ReportBlock* block = FindBlock(blocks, "ThreadID: " + std::to_string(worker) + " ");
            // ASSERT here only leaves this helper; the calling test goes on.
            ASSERT_NE(block, nullptr) << worker;
            bool named = false;
            for (const ReportFrame& frame : block->frames)
            {
                // Once any frame matches, the flag stays true, so the worker function may sit at
                // any depth below the pausing calls.
                named = named ||
                        (frame.function == "ParkedWorker" && SourceName(frame.source) == "CrashVictim.cpp");
            }
            EXPECT_TRUE(named) << block->text;
        }
        // The blocker masks every signal; the report must name its id in exactly one "Cannot open
        // Thread" line. at(0) throws if the victim printed no blocker line.
        EXPECT_EQ(CountOf(report, "<< Cannot open Thread " + std::to_string(result.Threads("blocker").at(0))),
                  1);
        // stderr must show exactly one symbol path being set, and a line ending in the debug
        // folder name.
        EXPECT_EQ(CountOf(result.err, "Set new SymbolPath: "), 1) << result.err;
        EXPECT_NE(result.err.find("/crash_victim_debug\r\n"), std::string::npos) << result.err;
    }

    // The block of thread tid must exist, and its first frame must be internal. This means the
    // stack of the thread that wrote the report begins inside reporter code.
    void CheckOwnBlockStartsInternal(const VictimResult& result, const std::string& report, int tid)
    {
        const std::vector<ReportBlock> blocks = ThreadBlocks(report);
        const ReportBlock* own = FindBlock(blocks, "ThreadID: " + std::to_string(tid) + " ");
        ASSERT_NE(own, nullptr) << report;
        ASSERT_FALSE(own->frames.empty());
        EXPECT_TRUE(IsInternal(own->frames[0])) << own->text;
        (void)result;
    }
};

} // namespace

// In segv mode, main calls CallCrashing, which calls CrashingFunction(1), and that function writes
// through a null pointer on the marked line.
TEST_F(SymbolFrames, CrashingStackNamesTheFaultingLineAndItsCallers)
{
    const VictimResult result = Run("segv");
    EXPECT_EQ(result.exitSignal, SIGSEGV);
    const std::string report = OnlyReport(result);
    const std::vector<ReportBlock> blocks = ThreadBlocks(report);
    const ReportBlock* crashing = FindBlock(blocks, "Crashing Thread: ");
    ASSERT_NE(crashing, nullptr);
    // At least three frames are needed before indices 0 to 2 are read.
    ASSERT_GE(crashing->frames.size(), 3u) << crashing->text;
    const ReportFrame& top = crashing->frames[0];
    EXPECT_EQ(top.function, "CrashingFunction");
    EXPECT_EQ(SourceName(top.source), "CrashVictim.cpp");
    EXPECT_EQ(top.line, MarkerLine());
    // The module is the copy in the run folder, not the built program, because Run executes that
    // copy.
    EXPECT_EQ(top.module, VictimPath());
    EXPECT_EQ(crashing->frames[1].function, "CallCrashing");
    EXPECT_EQ(crashing->frames[2].function, "main");
    // Every frame block has its three parts in order and the locals braces.
    EXPECT_NE(top.text.find(VictimPath() + ":\r\n"), std::string::npos);
    // The source line "CrashVictim.cpp(N):" is followed directly by the function's signature line.
    EXPECT_NE(top.text.find("CrashVictim.cpp(" + std::to_string(MarkerLine()) + "):\r\nCrashingFunction("),
              std::string::npos)
        << top.text;
    EXPECT_NE(top.text.find(")\r\n{\r\n"), std::string::npos) << top.text;
    // The frame text must end with the closing brace of its locals; the check relies on the text
    // holding at least five characters.
    EXPECT_EQ(top.text.substr(top.text.size() - 5), "\r\n}\r\n") << top.text;

    CheckCommonParts(result, report);
    // In segv mode the crash happens on main's thread, so main's block is the one that starts
    // inside the reporter.
    CheckOwnBlockStartsInternal(result, report, result.Threads("main").at(0));
}

// In worker mode, CrashingWorker calls CallCrashing, which calls CrashingFunction. Only index 0
// and index 2 are checked.
TEST_F(SymbolFrames, WorkerCrashNamesTheWorkersFunction)
{
    const VictimResult result = Run("worker");
    EXPECT_EQ(result.exitSignal, SIGSEGV);
    const std::string report = OnlyReport(result);
    const std::vector<ReportBlock> blocks = ThreadBlocks(report);
    const ReportBlock* crashing = FindBlock(blocks, "Crashing Thread: ");
    ASSERT_NE(crashing, nullptr);
    const std::vector<std::string> names = Functions(*crashing);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "CrashingFunction");
    EXPECT_EQ(names[2], "CrashingWorker") << testing::PrintToString(names);
    CheckCommonParts(result, report);
    // The crashing thread printed itself as "crasher".
    CheckOwnBlockStartsInternal(result, report, result.Threads("crasher").at(0));
}

// Recurse keeps calling itself, each level holding 512 bytes, until the stack runs out. The report
// must list exactly 128 frames.
TEST_F(SymbolFrames, OverflowStackStopsAt128Frames)
{
    const VictimResult result = Run("overflow");
    EXPECT_EQ(result.exitSignal, SIGSEGV);
    const std::string report = OnlyReport(result);
    const std::vector<ReportBlock> blocks = ThreadBlocks(report);
    const ReportBlock* crashing = FindBlock(blocks, "Crashing Thread: ");
    ASSERT_NE(crashing, nullptr);
    // ASSERT_EQ also guards the reads of frames 0 to 2 below.
    ASSERT_EQ(crashing->frames.size(), 128u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(crashing->frames[i].function, "Recurse");
    }
    CheckCommonParts(result, report);
}

// Run sets the extra variable only in the child's environment.
TEST_F(SymbolFrames, WithoutTheReporterProcessTheReportHasNoFrames)
{
    const VictimResult result = Run("segv", "", {{"QUARROW_CRASH_TEST_KILL_REPORTER", "1"}});
    EXPECT_EQ(result.exitSignal, SIGSEGV);
    const std::string report = OnlyReport(result);
    // rfind with position 0 only matches at the start, so the report must begin with this line.
    EXPECT_EQ(report.rfind("Exception code: C0000005\r\n", 0), 0u);
    EXPECT_NE(report.find("\r\nRegisters:\r\n"), std::string::npos);
    EXPECT_EQ(CountOf(report, "Crashing Thread: "), 1);
    EXPECT_EQ(CountOf(report, "ThreadID: "), 3);
    EXPECT_EQ(report.find(std::string(66, '-')), std::string::npos) << report;
}

// ondemand writes a report without crashing and exits 0 only if the workers kept ticking
// afterwards.
TEST_F(SymbolFrames, OnDemandReportStartsInsideTheReporterAndLeavesNoProcessBehind)
{
    const VictimResult result = Run("ondemand");
    EXPECT_EQ(result.exitCode, 0) << result.out;
    const std::string report = OnlyReport(result);
    const std::vector<ReportBlock> blocks = ThreadBlocks(report);
    const ReportBlock* own =
        FindBlock(blocks, "ThreadID: " + std::to_string(result.Threads("main").at(0)) + " ");
    ASSERT_NE(own, nullptr);
    std::size_t firstOutside = 0;
    // Skips the leading internal frames. The size check stops the loop if every frame is internal.
    while (firstOutside < own->frames.size() && IsInternal(own->frames[firstOutside]))
    {
        ++firstOutside;
    }
    EXPECT_GT(firstOutside, 0u) << own->text;
    // Guards the index used on the next line.
    ASSERT_LT(firstOutside, own->frames.size());
    EXPECT_EQ(own->frames[firstOutside].function, "main") << own->text;
    CheckCommonParts(result, report);

    const std::vector<int> reporter = result.Threads("reporter");
    ASSERT_EQ(reporter.size(), 1u);
    // The pid must be positive before "/proc/<pid>" is probed.
    EXPECT_GT(reporter[0], 0);
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(reporter[0])))
        << "the reporter outlived the program";
}
