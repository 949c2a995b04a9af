/*
 * Runs the 3D puzzle screen on top of CPuzzleScreen. CreateWindows loads the layout and sends the
 * playing field's mouse to three handlers. EnterIntro sets the game camera up from the current
 * save options, and Update steps that camera each frame. During "Intro" a click only speeds the
 * flight. During "Playing" a press, a move and a release are turned into viewport points by
 * ToViewport and queued on the 3D cursor. m_dragging and m_lastPoint are shared by those handlers
 * and EndDrag. BoardViewArea turns the HUD's placement into the rectangle the camera frames the
 * board in, and BoardPointOnScreen projects a board point back to pixels.
 */
#include "game/puzzle/PuzzleScreen3D.h"

#include "engine/Camera.h"
#include "framework/SceneManager.h"
#include "framework/ScreenWindows.h"
#include "game/content/FileTranslator.h"
#include "game/puzzle/3DCursor.h"
#include "game/puzzle/GameCameraNode.h"
#include "game/puzzle/LessonBoxPlacement.h"
#include "game/puzzle/PuzzleEntityNode.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"
#include "game/screen/GameWorld.h"
#include "game/screen/ScreenFader.h"
#include "platform/os/KeyState.h"
#include "puzzle/EditablePuzzle.h"
#include "sound/SoundDevice.h"
#include "sound/SoundDeviceRegistry.h"
#include "ui/Panel.h"
#include "ui/UILibSystem.h"
#include "ui/Window.h"
#include "ui/WindowManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// This untranslated name is also the one handed to SetRootPanel, even when a translated copy of
// the layout was loaded.
constexpr const char* kScreenLayout = "interface>ingamescreen3d.xml";
constexpr const char* kCameraSound = "sound>camera.wav";
// The factor handed to SetIntroSpeed when the player clicks during "Intro".
constexpr float kFastIntroSpeed = 5.0f;
// Pixels kept between the board and the edges of the window and the HUD.
constexpr float kViewAreaMargin = 6.0f;

// Returns null when the UI library has no instance, so every caller checks the result before
// capturing the mouse or reading layer 0.
UILib::CWindowManager* WindowManager()
{
    const UILib::CUILibSystem* system = UILib::CUILibSystem::GetInstance();
    return system != nullptr ? system->GetWindowManager() : nullptr;
}

} // namespace

CPuzzleScreen3D::CPuzzleScreen3D(GameUserInterface* userInterface, GameWorld* world)
    : CPuzzleScreen(userInterface, world)
{}

GameLib::CUIScreen* CPuzzleScreen3D::Create(GameUserInterface* userInterface, GameWorld* world)
{
    return new CPuzzleScreen3D(userInterface, world);
}

void CPuzzleScreen3D::CreateWindows()
{
    // An alpha of 0 makes the panel fully clear, so the scene drawn under the screen shows through
    // it.
    UILib::CPanel* root = GameLib::CreateScreenPanel(BaseLib::CColor(255, 255, 255, 0));
    if (root != nullptr)
    {
        GameLib::AddToFirstLayer(root);
        const CFileTranslator* translator =
            GetUserInterface() != nullptr ? GetUserInterface()->GetFileTranslator() : nullptr;
        // Without a user interface or a translator, the untranslated layout name is loaded as it
        // is.
        const std::string layout =
            translator != nullptr ? translator->Translate(kScreenLayout) : kScreenLayout;
        GameLib::LoadLayoutInto(layout.c_str(), root);
    }
    // The root is registered before the base builds its windows, and it is registered even when it
    // is null.
    SetRootPanel(root, kScreenLayout);
    CPuzzleScreen::CreateWindows();
    // Without a playing field no mouse handler is hooked, so the cursor never receives presses or
    // moves.
    if (UILib::CWindow* field = GetPlayingField())
    {
        field->SetOnLButtonDown(
            UILib::CMouseCallback::Bind(this, &CPuzzleScreen3D::OnPlayingFieldButtonDown));
        field->SetOnLButtonUp(UILib::CMouseCallback::Bind(this, &CPuzzleScreen3D::OnPlayingFieldButtonUp));
        field->SetOnMouseMove(UILib::CMouseCallback::Bind(this, &CPuzzleScreen3D::OnPlayingFieldMouseMove));
    }
    if (root != nullptr)
    {
        root->SetVisible(false);
    }
}

void CPuzzleScreen3D::Update()
{
    // && short-circuits, so the camera's Update runs only outside Idle, and its result says
    // whether it moved this step.
    CGameCameraNode* camera = GetUserInterface() != nullptr ? GetUserInterface()->GetCamera() : nullptr;
    const bool moved = camera != nullptr && camera->GetMode() != CGameCameraNode::Idle &&
                       camera->Update(static_cast<float>(GetUserInterface()->GetTimeStep()));
    // This is the falling edge: the camera moved in the previous frame and not in this one, so
    // placement is asked for once per stop.
    if (m_cameraMoving && !moved)
    {
        // The board has come to rest under another view: the lesson box may now lie over cells it was
        // placed to leave in sight. Moving it while the camera still turns would have it jump every frame.
        RequestDialogBoxPlacement();
    }
    m_cameraMoving = moved;
    // The base update runs after the camera step, so it sees this frame's camera.
    CPuzzleScreen::Update();
}

void CPuzzleScreen3D::OnDeactivate()
{
    GameUserInterface* ui = GetUserInterface();
    const CGameCameraNode* camera = ui != nullptr ? ui->GetCamera() : nullptr;
    SaveGameManager* saves = ui != nullptr ? ui->GetSaveGameManager() : nullptr;
    // The pitch is stored only when both the camera and the save manager exist; nothing is written
    // to disk here.
    if (camera != nullptr && saves != nullptr)
    {
        // Without a current profile this is a scratch copy of the defaults: nothing is kept.
        saves->GetCurrentOptions().cameraValue = camera->GetPitch();
    }
    // EndDrag does nothing without a held press; with one, it queues the release and gives the
    // mouse capture back.
    EndDrag();
    CPuzzleScreen::OnDeactivate();
}

void CPuzzleScreen3D::EnterIntro()
{
    // The base's intro runs first; everything below only adjusts the camera.
    CPuzzleScreen::EnterIntro();
    GameUserInterface* ui = GetUserInterface();
    GameWorld* world = GetWorld();
    const CEditablePuzzle* puzzle = world != nullptr ? world->GetPuzzle() : nullptr;
    CGameCameraNode* camera = ui != nullptr ? ui->GetCamera() : nullptr;
    if (camera == nullptr)
    {
        return;
    }
    // Without a save manager, a default-constructed options set is used, so the music flag and
    // pitch come from its defaults.
    SaveGameOptions options;
    if (SaveGameManager* saves = ui->GetSaveGameManager())
    {
        options = saves->GetCurrentOptions();
    }
    // The reset comes before the board size, animation and targets are set, so none of them is
    // overwritten by it.
    camera->ResetForIntro();
    // With no puzzle loaded, the camera is given a 0 by 0 board.
    camera->SetBoardSize(puzzle != nullptr ? puzzle->GetWidth() : 0,
                         puzzle != nullptr ? puzzle->GetHeight() : 0);
    // An empty animation name is passed when there is no world.
    camera->LoadCameraAnimation(world != nullptr ? world->GetCameraAnimationName() : std::string());
    camera->SetStepRotation(options.cameraFlag != 0);
    camera->SetTargetPitch(options.cameraValue);
    // The view area depends on whether the HUD is visible at this moment and whether the level has
    // a lesson.
    camera->SetViewArea(BoardViewArea());
    camera->SetBoardCentredInViewArea(HasLesson());
    // The mode is set last, once every setting is in place; UpdateIntro then waits for the camera
    // to reach Orbit.
    camera->SetMode(CGameCameraNode::IntroFlight);
    // The camera sound plays only when the options' music value is non-zero and a device 0 exists.
    if (options.music != 0)
    {
        SoundLib::CSoundDeviceRegistry* sound = SoundLib::CSoundDeviceRegistry::GetExistingInstance();
        if (SoundLib::CSoundDevice* device = sound != nullptr ? sound->GetDevice(0) : nullptr)
        {
            device->PlayOneShot(kCameraSound, 100, 0.0f, false);
        }
    }
}

BaseLib::CRectF CPuzzleScreen3D::BoardViewArea() const
{
    // Normalised device coordinates covering the whole picture.
    const BaseLib::CRectF whole(-1.0f, -1.0f, 1.0f, 1.0f);
    UILib::CWindowManager* windows = WindowManager();
    UILib::CWindow* layer = windows != nullptr ? windows->GetLayerRoot(0) : nullptr;
    UILib::CWindow* hud = GetRootPanel() != nullptr ? GetRootPanel()->FindChildByName("hud", true) : nullptr;
    const bool lesson = HasLesson();
    const bool hudShown = hud != nullptr && hud->IsVisible();
    if (layer == nullptr || (!hudShown && !lesson))
    {
        return whole;
    }
    const float width = static_cast<float>(layer->GetSize().cx);
    const float height = static_cast<float>(layer->GetSize().cy);
    // A zero-sized layer would divide by zero when pixels are converted to device coordinates at
    // the end.
    if (width <= 0.0f || height <= 0.0f)
    {
        return whole;
    }
    std::vector<BaseLib::CRectF> candidates;
    if (hudShown)
    {
        // The window minus the HUD is the union of the rectangles beside, above and below it.
        const BaseLib::CPoint at = hud->GetScreenPosition();
        const float left = static_cast<float>(at.x);
        const float top = static_cast<float>(at.y);
        const float right = left + static_cast<float>(hud->GetSize().cx);
        const float bottom = top + static_cast<float>(hud->GetSize().cy);
        // Example: an 800×600 window with the HUD at (600, 0), sized 200×600, gives (0,0,600,600)
        // to its left. The rectangles to its right, above and below it are empty.
        candidates = {{0.0f, 0.0f, left, height},
                      {right, 0.0f, width, height},
                      {0.0f, 0.0f, width, top},
                      {0.0f, bottom, width, height}};
    }
    else
    {
        candidates = {{0.0f, 0.0f, width, height}};
    }
    // A level with a lesson keeps the band at the window's top for the lesson box, and the camera shows
    // the board in the middle of what is left: the rectangle in which the board can be seen largest is
    // taken. Otherwise the board is seen around the picture's middle: of the rectangles that hold it the
    // one with the most room around it. A margin keeps the board off the edges.
    const float band = lesson ? static_cast<float>(CLessonBoxPlacement::kBand) : 0.0f;
    const float cx = width * 0.5f;
    const float cy = height * 0.5f;
    BaseLib::CRectF best(0.0f, 0.0f, 0.0f, 0.0f);
    float bestRoom = 0.0f;
    for (BaseLib::CRectF candidate : candidates)
    {
        // Each candidate loses 6 px per side, and its top is also pushed below the lesson band
        // when there is one. Degenerate candidates then get negative sizes and can never win.
        candidate =
            BaseLib::CRectF(candidate.left + kViewAreaMargin, std::max(candidate.top, band) + kViewAreaMargin,
                            candidate.right - kViewAreaMargin, candidate.bottom - kViewAreaMargin);
        float room = 0.0f;
        if (lesson)
        {
            // Example with a lesson: a candidate of 588×400 scores 400.
            room = std::min(candidate.right - candidate.left, candidate.bottom - candidate.top);
        }
        else if (candidate.left < cx && cx < candidate.right && candidate.top < cy && cy < candidate.bottom)
        {
            // Room is the product of the distances from the middle to the nearest side and to the
            // nearest top or bottom edge. In the 800×600 example, the left candidate (6,6,594,594)
            // scores min(394,194)·min(294,294) = 194·294 = 57036, and the right one scores 0.
            room = std::min(cx - candidate.left, candidate.right - cx) *
                   std::min(cy - candidate.top, candidate.bottom - cy);
        }
        // The comparison is strict, so among equal candidates the earliest wins, in the order
        // left, right, above, below.
        if (room > bestRoom)
        {
            bestRoom = room;
            best = candidate;
        }
    }
    // Here best is still the zero rectangle, and it is returned without conversion.
    if (bestRoom <= 0.0f)
    {
        // The HUD covers the picture's middle: no distance keeps the board clear of it.
        return best;
    }
    // Pixels to device coordinates, with y kept pointing down: the winning (6,6,594,594) in
    // 800×600 becomes about (-0.985, -0.98, 0.485, 0.98).
    return {best.left / width * 2.0f - 1.0f, best.top / height * 2.0f - 1.0f,
            best.right / width * 2.0f - 1.0f, best.bottom / height * 2.0f - 1.0f};
}

void CPuzzleScreen3D::UpdateIntro()
{
    const GameUserInterface* ui = GetUserInterface();
    const ScreenFader* fader = ui != nullptr ? ui->GetFader() : nullptr;
    const CGameCameraNode* camera = ui != nullptr ? ui->GetCamera() : nullptr;
    // A missing fader or camera counts as finished, so the intro cannot stall on either.
    const bool faded = fader == nullptr || !fader->IsFading();
    const bool orbiting = camera == nullptr || camera->GetMode() == CGameCameraNode::Orbit;
    if (faded && orbiting)
    {
        SetState("Playing");
    }
}

void CPuzzleScreen3D::LeavePlaying()
{
    // The base leaves "Playing" first, then any held press is let go.
    CPuzzleScreen::LeavePlaying();
    EndDrag();
}

BaseLib::CVector2 CPuzzleScreen3D::ToViewport(const BaseLib::CPoint& point) const
{
    // The point arrives in the playing field's client coordinates; adding the field's screen
    // position makes it a screen pixel. Without a field it is used as it is.
    BaseLib::CPoint screen = point;
    if (const UILib::CWindow* field = GetPlayingField())
    {
        const BaseLib::CPoint origin = field->GetScreenPosition();
        screen.x += origin.x;
        screen.y += origin.y;
    }
    const GameUserInterface* ui = GetUserInterface();
    // Without a user interface, the origin (0, 0) is returned.
    return ui != nullptr ? ui->PixelToViewport(static_cast<float>(screen.x), static_cast<float>(screen.y))
                         : BaseLib::CVector2(0.0f, 0.0f);
}

void CPuzzleScreen3D::OnPlayingFieldButtonDown(UILib::CWindow* window, BaseLib::CPoint& point)
{
    GameUserInterface* ui = GetUserInterface();
    if (ui == nullptr)
    {
        return;
    }
    const std::string& state = GetStateName();
    // A click in "Intro" only speeds the flight; presses in any other state are ignored.
    if (state == "Intro")
    {
        if (CGameCameraNode* camera = ui->GetCamera())
        {
            camera->SetIntroSpeed(kFastIntroSpeed);
        }
    }
    else if (state == "Playing")
    {
        if (UILib::CWindowManager* windows = WindowManager())
        {
            // Capturing keeps moves and the release arriving even when the pointer leaves the
            // field.
            windows->SetMouseCapture(window);
        }
        // The flag is set even when no cursor exists, so EndDrag still gives the capture back
        // later.
        m_dragging = true;
        m_lastPoint = ToViewport(point);
        if (C3DCursor* cursor = ui->Get3DCursor())
        {
            cursor->QueueButtonDown(m_lastPoint);
        }
    }
}

void CPuzzleScreen3D::OnPlayingFieldButtonUp(UILib::CWindow*, BaseLib::CPoint& point)
{
    // A release whose press did not begin in "Playing" is ignored, so the cursor never gets an
    // unmatched release.
    if (GetStateName() == "Playing" && m_dragging)
    {
        // The release point is stored first, so EndDrag queues the release where the button came
        // up.
        m_lastPoint = ToViewport(point);
        EndDrag();
    }
}

void CPuzzleScreen3D::OnPlayingFieldMouseMove(UILib::CWindow*, BaseLib::CPoint& point)
{
    C3DCursor* cursor = GetUserInterface() != nullptr ? GetUserInterface()->Get3DCursor() : nullptr;
    // Moves are queued whether or not a button is held, so the cursor also follows a hovering
    // pointer.
    if (GetStateName() == "Playing" && cursor != nullptr)
    {
        m_lastPoint = ToViewport(point);
        cursor->QueueMouseMove(m_lastPoint);
    }
}

void CPuzzleScreen3D::EndDrag()
{
    // This guard makes EndDrag idempotent: the button-up handler, LeavePlaying and OnDeactivate
    // can all call it for the same press.
    if (!m_dragging)
    {
        return;
    }
    // The flag is cleared before anything is queued or released, so a second call finds nothing to
    // do.
    m_dragging = false;
    if (C3DCursor* cursor = GetUserInterface() != nullptr ? GetUserInterface()->Get3DCursor() : nullptr)
    {
        cursor->QueueButtonUp(m_lastPoint);
    }
    if (UILib::CWindowManager* windows = WindowManager())
    {
        windows->ReleaseMouseCapture(GetPlayingField());
    }
}

bool CPuzzleScreen3D::IsScreenKey(std::uint32_t virtualKey) const
{
    // Only the four arrow keys count; every other key falls through to the caller.
    return virtualKey == Platform::VK_LEFT || virtualKey == Platform::VK_RIGHT ||
           virtualKey == Platform::VK_UP || virtualKey == Platform::VK_DOWN;
}

bool CPuzzleScreen3D::BoardPointOnScreen(float x, float y, BaseLib::CPoint& at) const
{
    const GameUserInterface* ui = GetUserInterface();
    CGameCameraNode* camera = ui != nullptr ? ui->GetCamera() : nullptr;
    const GameWorld* world = GetWorld();
    const UILib::CWindowManager* windows = WindowManager();
    const UILib::CWindow* layer = windows != nullptr ? windows->GetLayerRoot(0) : nullptr;
    if (camera == nullptr || world == nullptr || world->GetSceneManager() == nullptr || layer == nullptr)
    {
        return false;
    }
    GameLib::CSceneManager::NodeArray nodes;
    world->GetSceneManager()->GetNodesOfType(typeid(CPuzzleEntityNode), nodes);
    // With no puzzle node, or with several of them, there is no single board to project from.
    if (nodes.size() != 1)
    {
        return false;
    }
    // The node's cell (0, 0) has its middle at the node's origin, y pointing south along -Y.
    BaseLib::CVector4 scene;
    // x and y count cells from the board's corner, so (0.5, 0.5) is the middle of cell (0, 0) at
    // the node's origin, and (0, 0) is that cell's corner at (-0.5, 0.5).
    BaseLib::TransformVector4(scene, BaseLib::CVector4(BaseLib::CVector3(x - 0.5f, -(y - 0.5f), 0.0f), 1.0f),
                              nodes.front()->GetWorldTransform());
    BaseLib::CVector4 clip;
    BaseLib::TransformVector4(clip, scene, camera->GetCamera()->viewProjection);
    // A non-positive w puts the point at or behind the camera, where dividing by w gives no pixel.
    if (clip.w <= 0.0f)
    {
        return false;
    }
    const BaseLib::CSize size = layer->GetSize();
    // Device coordinates to layer pixels, with y flipped and truncated toward zero: on an 800×600
    // layer, (0, 0) lands at (400, 300), and y = 1 lands on row 0.
    at = BaseLib::CPoint(
        static_cast<std::int32_t>((clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(size.cx)),
        static_cast<std::int32_t>((1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(size.cy)));
    return true;
}

bool CPuzzleScreen3D::IsBlockAt(const BaseLib::CPoint& screenPoint)
{
    const UILib::CWindow* field = GetPlayingField();
    C3DCursor* cursor = GetUserInterface() != nullptr ? GetUserInterface()->Get3DCursor() : nullptr;
    if (field == nullptr || cursor == nullptr)
    {
        return false;
    }
    // The screen point is made client-relative here, and ToViewport adds the field's origin back,
    // so the cursor's ray goes through the given pixel.
    const BaseLib::CVector2 at = ToViewport(field->ScreenToClient(screenPoint));
    // Both the pick and a picked node are needed; a pick with no node counts as no block.
    return cursor->Pick(cursor->ComputePickRay(at.x, at.y)) && cursor->GetPickedNode() != nullptr;
}
