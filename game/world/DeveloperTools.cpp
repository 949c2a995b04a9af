/*
 * Keeps the two tool makers for the whole process and one set of tool instances per object.
 * SetCreators stores the makers, and StartBatchProcessing and SetStressTestMode make a tool
 * through them on first use. Step advances whichever tools exist, and DeleteTools or the
 * destructor deletes them. An existing batch processor still counts in CanProcessBatches if its
 * maker is later set to null.
 */
#include "game/world/DeveloperTools.h"

#include "foundation/Debug.h"
#include "game/world/BatchArguments.h"

#include <utility>

// Both makers stay null until SetCreators runs, and every WorldDeveloperTools object shares them.
BatchProcessorCreator WorldDeveloperTools::s_batchProcessorCreator = nullptr;
StressTesterCreator WorldDeveloperTools::s_stressTesterCreator = nullptr;

WorldDeveloperTools::~WorldDeveloperTools()
{
    DeleteTools();
}

void WorldDeveloperTools::SetCreators(BatchProcessorCreator batchProcessorCreator,
                                      StressTesterCreator stressTesterCreator)
{
    s_batchProcessorCreator = batchProcessorCreator;
    s_stressTesterCreator = stressTesterCreator;
}

bool WorldDeveloperTools::CanProcessBatches() const
{
    return m_batchProcessor != nullptr || s_batchProcessorCreator != nullptr;
}

void WorldDeveloperTools::StartBatchProcessing(CQuarrowWorld* world, const std::string& argument)
{
    if (!CanProcessBatches())
    {
        return;
    }
    const BatchArguments values = ParseBatchArguments(argument);
    // This line is reached only when the processor exists or its maker is non-null, so the maker
    // is never called through null.
    if (m_batchProcessor == nullptr)
    {
        m_batchProcessor = s_batchProcessorCreator(world);
    }
    BatchProcessorInterface& processor = *m_batchProcessor;
    // A value the argument does not give keeps what the processor had.
    auto flag = [&values](int i, auto&& set) {
        if (values.switches[i])
        {
            set(*values.switches[i] != 0);
        }
    };
    flag(0, [&](bool on) { processor.SetCalcSolveMoves(on); });
    flag(1, [&](bool on) { processor.SetRefine(on); });
    flag(2, [&](bool on) { processor.SetDeleteOriginals(on); });
    flag(3, [&](bool on) { processor.SetForceRecalculation(on); });
    flag(4, [&](bool on) { processor.SetConvertToBinary(on); });
    flag(5, [&](bool on) { processor.SetScreenshots(on); });
    flag(6, [&](bool on) { processor.SetAssignModels(on); });
    if (values.solverTimeout)
    {
        processor.SetSolverTimeout(*values.solverTimeout);
    }
    // An argument without a folder passes an empty string.
    processor.ProcessFolder(values.folder.value_or(std::string()));
}

void WorldDeveloperTools::SetStressTestMode(CQuarrowWorld* world, bool on)
{
    if (!on)
    {
        // The pointer is cleared before the delete, so the member never dangles; when no tester
        // exists this deletes null, which does nothing.
        delete std::exchange(m_stressTester, nullptr);
        return;
    }
    // An existing tester is kept, not replaced by a new one.
    if (m_stressTester != nullptr)
    {
        return;
    }
    if (s_stressTesterCreator == nullptr)
    {
        BaseLib::DebugOutput("World: no stress tester in this program; \"SetStressTestMode\" dropped\n");
        return;
    }
    m_stressTester = s_stressTesterCreator(world);
}

void WorldDeveloperTools::Step(double dt)
{
    if (m_stressTester != nullptr)
    {
        m_stressTester->Update(dt);
    }
    if (m_batchProcessor != nullptr)
    {
        m_batchProcessor->Update(dt);
    }
}

void WorldDeveloperTools::DeleteTools()
{
    delete std::exchange(m_stressTester, nullptr);
    delete std::exchange(m_batchProcessor, nullptr);
}
