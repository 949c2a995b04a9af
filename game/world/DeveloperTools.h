#pragma once

#include <string>

class CQuarrowWorld;

// What the world calls on its two developer tools. The tools themselves live in the developer-tools
// library above the game; they reach the world through the creators handed to
// CQuarrowWorld::SetToolCreators, so the game never includes them.

// Works a folder tree of puzzle files: solves, refines, assigns models, converts and takes screenshots.
class BatchProcessorInterface
{
public:
    virtual ~BatchProcessorInterface() = default;

    virtual void SetCalcSolveMoves(bool on) = 0;
    virtual void SetRefine(bool on) = 0;
    virtual void SetDeleteOriginals(bool on) = 0;
    virtual void SetForceRecalculation(bool on) = 0;
    virtual void SetConvertToBinary(bool on) = 0;
    virtual void SetScreenshots(bool on) = 0;
    virtual void SetAssignModels(bool on) = 0;
    virtual void SetSolverTimeout(double seconds) = 0;
    // Replaces the work list with the puzzle files under the folder.
    virtual void ProcessFolder(const std::string& folder) = 0;
    // One world step of dt seconds.
    virtual void Update(double dt) = 0;
    // The screenshot asked for after the last file was taken; the next file may go.
    virtual void ClearScreenshotWait() = 0;
};

// Plays the current level by itself through the game input channel.
class StressTesterInterface
{
public:
    virtual ~StressTesterInterface() = default;

    // One world step of dt seconds.
    virtual void Update(double dt) = 0;
};

using BatchProcessorCreator = BatchProcessorInterface* (*)(CQuarrowWorld* world);
using StressTesterCreator = StressTesterInterface* (*)(CQuarrowWorld* world);

// The world's developer side: the editor mode (on while an editor or batch processing has the level) and
// the two developer tools, each made for the world on first use through the makers that the tools'
// library hands over with SetCreators (kept for the process). Without a maker the tool is not made and
// the request is traced.
class WorldDeveloperTools
{
public:
    WorldDeveloperTools() = default;
    // Deletes both tools.
    ~WorldDeveloperTools();
    WorldDeveloperTools(const WorldDeveloperTools&) = delete;
    WorldDeveloperTools& operator=(const WorldDeveloperTools&) = delete;

    static void SetCreators(BatchProcessorCreator batchProcessorCreator,
                            StressTesterCreator stressTesterCreator);

    bool IsEditorMode() const { return m_editorMode; }
    void SetEditorMode(bool editorMode) { m_editorMode = editorMode; }

    // Whether batch processing can run: the batch processor exists or its maker is known.
    bool CanProcessBatches() const;
    // The batch processor, made for the world on first use, gets each value the command's argument gives
    // (seven switches, the solver's time limit; the others keep the processor's) and then the folder.
    // Nothing when batch processing cannot run.
    void StartBatchProcessing(CQuarrowWorld* world, const std::string& argument);
    // On: the stress tester, made for the world unless one exists (traced without a maker). Off: deleted.
    void SetStressTestMode(CQuarrowWorld* world, bool on);
    // One world step of dt seconds of each tool that exists: the stress tester's, then the batch
    // processor's. Either may replace or end the level.
    void Step(double dt);
    // Both tools deleted, the stress tester first; the editor mode stays.
    void DeleteTools();

    // Null while none exists.
    BatchProcessorInterface* GetBatchProcessor() const { return m_batchProcessor; }
    StressTesterInterface* GetStressTester() const { return m_stressTester; }

private:
    bool m_editorMode = false;
    BatchProcessorInterface* m_batchProcessor = nullptr;
    StressTesterInterface* m_stressTester = nullptr;
    static BatchProcessorCreator s_batchProcessorCreator;
    static StressTesterCreator s_stressTesterCreator;
};
