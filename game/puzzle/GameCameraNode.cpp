#include "game/puzzle/GameCameraNode.h"

#include "engine/Camera.h"
#include "framework/InputManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace
{

using BaseLib::CMatrix;
using BaseLib::CVector3;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr const char* kFlightFrame = "CameraNode";
constexpr const char* kFlightAnimation = ".default";
constexpr const char* kContext = "gui";
constexpr const char* kVerticalAction = "camera_vertical";
constexpr const char* kHorizontalAction = "camera_horizontal";

constexpr float kIntroMinPitch = 0.1f;
constexpr float kOrbitMinPitch = 0.67f;
constexpr float kMaxPitch = 1.5f;
// The pitch a saved game's value stands for when it is not a number.
constexpr float kDefaultTargetPitch = 1.1f;
constexpr float kGlideSpeed = 3.0f;     // units per second
constexpr float kPitchTurnSpeed = 2.0f; // radians per second
constexpr float kIntroFarPlane = 200.0f;
constexpr float kOrbitFarPlane = 100.0f;
// The orbit's distance per cell of the board's longer side counted with its ring of exits: at the
// default pitch the board, its ring and the exit gates stand whole in a 4:3 window of 1024 x 768 beside
// the HUD column, and in every wider window. (1.5 per cell of the shorter side, the first choice, left
// the near ring and the exits on it below the window's bottom edge at every pitch.)
constexpr float kRingCellsToDistance = 1.65f;
// The top of an exit gate above the board's floor: the highest thing on the ring.
constexpr float kGateTop = 1.26f;
// How much farther back than the board distance the fit looks before it gives up on a view area too
// small for the board.
constexpr float kFarthestFit = 4.0f;
// Yaws sampled around the board when the camera turns freely.
constexpr int kFreeYawSamples = 16;
// Rounds of aiming the board's picture at the view area's middle, how close (in the picture's coordinates,
// 2 across) is close enough, and the step that measures how the picture follows the aim, per unit of
// distance.
constexpr int kAimRounds = 8;
constexpr float kAimTolerance = 1e-4f;
constexpr float kAimProbe = 1e-3f;

} // namespace

CGameCameraNode::CGameCameraNode(Qen::CEngineController* engine, GameLib::CInputManager* input)
    : m_input(input), m_animator(engine), m_yawStep(kPi / 2.0f)
{
    // The board lies in the world as on the screen of the 2D board seen from above: x east along +X,
    // y south along -Y, Z up. That frame is right-handed; a left-handed camera would show it mirrored.
    GetCamera()->leftHanded = false;
    m_controller.AddTarget(GameLib::CAnimationController::ApplyDelegate(
                               &m_animator, &GameLib::CTransformAnimator::ApplyAnimation),
                           GameLib::CAnimationController::LengthDelegate(
                               &m_animator, &GameLib::CTransformAnimator::GetAnimationLength));
}

CGameCameraNode* CGameCameraNode::Create(Qen::CEngineController* engine, GameLib::CInputManager* input)
{
    return new CGameCameraNode(engine, input);
}

bool CGameCameraNode::IsKindOf(const std::type_info& type) const
{
    return type == typeid(CGameCameraNode) || CFocusCameraNode::IsKindOf(type);
}

void CGameCameraNode::SetTargetPitch(float pitch)
{
    m_targetPitch = std::isfinite(pitch) ? std::clamp(pitch, kOrbitMinPitch, kMaxPitch) : kDefaultTargetPitch;
}

void CGameCameraNode::LoadCameraAnimation(const std::string& fileName)
{
    // Without a level there is no file to name: no flight, and no error box for a model without a name.
    if (fileName.empty())
    {
        m_hasFlight = false;
        return;
    }
    m_animator.LoadAnimation(fileName);
    // Asked for an animation it does not declare, a model opens a message box: look it up first.
    const bool hasFrame = m_animator.AttachToFrame(kFlightFrame) != nullptr;
    const BaseLib::CResourcePtr<Qen::CModel> model = m_animator.GetModel();
    m_hasFlight = hasFrame && model && model->FindAnimation(kFlightAnimation);
}

void CGameCameraNode::ResetForIntro()
{
    Qen::CCamera* camera = GetCamera();
    camera->SetUpVector(CVector3(0.0f, 0.0f, 1.0f));
    camera->fieldOfView = kPi / 4.0f;
    camera->farDistance = kIntroFarPlane;
    SetUpAxis(CVector3(0.0f, 0.0f, 1.0f));
    SetPitchLimits(kIntroMinPitch, kMaxPitch);
    SetDistance(m_boardDistance);
    m_pendingYaw = 0.0f;
}

void CGameCameraNode::SetBoardSize(std::int32_t width, std::int32_t height)
{
    // The empty level a failed load leaves has no cells; a distance of 0 would put the camera on its
    // focus point.
    m_boardWidth = std::max(width, 1);
    m_boardHeight = std::max(height, 1);
    const std::int32_t w = m_boardWidth;
    const std::int32_t h = m_boardHeight;
    // Arithmetic shifts (integer halving toward minus infinity): the middle of every board is (2.5, -2.5).
    m_focusTarget = CVector3(static_cast<float>(w >> 1) - 0.5f - static_cast<float>((w - 6) >> 1),
                             -(static_cast<float>(h >> 1) - 0.5f - static_cast<float>((h - 6) >> 1)), 0.0f);
    m_yawStep = w == h ? kPi / 2.0f : kPi;
    m_boardDistance = static_cast<float>(std::max(w, h) + 2) * kRingCellsToDistance;
    m_orbitDistance = m_boardDistance;
}

Qen::CCamera CGameCameraNode::PosedCamera(float yaw, float pitch, const CVector3& focus, float distance) const
{
    const BaseLib::CMatrix orientation = BuildOrientation(yaw, pitch);
    const CVector3 forward(orientation.m[2][0], orientation.m[2][1], orientation.m[2][2]);
    Qen::CCamera camera = *const_cast<CGameCameraNode*>(this)->GetCamera();
    camera.forward = forward;
    camera.up = CVector3(orientation.m[1][0], orientation.m[1][1], orientation.m[1][2]);
    camera.position = focus - forward * distance;
    camera.Update();
    return camera;
}

bool CGameCameraNode::RingBounds(const Qen::CCamera& camera, BaseLib::CRectF& bounds) const
{
    const float halfWidth = static_cast<float>(m_boardWidth + 2) * 0.5f;
    const float halfHeight = static_cast<float>(m_boardHeight + 2) * 0.5f;
    bounds = BaseLib::CRectF(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest());
    for (const float z : {0.0f, kGateTop})
    {
        for (const float dx : {-halfWidth, halfWidth})
        {
            for (const float dy : {-halfHeight, halfHeight})
            {
                BaseLib::CVector4 clip;
                BaseLib::TransformVector4(clip, BaseLib::CVector4(m_focusTarget + CVector3(dx, dy, z), 1.0f),
                                          camera.viewProjection);
                if (clip.w <= 0.0f)
                {
                    return false;
                }
                const float x = clip.x / clip.w;
                const float y = -clip.y / clip.w;
                bounds = BaseLib::CRectF(std::min(bounds.left, x), std::min(bounds.top, y),
                                         std::max(bounds.right, x), std::max(bounds.bottom, y));
            }
        }
    }
    return true;
}

bool CGameCameraNode::BoardInsideViewArea(float yaw, float pitch, float distance) const
{
    BaseLib::CRectF bounds;
    return RingBounds(PosedCamera(yaw, pitch, AimPoint(yaw, pitch, distance), distance), bounds) &&
           bounds.left > m_viewArea.left && bounds.right < m_viewArea.right && bounds.top > m_viewArea.top &&
           bounds.bottom < m_viewArea.bottom;
}

CVector3 CGameCameraNode::AimPoint(float yaw, float pitch, float distance) const
{
    CVector3 aim = m_focusTarget;
    if (!m_centredInViewArea)
    {
        return aim;
    }
    // How far the middle of the ring's picture lies from the area's middle for a camera aimed at a point.
    const float areaX = 0.5f * (m_viewArea.left + m_viewArea.right);
    const float areaY = 0.5f * (m_viewArea.top + m_viewArea.bottom);
    const auto offset = [&](const CVector3& at, float& x, float& y) {
        BaseLib::CRectF bounds;
        if (!RingBounds(PosedCamera(yaw, pitch, at, distance), bounds))
        {
            return false;
        }
        x = 0.5f * (bounds.left + bounds.right) - areaX;
        y = 0.5f * (bounds.top + bounds.bottom) - areaY;
        return true;
    };
    // Newton's steps on the floor: the picture moves almost in proportion to the aim, but the ring's near
    // corners move more than its middle, so the step is measured, not taken from the middle's shift.
    const float probe = kAimProbe * std::max(distance, 1.0f);
    for (int round = 0; round < kAimRounds; ++round)
    {
        float x = 0.0f;
        float y = 0.0f;
        float xAlongX = 0.0f;
        float yAlongX = 0.0f;
        float xAlongY = 0.0f;
        float yAlongY = 0.0f;
        if (!offset(aim, x, y) || (std::fabs(x) < kAimTolerance && std::fabs(y) < kAimTolerance) ||
            !offset(aim + CVector3(probe, 0.0f, 0.0f), xAlongX, yAlongX) ||
            !offset(aim + CVector3(0.0f, probe, 0.0f), xAlongY, yAlongY))
        {
            break;
        }
        // The change of the offset per unit along world X (a) and along world Y (b).
        const float ax = (xAlongX - x) / probe;
        const float ay = (yAlongX - y) / probe;
        const float bx = (xAlongY - x) / probe;
        const float by = (yAlongY - y) / probe;
        const float determinant = ax * by - bx * ay;
        if (std::fabs(determinant) < 1e-12f)
        {
            break;
        }
        aim.x -= (x * by - bx * y) / determinant;
        aim.y -= (ax * y - x * ay) / determinant;
    }
    return aim;
}

void CGameCameraNode::AimAtBoard()
{
    SetFocusPoint(AimPoint(GetYaw(), GetPitch(), GetDistance()));
}

void CGameCameraNode::TurnAboutBoard(float yaw)
{
    RotateYaw(yaw);
    if (m_centredInViewArea)
    {
        // Turned about the aim, the board would swing out of the view area's middle.
        AimAtBoard();
    }
}

float CGameCameraNode::FitDistance(float yaw, float pitch) const
{
    // Seen about the picture's middle, the board fits no area that leaves the middle out.
    const bool holdsMiddle = m_viewArea.left < 0.0f && m_viewArea.right > 0.0f && m_viewArea.top < 0.0f &&
                             m_viewArea.bottom > 0.0f;
    const bool hasRoom = m_viewArea.left < m_viewArea.right && m_viewArea.top < m_viewArea.bottom;
    if (!(m_centredInViewArea ? hasRoom : holdsMiddle))
    {
        return m_boardDistance;
    }
    std::vector<float> yaws;
    if (m_stepRotation)
    {
        const int steps = std::max(1, static_cast<int>(std::lround(2.0f * kPi / m_yawStep)));
        for (int step = 0; step < steps; ++step)
        {
            yaws.push_back(yaw + static_cast<float>(step) * m_yawStep);
        }
    }
    else
    {
        for (int sample = 0; sample < kFreeYawSamples; ++sample)
        {
            yaws.push_back(yaw +
                           static_cast<float>(sample) * 2.0f * kPi / static_cast<float>(kFreeYawSamples));
        }
    }
    const auto fits = [&](float distance) {
        return std::all_of(yaws.begin(), yaws.end(),
                           [&](float turned) { return BoardInsideViewArea(turned, pitch, distance); });
    };
    if (fits(m_boardDistance))
    {
        return m_boardDistance;
    }
    // The board shrinks toward the picture's middle as the camera backs away: halve the interval between a
    // distance that does not fit and one that does.
    float near = m_boardDistance;
    float far = m_boardDistance * kFarthestFit;
    if (!fits(far))
    {
        return far;
    }
    for (int i = 0; i < 24; ++i)
    {
        const float middle = 0.5f * (near + far);
        (fits(middle) ? far : near) = middle;
    }
    // A hair farther back: the pose the orbit builds may round a corner the other way.
    return far * 1.002f;
}

float CGameCameraNode::FarPlaneFor(float modeValue) const
{
    const float w = static_cast<float>(std::max(m_boardWidth, 1) + 2);
    const float h = static_cast<float>(std::max(m_boardHeight, 1) + 2);
    return std::max(modeValue,
                    std::max(m_boardDistance, m_orbitDistance) + 0.5f * std::sqrt(w * w + h * h) + 2.0f);
}

void CGameCameraNode::SetMode(std::int32_t mode)
{
    m_mode = mode;
    if (mode == IntroFlight)
    {
        SetLocalTransform(CMatrix::Identity);
        m_introSpeed = 1.0f;
        m_gliding = false;
        GetCamera()->farDistance = FarPlaneFor(kIntroFarPlane);
        if (m_hasFlight)
        {
            m_controller.Play(kFlightAnimation, 0.0, false);
        }
    }
    else if (mode == Orbit)
    {
        SetPitchLimits(kOrbitMinPitch, kMaxPitch);
        AimAtBoard();
        GetCamera()->farDistance = FarPlaneFor(kOrbitFarPlane);
        m_pendingYaw = 0.0f;
    }
}

bool CGameCameraNode::IsFlightPlaying() const
{
    // The controller never finishes an animation of length 0, so an empty flight counts as none.
    return m_hasFlight && m_controller.GetLength() > 0.0f && !m_controller.IsFinished();
}

bool CGameCameraNode::Update(float dt)
{
    bool moved = false;
    if (m_mode == IntroFlight)
    {
        moved = UpdateIntro(dt);
    }
    else if (m_mode == Orbit)
    {
        moved = UpdateOrbit(dt);
    }
    if (moved)
    {
        GetCamera()->Update();
    }
    return moved;
}

bool CGameCameraNode::UpdateIntro(float dt)
{
    if (IsFlightPlaying())
    {
        m_controller.Advance(static_cast<double>(dt) * m_introSpeed);
        // The file's frame looks backwards: turn it half-way about its up direction.
        CMatrix pose = m_animator.GetTransform();
        for (int row : {0, 2})
        {
            for (int column = 0; column < 3; ++column)
            {
                pose.m[row][column] = -pose.m[row][column];
            }
        }
        SetLocalTransform(pose);
        return true;
    }

    if (!m_gliding)
    {
        // The glide keeps the yaw the flight ends on and heads for the target pitch: where it ends is
        // known from its first frame.
        m_gliding = true;
        m_orbitDistance = FitDistance(GetYaw(), m_targetPitch);
        m_glideTarget = AimPoint(GetYaw(), m_targetPitch, m_orbitDistance);
    }
    SetDistance(m_orbitDistance);
    const CVector3 focus = GetFocusPoint();
    const CVector3 target = m_glideTarget;
    const CVector3 toTarget = target - focus;
    const float remaining = toTarget.Length();
    const float step = kGlideSpeed * dt;
    bool arrived = false;
    if (remaining > step)
    {
        SetFocusPoint(focus + toTarget * (step / remaining));
    }
    else
    {
        SetFocusPoint(target);
        arrived = true;
    }

    const float diff = m_targetPitch - GetPitch();
    const float limit = kPitchTurnSpeed * dt;
    if (std::fabs(diff) <= limit)
    {
        RotatePitch(diff);
        if (arrived)
        {
            SetMode(Orbit);
        }
    }
    else
    {
        RotatePitch(std::copysign(limit, diff));
    }
    return true;
}

bool CGameCameraNode::UpdateOrbit(float dt)
{
    if (m_input == nullptr)
    {
        return false;
    }
    bool turned = false;
    const float vertical = m_input->GetActionValue(kVerticalAction, kContext) * dt;
    if (m_input->IsActionActive(kVerticalAction, kContext) && vertical != 0.0f)
    {
        RotatePitch(vertical);
        // The board seen from another height takes another distance to stay in the view area.
        m_orbitDistance = FitDistance(GetYaw() + m_pendingYaw, GetPitch());
        SetDistance(m_orbitDistance);
        AimAtBoard();
        GetCamera()->farDistance = FarPlaneFor(kOrbitFarPlane);
        turned = true;
    }
    const bool horizontalActive = m_input->IsActionActive(kHorizontalAction, kContext);
    const float horizontal = m_input->GetActionValue(kHorizontalAction, kContext);
    if (!m_stepRotation)
    {
        if (horizontalActive && horizontal * dt != 0.0f)
        {
            TurnAboutBoard(horizontal * dt);
            turned = true;
        }
        return turned;
    }
    if (m_pendingYaw == 0.0f && horizontalActive)
    {
        if (horizontal < 0.0f)
        {
            m_pendingYaw -= m_yawStep;
        }
        else if (horizontal > 0.0f)
        {
            m_pendingYaw += m_yawStep;
        }
    }
    float turn = 0.0f;
    if (m_pendingYaw > 0.0f)
    {
        turn = std::min(m_pendingYaw, m_yawSpeed * dt);
    }
    else if (m_pendingYaw < 0.0f)
    {
        turn = std::max(m_pendingYaw, -m_yawSpeed * dt);
    }
    if (turn != 0.0f)
    {
        TurnAboutBoard(turn);
        m_pendingYaw -= turn;
        turned = true;
    }
    return turned;
}
