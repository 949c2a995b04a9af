/*
 * Runs developer jobs over puzzle XML files. ProcessFolder fills a work list by walking a folder
 * tree, and Update drains that list from its end. ProcessFile loads each file into the world's one
 * puzzle and runs refinement, solving, model assignment and the binary export, in that order.
 * Refine can change the path the later steps save to. The blocks library loaded by the constructor
 * serves the model assignment of every file.
 */
#include "tools/batch/BatchProcessor.h"

#include "engine/DisplayHead.h"
#include "engine/EngineController.h"
#include "foundation/Debug.h"
#include "foundation/PathAliases.h"
#include "foundation/Paths.h"
#include "game/world/QuarrowWorld.h"
#include "platform/os/Files.h"
#include "puzzle/EditablePuzzle.h"
#include "puzzle/PuzzleRefiner.h"
#include "puzzle/PuzzleSolver.h"

#include <cstdio>

namespace
{

// The part of a path after its last "/" (all of it without one).
std::string NamePart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsHidden(const std::string& name)
{
    // An empty name counts as not hidden.
    return !name.empty() && name[0] == '.';
}

std::string MovesTag(int moves)
{
    char tag[32];
    // For example, 12 gives "_12m_".
    std::snprintf(tag, sizeof tag, "_%dm_", moves);
    return tag;
}

} // namespace

std::string RefinedFileName(const std::string& path, int originalMoves, int highestMoves)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string oldTag = MovesTag(originalMoves);
    const std::string newTag = MovesTag(highestMoves);
    std::string name = path.substr(nameStart);
    // The search resumes after the inserted tag, so equal counts cannot loop forever on the same
    // text. For example, "lv_7m_a_7m_.xml" with 7 and 9 becomes "lv_9m_a_9m_.xml".
    for (size_t at = name.find(oldTag); at != std::string::npos; at = name.find(oldTag, at + newTag.size()))
    {
        name.replace(at, oldTag.size(), newTag);
    }
    // Only the name part is rewritten, so a folder that carries the tag keeps it.
    return path.substr(0, nameStart) + name;
}

CBatchProcessor::CBatchProcessor(CQuarrowWorld* world) : m_world(world)
{
    std::string library = "level>blockslibrary.xml";
    // Without a world or owner, the aliased string is handed to Load unresolved.
    if (Qen::CEngineController* owner = m_world != nullptr ? m_world->GetOwner() : nullptr)
    {
        library = owner->GetPathAliases().ResolvePath(library);
    }
    // A failed load is only traced; the processor is still usable.
    if (!m_library.Load(library))
    {
        BaseLib::DebugOutput("BatchProcessor: no blocks library at %s; models get their default names\n",
                             library.c_str());
    }
}

void CBatchProcessor::ProcessFolder(const std::string& folder)
{
    // The old list is dropped even when the new folder turns out to be invalid.
    m_workList.clear();
    m_startDelay = 2.0;
    std::string root = folder;
    if (Qen::CEngineController* owner = m_world != nullptr ? m_world->GetOwner() : nullptr)
    {
        root = owner->GetPathAliases().ResolvePath(folder);
    }
    // Resolving lower-cases the path; the folder on disk may have capitals.
    root = Platform::LocateFile(root);
    // An empty name would make the walk start at the file system's root.
    if (folder.empty() || root.empty() || !Platform::IsFolder(root))
    {
        BaseLib::DebugOutput("BatchProcessor: \"%s\" is no folder; nothing to process\n", folder.c_str());
        return;
    }
    // This is a stack, so the walk is depth first, and the last folder pushed is the next one
    // listed.
    std::vector<std::string> folders{root};
    std::vector<std::string> entries;
    while (!folders.empty())
    {
        const std::string current = folders.back();
        folders.pop_back();
        entries.clear();
        BaseLib::ListFiles(current + "/*.xml", entries);
        for (const std::string& entry : entries)
        {
            // A folder whose name ends in ".xml" also matches the pattern, so it is kept off the
            // work list here.
            if (!IsHidden(BaseLib::GetFileName(entry)) && !Platform::IsFolder(entry))
            {
                m_workList.push_back(entry);
            }
        }
        entries.clear();
        BaseLib::ListFiles(current + "/*.*", entries);
        for (const std::string& entry : entries)
        {
            // Hidden names include "." and "..". A linked folder could lead back up the tree.
            if (!IsHidden(BaseLib::GetFileName(entry)) && Platform::IsFolder(entry) &&
                !Platform::IsSymbolicLink(entry))
            {
                folders.push_back(entry);
            }
        }
    }
}

void CBatchProcessor::Update(double dt)
{
    // The delay keeps counting below zero, but it only gates work while screenshots are on.
    m_startDelay -= dt;
    if (m_screenshots && m_startDelay > 0.0)
    {
        return;
    }
    while (!m_workList.empty())
    {
        // The wait is set after each file, and only ClearScreenshotWait lets the next file start.
        if (m_screenshots && m_screenshotWait)
        {
            return;
        }
        // The path is copied before the pop, because a reference to the back element would dangle.
        const std::string path = m_workList.back();
        m_workList.pop_back();
        ProcessFile(path);
        if (m_screenshots)
        {
            RequestScreenshot();
            m_screenshotWait = true;
        }
    }
}

void CBatchProcessor::RequestScreenshot()
{
    Qen::CEngineController* owner = m_world != nullptr ? m_world->GetOwner() : nullptr;
    CEditablePuzzle* puzzle = m_world != nullptr ? m_world->GetPuzzle() : nullptr;
    // When this check fails, Update still sets the wait afterwards, so the next file still needs
    // ClearScreenshotWait.
    if (owner == nullptr || owner->GetHeads().empty() || owner->GetHeads()[0] == nullptr || puzzle == nullptr)
    {
        BaseLib::DebugOutput("BatchProcessor: no display head for the screenshot\n");
        return;
    }
    owner->GetHeads()[0]->RequestScreenshot(puzzle->GetFileName(), true);
}

void CBatchProcessor::ProcessFile(const std::string& path)
{
    BaseLib::DebugOutput("processing file %s... \n", path.c_str());
    CEditablePuzzle* puzzle = m_world != nullptr ? m_world->GetPuzzle() : nullptr;
    if (puzzle == nullptr)
    {
        BaseLib::DebugOutput("no level to load it into.\n");
        return;
    }
    if (!puzzle->LoadXml(path))
    {
        BaseLib::DebugOutput("failed to load.\n");
        return;
    }
    // Resource defaults are applied before any step reads or saves the puzzle.
    m_world->ApplyPuzzleResourceDefaults();

    std::string target = path;
    // Only the name part is tested, so a folder named with "_" does not trigger refinement.
    if (m_refine && NamePart(path).starts_with("_"))
    {
        target = Refine(path);
        // An empty target means the refined file could not be written, so the remaining saves are
        // skipped for this file.
        if (target.empty())
        {
            return;
        }
    }
    // A negative minimum means the file has no known solution length yet.
    if (m_calcSolveMoves && (puzzle->GetMinSolveMoves() < 0 || m_forceRecalculation))
    {
        BaseLib::DebugOutput("running solver ...\n");
        PuzzleSolver solver;
        solver.SetPuzzle(puzzle);
        solver.SetTimeout(m_solverTimeout);
        solver.Solve();
        // Saved whatever the result: solved, no solution (minimum 0) or stopped (the minimum it had).
        puzzle->SaveXml(target);
    }
    if (m_assignModels)
    {
        m_library.BuildFromPuzzle(nullptr, *puzzle);
        puzzle->SaveXml(target);
    }
    if (m_convertToBinary)
    {
        // This drops the last four characters, for example "a/b.xml" becomes "a/b.blvl". It writes
        // whatever is in memory, even when nothing was saved to XML.
        const std::string stem = target.size() >= 4 ? target.substr(0, target.size() - 4) : target;
        puzzle->SaveBinary(stem + ".blvl");
    }
}

std::string CBatchProcessor::Refine(const std::string& path)
{
    // The world was already checked for null by ProcessFile, the only caller.
    CEditablePuzzle* puzzle = m_world->GetPuzzle();
    PuzzleRefiner refiner;
    refiner.SetPuzzle(puzzle);
    // Any result other than 2 keeps the original path, so nothing is renamed or deleted.
    if (refiner.Refine() != 2)
    {
        return path;
    }
    const int original = refiner.GetOriginalMoves();
    const int highest = refiner.GetHighestMoves();
    const std::string newName = RefinedFileName(puzzle->GetFileName(), original, highest);
    BaseLib::DebugOutput("Refiner: saving file %s, improved from %d to %d moves\n", newName.c_str(), original,
                         highest);
    // The original goes only once its successor is safely written, and never when they are one file.
    if (!puzzle->SaveXml(newName))
    {
        BaseLib::DebugOutput("Refiner: %s could not be written; %s is left as it was\n", newName.c_str(),
                             path.c_str());
        return std::string();
    }
    // The name stays equal to the path when the two counts are the same or the name has no tag,
    // and then the file is kept.
    if (m_deleteOriginals && newName != path && !Platform::RemoveFile(path))
    {
        BaseLib::DebugOutput("Refiner: could not delete %s\n", path.c_str());
    }
    return newName;
}
