/*
 * Runs the puzzle game's world. It drains the engine's named command queue through a table of
 * handlers and, each step, advances either a running level or a running map, chosen by the game
 * context's state. It owns the level's puzzle, its scene nodes and arrow markers, the map, the
 * search workers and the developer tools. LoadLevel, ShutLevel, StartMap and ShutMap pair creation
 * with teardown and set the state that Step reads, and workers are ended before a puzzle is
 * deleted. StepLevel and StepMap each empty the input channel's queue and skip the kinds that
 * belong to the other mode.
 */
#include "game/world/QuarrowWorld.h"

#include "engine/Camera.h"
#include "engine/EngineController.h"
#include "foundation/Debug.h"
#include "foundation/Helpers.h"
#include "foundation/PathAliases.h"
#include "foundation/Paths.h"
#include "foundation/Timer.h"
#include "framework/CommandQueue.h"
#include "framework/GameEntityNode.h"
#include "framework/LightSourceNode.h"
#include "framework/ModelNode.h"
#include "framework/SceneManager.h"
#include "framework/SimulationClock.h"
#include "game/content/LevelList.h"
#include "game/content/PuzzleResourceDefaults.h"
#include "game/context/GameContext.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/map/EditableMap.h"
#include "game/puzzle/ArrowMarkerEntityNode.h"
#include "game/puzzle/PuzzleEntityNode.h"
#include "platform/os/Files.h"
#include "puzzle/EditablePuzzle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <typeinfo>
#include <utility>

// One name of the world's vocabulary: whether a pass takes every pending command of it or only one, and
// its handler.
struct CQuarrowWorld::CommandHandler
{
    // Matched against the queued command names by TakeCommand.
    const char* name;
    // False takes at most one command of this name per pass. For example, two queued "StartLevel"
    // commands are handled in two passes, with the later handlers running in between.
    bool takesAll;
    void (CQuarrowWorld::*handle)(const GameLib::TCommand& command);
};

// In the order a pass takes them.
const CQuarrowWorld::CommandHandler CQuarrowWorld::kCommandHandlers[] = {
    {"SetPause", true, &CQuarrowWorld::OnSetPause},
    {"SetEditorMode", true, &CQuarrowWorld::OnSetEditorMode},
    {"SetSimTimeFactor", true, &CQuarrowWorld::OnSetSimTimeFactor},
    {"SetUserControlEnabled", true, &CQuarrowWorld::OnSetUserControlEnabled},
    {"StartGame", false, &CQuarrowWorld::OnStartGame},
    {"ShutGame", false, &CQuarrowWorld::OnShutGame},
    {"SwitchToLevel", false, &CQuarrowWorld::OnSwitchToLevel},
    {"ShutMap", false, &CQuarrowWorld::OnShutMap},
    {"SetMap", false, &CQuarrowWorld::OnSetMap},
    {"StartMap", false, &CQuarrowWorld::OnStartMap},
    {"StartLevel", false, &CQuarrowWorld::OnStartLevel},
    {"ShutLevel", false, &CQuarrowWorld::OnShutLevel},
    {"SetSolved", false, &CQuarrowWorld::OnSetSolved},
    {"Solve", true, &CQuarrowWorld::OnSolve},
    {"StopSolver", true, &CQuarrowWorld::OnStopSolver},
    {"Refine", true, &CQuarrowWorld::OnRefine},
    {"StopRefiner", true, &CQuarrowWorld::OnStopRefiner},
    {"StartBatchProcessing", true, &CQuarrowWorld::OnStartBatchProcessing},
    {"SetStressTestMode", true, &CQuarrowWorld::OnSetStressTestMode},
};

namespace
{

// The puzzle screen's developer action: the level started afresh.
constexpr const char* kReload = "Reload";

// Only the exact text "true" counts as on; "True", "1" or an empty argument all count as off.
bool IsTrue(const std::string& argument)
{
    return argument == "true";
}

} // namespace

CQuarrowWorld::CQuarrowWorld(Qen::CEngineController* owner) : GameWorld(owner) {}

void CQuarrowWorld::SetToolCreators(BatchProcessorCreator batchProcessorCreator,
                                    StressTesterCreator stressTesterCreator)
{
    WorldDeveloperTools::SetCreators(batchProcessorCreator, stressTesterCreator);
}

CQuarrowWorld::~CQuarrowWorld()
{
    // Workers are ended before the map and the tools are deleted.
    EndWorkers();
    delete m_map;
    m_developer.DeleteTools();
}

const BaseLib::CPathAliases& CQuarrowWorld::Aliases() const
{
    // A world without an owner resolves its paths through an empty alias set that lives for the
    // whole process.
    static const BaseLib::CPathAliases none;
    return GetOwner() != nullptr ? GetOwner()->GetPathAliases() : none;
}

void CQuarrowWorld::Initialize()
{
    CWorld::Initialize();
    // Step returns early while m_context is null, which is before Initialize and after Shutdown.
    m_context = new GameContext(Aliases());
    m_levelTimer = new BaseLib::CTimer();
    // The list of graphics sets is read once here, and ApplyPuzzleResourceDefaults uses it for
    // every level loaded afterwards.
    ListGfxSets();
}

void CQuarrowWorld::Shutdown()
{
    // A worker would go on with a puzzle that is about to be deleted.
    EndWorkers();
    // A level left open by a state change ("StartGame" or "ShutGame" while it runs, or a worker's state)
    // is shut as well, so its puzzle is never left behind.
    if (m_puzzle != nullptr)
    {
        ShutLevel();
    }
    // Likewise a map, whatever the state: its figure's place goes into the record before the context goes.
    if (m_map != nullptr)
    {
        ShutMap();
    }
    // The exchange leaves both members null, so Step returns early afterwards and a second
    // Shutdown deletes nothing twice.
    delete std::exchange(m_levelTimer, nullptr);
    delete std::exchange(m_context, nullptr);
    m_developer.DeleteTools();
    CWorld::Shutdown();
}

void CQuarrowWorld::ListGfxSets()
{
    // The list is rebuilt from scratch, so a repeated call does not duplicate names.
    m_gfxSets.clear();
    std::vector<std::string> entries;
    BaseLib::ListFiles(Aliases().ResolvePath("model>*.*"), entries);
    for (const std::string& entry : entries)
    {
        const std::string name = BaseLib::GetFileName(entry);
        // Only subfolders are kept, and names starting with a dot, such as "." and "..", are
        // skipped.
        if (!name.empty() && name[0] != '.' && Platform::IsFolder(entry))
        {
            m_gfxSets.push_back(name);
        }
    }
}

GameLib::CInputChannel* CQuarrowWorld::CreateInputChannel()
{
    return new CQuarrowInputChannel();
}

void CQuarrowWorld::DestroyInputChannel(GameLib::CInputChannel* channel)
{
    delete channel;
}

CQuarrowInputChannel* CQuarrowWorld::GetGameInputChannel() const
{
    // Every channel this world makes is the game's.
    return static_cast<CQuarrowInputChannel*>(GetInputChannel());
}

void CQuarrowWorld::Step(double stepLength)
{
    if (m_context == nullptr)
    {
        return;
    }
    // States are compared as ordered integers: every value from MapRunning to SequencePending
    // counts as a map state. The map is not stepped in editor mode.
    const std::int32_t state = m_context->GetState();
    if (state == GameContext::LevelRunning && m_puzzle != nullptr)
    {
        StepLevel(stepLength);
    }
    else if (state >= GameContext::MapRunning && state <= GameContext::SequencePending && m_map != nullptr &&
             !IsEditorMode())
    {
        StepMap(stepLength);
    }
}

void CQuarrowWorld::StepMap(double stepLength)
{
    // The map is active only in SequencePending; in every other map state it is set inactive.
    m_map->SetActive(m_context->GetState() == GameContext::SequencePending);
    if (GameLib::CInputChannel* channel = GetInputChannel())
    {
        channel->OnStep();
    }
    ProcessMapCommands();
    m_map->Update(stepLength);
    std::string sequence;
    // A pending sequence takes priority. The state moves to SequencePending with the sequence's
    // name as the level name, and the progress save waits for a later step, because
    // m_mapChangeSeen is left unchanged.
    if (m_map->TakePendingSequence(sequence))
    {
        m_context->SetState(GameContext::SequencePending);
        m_context->SetLevelName(sequence);
    }
    else if (m_map->GetChangeNumber() != m_mapChangeSeen)
    {
        m_map->SaveProgress(m_context->GetProgress());
        m_mapChangeSeen = m_map->GetChangeNumber();
    }
}

void CQuarrowWorld::StepLevel(double stepLength)
{
    // The tools step before the level reads its input, so a level they load or delete is seen by
    // the rest of this step.
    m_developer.Step(stepLength);
    // A tool may have replaced or deleted the level.
    if (m_puzzle == nullptr)
    {
        return;
    }
    if (GameLib::CInputChannel* channel = GetInputChannel())
    {
        channel->OnStep();
    }
    ProcessGameCommands();
    RebuildChangedScene();
    m_levelTimer->Advance(static_cast<float>(stepLength));
    m_puzzle->Update(stepLength);
    UpdateEntities(static_cast<float>(stepLength));
    // In editor mode a solved puzzle does not change the state and the level keeps running.
    // Otherwise LevelSolved stops later steps from calling StepLevel.
    if (m_puzzle->IsSolved() && !IsEditorMode())
    {
        m_context->SetState(GameContext::LevelSolved);
        // The steps that would take a hide command stop here: a marker left standing would point at a
        // block that has already gone.
        HideArrowMarker(0);
        HideArrowMarker(1);
    }
}

void CQuarrowWorld::RebuildChangedScene()
{
    // The change number is narrowed to 32 bits but only compared for inequality, so a wrap-around
    // still counts as a change.
    const auto change = static_cast<std::int32_t>(m_puzzle->GetChangeNumber());
    if (change == m_puzzleChangeSeen)
    {
        return;
    }
    // The block nodes read their blocks in this very step: they must not outlive a deleted block.
    if (m_puzzleNode != nullptr)
    {
        m_puzzleNode->Rebuild();
    }
    // In editor mode the environment model follows the puzzle's graphics set; for example, a set
    // named forest loads "model>forest/environment.x".
    if (IsEditorMode() && m_environmentNode != nullptr)
    {
        m_environmentNode->SetModel("model>" + m_puzzle->GetGfxSetName() + "/environment.x", nullptr);
    }
    m_puzzleChangeSeen = change;
}

void CQuarrowWorld::UpdateEntities(float dt)
{
    GameLib::CSceneManager* scene = GetSceneManager();
    if (scene == nullptr)
    {
        return;
    }
    // The list keeps its room from step to step, so a step allocates nothing for it.
    m_entityNodes.clear();
    scene->GetNodesOfType(typeid(GameLib::CGameEntityNode), m_entityNodes);
    for (GameLib::CSceneGraphNode* node : m_entityNodes)
    {
        // The cast relies on GetNodesOfType having returned only nodes of the CGameEntityNode
        // type.
        static_cast<GameLib::CGameEntityNode*>(node)->Update(dt);
    }
}

void CQuarrowWorld::ProcessGameCommands()
{
    CQuarrowInputChannel* channel = GetGameInputChannel();
    if (channel == nullptr)
    {
        return;
    }
    // Every queued command is popped even while there is no puzzle, so commands arriving without a
    // level are thrown away rather than kept.
    for (; channel->HasCommands(); channel->Pop())
    {
        const GameCommand& command = channel->Front();
        if (m_puzzle == nullptr)
        {
            continue;
        }
        switch (command.kind)
        {
        case GameCommandKind::GrabBlock:
            m_puzzle->SelectBlock(command.param);
            break;
        case GameCommandKind::MoveBlock:
            m_puzzle->DragBlock(command.param, command.x, command.y);
            break;
        case GameCommandKind::ReleaseBlock:
            m_puzzle->ReleaseBlock(command.param);
            break;
        case GameCommandKind::RestartPuzzle:
            m_puzzle->Restart(false);
            break;
        case GameCommandKind::UndoMove:
            m_puzzle->Undo();
            break;
        case GameCommandKind::RedoMove:
            m_puzzle->Redo();
            break;
        case GameCommandKind::ShowDirectionArrow:
            // Marker 0 is the direction arrow and takes its direction from command.param; marker
            // 1, the pointer, always gets direction -1.
            ShowArrowMarker(0, command.x, command.y, command.param);
            break;
        case GameCommandKind::HideDirectionArrow:
            HideArrowMarker(0);
            break;
        case GameCommandKind::ShowPointer:
            ShowArrowMarker(1, command.x, command.y, -1);
            break;
        case GameCommandKind::HidePointer:
            HideArrowMarker(1);
            break;
        default:
            // The map's commands belong to a running map.
            break;
        }
    }
}

void CQuarrowWorld::ProcessCommands()
{
    GameLib::CCommandQueue* queue = GetCommandQueue();
    if (queue == nullptr)
    {
        return;
    }
    // Passes repeat until the queue is empty. Each pass takes the names in table order, then
    // Reload, then drops any name with no handler, so every pass takes at least one command from a
    // non-empty queue.
    while (!queue->IsEmpty())
    {
        for (const CommandHandler& handler : kCommandHandlers)
        {
            // Each handler gets a fresh command for its own takes.
            GameLib::TCommand command;
            while (queue->TakeCommand(handler.name, &command))
            {
                (this->*handler.handle)(command);
                if (!handler.takesAll)
                {
                    break;
                }
            }
        }
        // Several Reload commands in one pass collapse into a single ReloadLevel, which runs after
        // all the handlers of that pass.
        bool reload = false;
        while (queue->TakeCommand(kReload, nullptr))
        {
            reload = true;
        }
        if (reload)
        {
            ReloadLevel();
        }
        // Names nobody handles would keep the queue from ever emptying.
        const auto unknown = [](const std::string& name) {
            return name != kReload &&
                   std::none_of(std::begin(kCommandHandlers), std::end(kCommandHandlers),
                                [&name](const CommandHandler& h) { return name == h.name; });
        };
        for (const GameLib::TCommand& command : queue->TakeCommandsWhere(unknown))
        {
            BaseLib::DebugOutput("World: no handler for the command \"%s\" (\"%s\"); dropped\n",
                                 command.name.c_str(), command.argument.c_str());
        }
    }
}

void CQuarrowWorld::OnSetPause(const GameLib::TCommand& command)
{
    if (GameLib::CSimulationClock* clock = GetSimulationClock())
    {
        clock->SetPaused(IsTrue(command.argument));
    }
}

void CQuarrowWorld::OnSetEditorMode(const GameLib::TCommand& command)
{
    m_developer.SetEditorMode(IsTrue(command.argument));
}

void CQuarrowWorld::OnSetSimTimeFactor(const GameLib::TCommand& command)
{
    GameLib::CSimulationClock* clock = GetSimulationClock();
    if (clock == nullptr)
    {
        return;
    }
    // A negative factor or one that is not a number would stop the clock's steps for good; an infinite
    // one would never end a frame's steps.
    const double factor = std::atof(command.argument.c_str());
    if (!std::isfinite(factor) || factor < 0.0)
    {
        BaseLib::DebugOutput("World: SetSimTimeFactor \"%s\" is not a finite number of 0 or more; the time "
                             "factor stays %g\n",
                             command.argument.c_str(), clock->GetTimeFactor());
        return;
    }
    clock->SetTimeFactor(factor);
}

void CQuarrowWorld::OnSetUserControlEnabled(const GameLib::TCommand& command)
{
    if (GameLib::CInputChannel* channel = GetInputChannel())
    {
        channel->SetUserControlEnabled(IsTrue(command.argument));
    }
}

void CQuarrowWorld::OnStartGame(const GameLib::TCommand&)
{
    // This handler and the other state handlers up to OnSetSolved use m_context without a null
    // check, so they assume Initialize has run.
    m_context->SetState(GameContext::GameOpen);
    m_context->ResetLevelCounts();
}

void CQuarrowWorld::OnShutGame(const GameLib::TCommand&)
{
    m_context->SetState(GameContext::NoGame);
}

void CQuarrowWorld::OnSwitchToLevel(const GameLib::TCommand& command)
{
    // The parsed index goes to the context unchecked.
    m_context->SetLevelIndex(BaseLib::ParseDecimalInt(command.argument.c_str()));
}

void CQuarrowWorld::OnShutMap(const GameLib::TCommand&)
{
    ShutMap();
}

void CQuarrowWorld::OnSetMap(const GameLib::TCommand& command)
{
    m_context->SetMap(BaseLib::ParseDecimalInt(command.argument.c_str()));
}

void CQuarrowWorld::OnStartMap(const GameLib::TCommand&)
{
    // The index comes from an earlier SetMap; an index with no file name is traced and leaves the
    // state unchanged.
    const std::int32_t index = m_context->GetMapIndex();
    const std::string file = GetMapFileName(index);
    if (file.empty())
    {
        BaseLib::DebugOutput("World: \"StartMap\" refused: map %d has no file (\"SetMap\" first)\n", index);
        return;
    }
    StartMap(file, index);
}

void CQuarrowWorld::OnStartLevel(const GameLib::TCommand& command)
{
    // An empty argument loads the context's current level file; any other argument is used as the
    // file name.
    LoadLevel(command.argument.empty() ? m_context->GetCurrentLevelFile() : command.argument);
}

void CQuarrowWorld::OnShutLevel(const GameLib::TCommand&)
{
    ShutLevel();
}

void CQuarrowWorld::OnSetSolved(const GameLib::TCommand&)
{
    const std::int32_t state = m_context->GetState();
    // Either signal is enough to refuse: a worker state in the context, or a worker that is still
    // running.
    if (state == GameContext::SolverRunning || state == GameContext::RefinerRunning || IsSolverRunning() ||
        IsRefinerRunning())
    {
        BaseLib::DebugOutput("World: SetSolved ignored while a worker has the puzzle (state %d)\n", state);
        return;
    }
    if (m_puzzle != nullptr)
    {
        m_puzzle->SetMoveCount(10000);
        m_puzzle->SetSolved();
    }
}

void CQuarrowWorld::OnSolve(const GameLib::TCommand&)
{
    StartSolverThread();
}

void CQuarrowWorld::OnStopSolver(const GameLib::TCommand&)
{
    StopSolver();
}

void CQuarrowWorld::OnRefine(const GameLib::TCommand&)
{
    StartRefinerThread();
}

void CQuarrowWorld::OnStopRefiner(const GameLib::TCommand&)
{
    StopRefiner();
}

bool CQuarrowWorld::IsSolverRunning() const
{
    return m_workers.IsRunning(SearchWorkers::Kind::Solver);
}

bool CQuarrowWorld::IsRefinerRunning() const
{
    return m_workers.IsRunning(SearchWorkers::Kind::Refiner);
}

void CQuarrowWorld::StartSolverThread()
{
    StartWorker(SearchWorkers::Kind::Solver);
}

void CQuarrowWorld::StartRefinerThread()
{
    StartWorker(SearchWorkers::Kind::Refiner);
}

void CQuarrowWorld::StartWorker(SearchWorkers::Kind kind)
{
    if (m_puzzle != nullptr)
    {
        // Without a puzzle nothing starts. With one, the input channel is dereferenced, so it must
        // exist at this point.
        m_workers.Start(kind, *m_puzzle, *m_context, *GetInputChannel(), IsEditorMode());
    }
}

void CQuarrowWorld::StopSolver()
{
    // The puzzle pointer is passed even when it is null.
    m_workers.End(SearchWorkers::Kind::Solver, m_puzzle);
    ResumeLevelAfterWorker("StopSolver", IsRefinerRunning());
}

void CQuarrowWorld::StopRefiner()
{
    m_workers.End(SearchWorkers::Kind::Refiner, m_puzzle);
    ResumeLevelAfterWorker("StopRefiner", IsSolverRunning());
}

void CQuarrowWorld::ResumeLevelAfterWorker(const char* command, bool otherWorkerRuns)
{
    if (m_context == nullptr)
    {
        return;
    }
    // State 2 promises a puzzle the step may play; the other worker may still own it.
    if (m_puzzle == nullptr || otherWorkerRuns)
    {
        BaseLib::DebugOutput("World: %s leaves the game state at %d (%s)\n", command, m_context->GetState(),
                             m_puzzle == nullptr ? "no level" : "the other worker runs");
        return;
    }
    m_context->SetState(GameContext::LevelRunning);
}

void CQuarrowWorld::EndWorkers()
{
    // Both kinds are ended in turn. LoadLevel, ShutLevel and Shutdown all run this before the
    // puzzle can be deleted.
    m_workers.End(SearchWorkers::Kind::Solver, m_puzzle);
    m_workers.End(SearchWorkers::Kind::Refiner, m_puzzle);
}

void CQuarrowWorld::OnStartBatchProcessing(const GameLib::TCommand& command)
{
    StartBatchProcessing(command.argument);
}

void CQuarrowWorld::StartBatchProcessing(const std::string& argument)
{
    if (m_context == nullptr)
    {
        return;
    }
    // This check comes before any state or editor mode change, so a program without a batch maker
    // keeps its current level and state.
    if (!m_developer.CanProcessBatches())
    {
        BaseLib::DebugOutput("World: no batch processor in this program; \"StartBatchProcessing\" dropped\n");
        return;
    }
    // The steps run in order: state GameOpen, editor mode on, a level loaded from an empty name
    // (which sets LevelRunning), and then the processor is made. Its first Update in StepLevel
    // therefore finds a running level.
    m_context->SetState(GameContext::GameOpen);
    m_developer.SetEditorMode(true);
    // LoadLevel stops a running worker before it deletes the puzzle.
    LoadLevel("");
    m_developer.StartBatchProcessing(this, argument);
}

void CQuarrowWorld::OnSetStressTestMode(const GameLib::TCommand& command)
{
    m_developer.SetStressTestMode(this, IsTrue(command.argument));
}

void CQuarrowWorld::ReloadLevel()
{
    if (m_puzzle != nullptr)
    {
        // The file name is copied before LoadLevel deletes the puzzle it came from.
        const std::string file = m_puzzle->GetFileName();
        LoadLevel(file);
    }
}

void CQuarrowWorld::LoadLevel(const std::string& name)
{
    if (m_context == nullptr)
    {
        return;
    }
    // Workers end before the old puzzle and its scene nodes are deleted.
    EndWorkers();
    DeleteLevel();
    m_puzzle = new CEditablePuzzle();
    // A file that cannot be read leaves an empty puzzle; the menus refuse such a level before they open
    // the board.
    ReadLevelFile(*m_puzzle, name);
    LoadEnvironmentDescription(
        m_environment, Aliases().ResolvePath("environment>" + m_puzzle->GetEnvironmentName() + ".xml"));
    ApplyPuzzleResourceDefaults();
    // Without a scene manager the puzzle still loads and runs, but no nodes or markers exist, and
    // ShowArrowMarker only records the marker state.
    if (GameLib::CSceneManager* scene = GetSceneManager())
    {
        CreateEnvironmentModel();
        CreateLights();
        m_puzzleNode = CreatePuzzleEntityNode(this);
        m_puzzleNode->SetPuzzle(m_puzzle);
        scene->GetRootNode()->AddChild(m_puzzleNode);
        m_markers[0] = CreateArrowMarkerEntityNode(this, false);
        m_markers[1] = CreateArrowMarkerEntityNode(this, true);
    }
    m_context->SetState(GameContext::LevelRunning);
    if (GameLib::CInputChannel* channel = GetInputChannel())
    {
        channel->Clear();
    }
    m_levelTimer->Stop();
    m_levelTimer->Resume();
    // Recording the current change number here stops RebuildChangedScene from rebuilding the new
    // puzzle node on the first step.
    m_puzzleChangeSeen = static_cast<std::int32_t>(m_puzzle->GetChangeNumber());
}

void CQuarrowWorld::ShutLevel()
{
    if (m_puzzle == nullptr || m_context == nullptr)
    {
        BaseLib::DebugOutput("World: ShutLevel without a level; nothing to shut\n");
        return;
    }
    // Workers end before the puzzle's result is read and the puzzle is deleted.
    EndWorkers();
    if (GameLib::CInputChannel* channel = GetInputChannel())
    {
        channel->Clear();
    }
    // The timer is paused before its time is recorded, and the move limits for one, two and three
    // stars go to the context.
    m_levelTimer->Pause();
    m_context->RecordLevelResult(m_puzzle->IsSolved(), m_puzzle->GetMoveCount(), m_levelTimer->GetTime(),
                                 m_puzzle->GetStars());
    m_context->SetStarMoveLimits(m_puzzle->GetMoveLimitForStars(1), m_puzzle->GetMoveLimitForStars(2),
                                 m_puzzle->GetMoveLimitForStars(3));
    DeleteLevel();
    // The state becomes GameOpen whether or not the puzzle was solved.
    m_context->SetState(GameContext::GameOpen);
}

void CQuarrowWorld::StartMap(const std::string& file, std::int32_t index)
{
    if (m_context == nullptr)
    {
        return;
    }
    // Two starts without a shut: the held map's figure and changes are kept, as a shut keeps them.
    if (m_map != nullptr)
    {
        ShutMap();
    }
    m_map = new CEditableMap();
    // The change number is read before LoadXml and LoadProgress, so any change those calls count
    // is saved on the first StepMap.
    m_mapChangeSeen = m_map->GetChangeNumber();
    // Without the aliases the map finds no path file and the figure cannot walk its fine path.
    m_map->SetPathAliases(&Aliases());
    m_map->LoadXml(index, Aliases().ResolvePath(file));
    ProgressRecord& progress = m_context->GetProgress();
    m_map->LoadProgress(progress);
    // The last cell is reset to (-1, -1) only after the map has read the progress.
    progress.SetLastCell(-1, -1);
    if (GameLib::CInputChannel* channel = GetInputChannel())
    {
        channel->Clear();
    }
    m_context->SetState(GameContext::MapRunning);
}

void CQuarrowWorld::ShutMap()
{
    if (m_map == nullptr || m_context == nullptr)
    {
        BaseLib::DebugOutput("World: ShutMap without a map; nothing to shut\n");
        return;
    }
    ProgressRecord& progress = m_context->GetProgress();
    // The figure's position is kept only while the record's current map is the open one. After a
    // SelectMap switch it is stored as (-1, -1).
    if (progress.GetCurrentMap() != m_context->GetMapIndex())
    {
        progress.SetFigurePosition(-1.0f, -1.0f);
    }
    else
    {
        const BaseLib::CVector2 figure = m_map->GetPlayerPosition();
        progress.SetFigurePosition(figure.x, figure.y);
    }
    if (GameLib::CInputChannel* channel = GetInputChannel())
    {
        channel->Clear();
    }
    delete std::exchange(m_map, nullptr);
    // -1 marks that no map is held.
    m_mapChangeSeen = -1;
    m_context->SetState(GameContext::GameOpen);
}

namespace
{

// The cell a map command names: the coordinates truncated toward zero. False for a coordinate that is
// no number or beyond any grid, which a cast could not represent.
bool CommandCell(const GameCommand& command, int& x, int& y)
{
    constexpr float kBeyondAnyGrid = 1.0e6f;
    // Written as a negated "less than" so that NaN fails too, since any comparison with NaN is
    // false. For example, 3.7 gives cell 3 and -0.5 gives 0.
    if (!(std::abs(command.x) < kBeyondAnyGrid) || !(std::abs(command.y) < kBeyondAnyGrid))
    {
        return false;
    }
    x = static_cast<int>(command.x);
    y = static_cast<int>(command.y);
    return true;
}

} // namespace

void CQuarrowWorld::ProcessMapCommands()
{
    CQuarrowInputChannel* channel = GetGameInputChannel();
    if (channel == nullptr || m_map == nullptr || m_context == nullptr)
    {
        return;
    }
    ProgressRecord& progress = m_context->GetProgress();
    for (; channel->HasCommands(); channel->Pop())
    {
        const GameCommand& command = channel->Front();
        const auto kind = static_cast<std::int32_t>(command.kind);
        int x = 0;
        int y = 0;
        // Only kinds whose values lie from MapWalkTo to MapExit are checked for a cell, so this
        // relies on the enum's order. Other kinds keep x and y at 0.
        if (kind >= static_cast<std::int32_t>(GameCommandKind::MapWalkTo) &&
            kind <= static_cast<std::int32_t>(GameCommandKind::MapExit) &&
            (!CommandCell(command, x, y) || !m_map->IsInside(x, y)))
        {
            BaseLib::DebugOutput("World: map command %d names the cell (%g, %g) outside the map's %d x %d "
                                 "grid; dropped\n",
                                 kind, static_cast<double>(command.x), static_cast<double>(command.y),
                                 m_map->GetSize().cx, m_map->GetSize().cy);
            continue;
        }
        switch (command.kind)
        {
        case GameCommandKind::MapWalkTo:
            m_map->WalkTo(x, y);
            break;
        case GameCommandKind::MapEnterCell:
            m_map->EnterCell(x, y);
            break;
        case GameCommandKind::MapStartLevel:
            // A cell without a puzzle ignores the command.
            if (const MapCell& cell = m_map->GetCell(x, y); cell.HasPuzzle())
            {
                m_context->SetLevelIndex(cell.puzzle);
                m_context->SetState(GameContext::MapLevelChosen);
            }
            break;
        case GameCommandKind::MapExit: {
            const MapCell& cell = m_map->GetCell(x, y);
            if (!cell.IsExit())
            {
                break;
            }
            const int exitId = cell.GetExitId();
            const std::int32_t current = progress.GetCurrentMap();
            // A nonzero exit opens the next map, so map 2 opens map 3, unless the current map is
            // the last index, MapCount - 1.
            if (exitId != 0 && current >= 0 && current < ProgressRecord::MapCount - 1)
            {
                progress.GetMapProgress(current + 1).SetOpen(true);
            }
            // The first map's way back and the last map's way on lead nowhere: the map screen's leave
            // button takes them.
            const bool stays = (current == 1 && exitId == 0) || (current == 4 && exitId != 0);
            if (!stays)
            {
                m_context->SetState(GameContext::MapExitTaken);
            }
            break;
        }
        case GameCommandKind::SelectMap:
            // The param must be a map index from 0 to MapCount - 1.
            if (command.param < 0 || command.param >= ProgressRecord::MapCount)
            {
                BaseLib::DebugOutput("World: map switch to map %d, which does not exist; dropped\n",
                                     command.param);
                break;
            }
            // The figure is cleared and the old map's progress saved before the current map
            // changes, so a later ShutMap sees a different current map and stores no position.
            progress.SetFigurePosition(-1.0f, -1.0f);
            m_map->SaveProgress(progress);
            progress.SetPreviousMap(progress.GetCurrentMap());
            progress.SetCurrentMap(command.param);
            break;
        case GameCommandKind::LeaveMap:
        case GameCommandKind::CutsceneDone:
            // Both kinds return the state to MapRunning from any map state.
            m_context->SetState(GameContext::MapRunning);
            break;
        case GameCommandKind::ShowMapHighlight:
            m_map->SetHighlight(true, command.x, command.y);
            break;
        case GameCommandKind::HideMapHighlight:
            m_map->SetHighlight(false, 0.0f, 0.0f);
            break;
        case GameCommandKind::Cheat:
            m_map->Cheat();
            break;
        default:
            // The puzzle's and the arrow markers' commands belong to a running level.
            break;
        }
    }
}

void CQuarrowWorld::DeleteLevel()
{
    if (m_puzzleNode != nullptr)
    {
        // Each pointer is nulled before Release, so no member is left pointing at a released node.
        std::exchange(m_puzzleNode, nullptr)->Release(true);
    }
    if (m_environmentNode != nullptr)
    {
        std::exchange(m_environmentNode, nullptr)->Release(true);
    }
    if (m_lightsNode != nullptr)
    {
        std::exchange(m_lightsNode, nullptr)->Release(true);
    }
    // Releasing a node takes it out of its parent first, attached or not.
    for (CArrowMarkerEntityNode*& marker : m_markers)
    {
        if (marker != nullptr)
        {
            std::exchange(marker, nullptr)->Release(true);
        }
    }
    // Marker states are cleared, so GetBoardMarker reports nothing once the level is gone.
    for (BoardMarker& state : m_markerStates)
    {
        state = {};
    }
    // The puzzle is deleted last, after the nodes that read it.
    delete std::exchange(m_puzzle, nullptr);
}

void CQuarrowWorld::CreateEnvironmentModel()
{
    // This is called only from LoadLevel's scene branch, so the scene manager used below exists.
    m_environmentNode = GameLib::CModelNode::Create(GetOwner());
    const std::string file = EnvironmentModelFile(m_environment.modelName);
    // With an empty file name the node has no model, but it is still added to the scene.
    if (!file.empty())
    {
        m_environmentNode->SetModel(file, nullptr);
    }
    GetSceneManager()->GetRootNode()->AddChild(m_environmentNode);
}

void CQuarrowWorld::CreateLights()
{
    m_lightsNode = GameLib::CTransformNode::Create();
    GetSceneManager()->GetRootNode()->AddChild(m_lightsNode);
    for (const LightDescription& light : m_environment.lights)
    {
        const BaseLib::CVector3& d = light.direction;
        // A reference far enough from d that the cross product keeps its length.
        const BaseLib::CVector3 reference = std::fabs(d.Dot(BaseLib::CVector3::UnitX)) < 0.7f
                                                ? BaseLib::CVector3::UnitX
                                                : BaseLib::CVector3::UnitY;
        BaseLib::CVector3 c = d.Cross(reference);
        // c is normalised and b = c × d is perpendicular to both c and d. The frame's axes are c,
        // b and d, with d third.
        c = c / c.Length();
        const BaseLib::CVector3 b = c.Cross(d);
        GameLib::CTransformNode* frame = GameLib::CTransformNode::Create();
        frame->SetLocalTransform(BaseLib::CMatrix({c.x, c.y, c.z, 0.0f}, {b.x, b.y, b.z, 0.0f},
                                                  {d.x, d.y, d.z, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}));
        GameLib::CLightSourceNode* source = GameLib::CLightSourceNode::Create();
        Qen::CLightDescription* record = source->GetLight();
        record->type = 0;
        record->colour = light.colour;
        record->castsShadows = light.shadow;
        frame->AddChild(source);
        m_lightsNode->AddChild(frame);
    }
}

CArrowMarkerEntityNode* CQuarrowWorld::GetArrowMarker(int marker) const
{
    // Any index other than 0 or 1 returns null, so callers may pass any int.
    return marker == 0 || marker == 1 ? m_markers[marker] : nullptr;
}

BoardMarker CQuarrowWorld::GetBoardMarker(int marker) const
{
    return marker == 0 || marker == 1 ? m_markerStates[marker] : BoardMarker{};
}

void CQuarrowWorld::ShowArrowMarker(int marker, float x, float y, int direction)
{
    // An out-of-range marker, or a call with no puzzle, does nothing.
    if ((marker != 0 && marker != 1) || m_puzzle == nullptr)
    {
        return;
    }
    // Hiding first detaches an attached node, so the AddChild below never adds it twice.
    HideArrowMarker(marker);
    // The state is recorded even when no node exists to show it.
    m_markerStates[marker] = {true, x, y, direction};
    CArrowMarkerEntityNode* node = GetArrowMarker(marker);
    GameLib::CSceneManager* scene = GetSceneManager();
    if (node == nullptr || scene == nullptr)
    {
        return;
    }
    node->SetDirection(direction);
    // The board stands centred on the 6 x 6 board's place: cell (x, y) is where the puzzle node draws it.
    const float width = static_cast<float>(m_puzzle->GetWidth());
    const float height = static_cast<float>(m_puzzle->GetHeight());
    // Worked example: on an 8 x 6 puzzle, cell (3, 2) is shifted by (8 - 6) * 0.5 = 1 in x and 0
    // in y, giving position (2, -2, 0).
    node->SetPosition({x - (width - 6.0f) * 0.5f, -y + (height - 6.0f) * 0.5f, 0.0f});
    scene->GetRootNode()->AddChild(node);
}

void CQuarrowWorld::HideArrowMarker(int marker)
{
    // Other numbers change nothing, since GetArrowMarker returns null for them.
    if (marker == 0 || marker == 1)
    {
        m_markerStates[marker] = {};
    }
    CArrowMarkerEntityNode* node = GetArrowMarker(marker);
    // The node is only detached here; m_markers still holds it until DeleteLevel releases it.
    if (node != nullptr && node->GetParent() != nullptr)
    {
        node->GetParent()->RemoveChild(node);
    }
}

std::string CQuarrowWorld::GetCameraAnimationName() const
{
    if (m_puzzle == nullptr)
    {
        return {};
    }
    // For example, set stone with board b1 gives "animation>camera_stone_b1.x"; without a puzzle
    // the result is empty.
    return "animation>camera_" + m_puzzle->GetGfxSetName() + "_" + m_puzzle->GetBoardName() + ".x";
}

void CQuarrowWorld::ApplyPuzzleResourceDefaults()
{
    // The global qualifier below calls the free function of the same name, not this method.
    if (m_puzzle != nullptr)
    {
        ::ApplyPuzzleResourceDefaults(*m_puzzle, m_gfxSets, Aliases());
    }
}

void CQuarrowWorld::SetProgress(const ProgressRecord& progress)
{
    if (m_context != nullptr)
    {
        // The copy goes into the context's record; before Initialize or after Shutdown this does
        // nothing.
        m_context->GetProgress().CopyProgress(progress);
    }
}
