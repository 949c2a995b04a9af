#pragma once

#include "foundation/Rect.h"
#include "foundation/Vector.h"
#include "framework/AnimationController.h"
#include "game/puzzle/FocusCameraNode.h"

#include <cstdint>
#include <string>

namespace GameLib
{
class CInputManager;
}

namespace Qen
{
class CCamera;
class CEngineController;
} // namespace Qen

// The 3D view's camera. Mode 0 is idle. Mode 1 flies the level's camera path (the frame "CameraNode" of
// an animation file, turned half-way about its up direction), then glides the focus onto the board's
// middle (or onto the aim point that centres the board in the view area) at 3 units per second while the
// pitch turns onto the target pitch at 2 radians per second, and switches to mode 2 once both have
// arrived. The glide and the orbit keep the camera far enough back that the board with its ring of exit
// cells and their gates lies inside the view area (the window minus the HUD, and minus the lesson box's
// band on a level with a lesson) at every yaw step from the yaw the flight ends on, at the current pitch.
// Mode 2 orbits the board under the "gui" actions "camera_vertical" (pitch, one radian per second) and
// "camera_horizontal" (yaw: continuously, or in steps of a quarter turn on square boards and a half turn on
// others, at 4 radians per second).
//
// World space is Z-up; a board of W x H cells has its middle at (2.5, -2.5, 0) (the puzzle node centres
// every board there). The camera is right-handed (screen right = forward x up), so the board is seen as
// the 2D board shows it, not mirrored. Main thread only.
class CGameCameraNode : public CFocusCameraNode
{
public:
    enum Mode : std::int32_t
    {
        Idle = 0,
        IntroFlight = 1,
        Orbit = 2,
    };

    // engine: loads the camera flights; input: polled in orbit mode. Neither is owned; either may be null
    // (no flight, no player control).
    CGameCameraNode(Qen::CEngineController* engine, GameLib::CInputManager* input);
    static CGameCameraNode* Create(Qen::CEngineController* engine, GameLib::CInputManager* input);

    bool IsKindOf(const std::type_info& type) const override;

    // One frame of dt seconds in the current mode; true when the camera moved (its matrices are then
    // recomputed). Idle does nothing.
    bool Update(float dt);

    std::int32_t GetMode() const { return m_mode; }
    // Mode 1: identity pose, intro speed 1, far plane 200, the flight played from its start. Mode 2:
    // pitch limits 0.67 and 1.5, the focus put on the board's middle, far plane 100, no step pending.
    // The far plane is pushed out as far as the board needs to stay whole in view.
    void SetMode(std::int32_t mode);
    // Factor on the flight's playback (a click during the intro sets 5).
    void SetIntroSpeed(float speed) { m_introSpeed = speed; }
    float GetIntroSpeed() const { return m_introSpeed; }
    void SetStepRotation(bool step) { m_stepRotation = step; }
    bool GetStepRotation() const { return m_stepRotation; }
    // Held within the orbit's pitch limits [0.67, 1.5]; a value that is not finite gives 1.1 (the value
    // comes from the player's saved game).
    void SetTargetPitch(float pitch);
    float GetTargetPitch() const { return m_targetPitch; }

    // The flight file ("animation>..."); its frame "CameraNode" is the animated camera. A file that does
    // not load, lacks the frame or has an empty animation leaves no flight: mode 1 then glides at once.
    void LoadCameraAnimation(const std::string& fileName);
    // Up (0, 0, 1) for camera and orbit, vertical field of view pi/4, far plane 200, pitch limits 0.1
    // and 1.5, distance = board distance, no step pending.
    void ResetForIntro();
    // Cells; a side of 0 counts as 1. Sets the focus target (the board's middle), the yaw step (a
    // quarter turn when square, else a half) and the board distance (1.65 per cell of the longer side with
    // its ring of exits).
    void SetBoardSize(std::int32_t width, std::int32_t height);
    // The part of the picture the board may take, in normalised device coordinates (x from -1 at the
    // left edge to 1 at the right, y from -1 at the top to 1 at the bottom). The whole picture by default.
    // An area that does not hold the picture's middle (where the board's middle is seen) leaves the board
    // distance as SetBoardSize sets it.
    void SetViewArea(const BaseLib::CRectF& area) { m_viewArea = area; }
    const BaseLib::CRectF& GetViewArea() const { return m_viewArea; }
    // On: the board is seen in the middle of the view area, wherever that lies in the picture: the camera
    // aims past the board's middle (AimPoint) and turns about the board's middle. Off (the default): the
    // board's middle is seen in the picture's middle.
    void SetBoardCentredInViewArea(bool centred) { m_centredInViewArea = centred; }
    bool IsBoardCentredInViewArea() const { return m_centredInViewArea; }
    // The orbit distance the glide and the orbit use: the board distance, or farther back where the board
    // at that pitch and any of the yaw steps from that yaw would leave the view area.
    float FitDistance(float yaw, float pitch) const;
    // The focus point for a camera at that yaw, pitch and distance: the board's middle, or, with the board
    // centred in the view area, the point on the board's floor that puts the middle of the ring's picture
    // (its corners at the floor and at the gates' top) in the middle of the view area.
    BaseLib::CVector3 AimPoint(float yaw, float pitch, float distance) const;

    const BaseLib::CVector3& GetFocusTarget() const { return m_focusTarget; }
    float GetBoardDistance() const { return m_boardDistance; }
    float GetYawStep() const { return m_yawStep; }
    float GetPendingYaw() const { return m_pendingYaw; }
    float GetYawSpeed() const { return m_yawSpeed; }
    // Whether a flight is loaded and still playing.
    bool IsFlightPlaying() const;

protected:
    ~CGameCameraNode() override = default;

private:
    bool UpdateIntro(float dt);
    bool UpdateOrbit(float dt);
    // The far plane for a mode's own value: at least the orbit distance plus half the diagonal of the
    // board with its ring of exit cells, plus 2.
    float FarPlaneFor(float modeValue) const;
    // A copy of the camera looking at focus from that yaw, pitch and distance, its matrices computed.
    Qen::CCamera PosedCamera(float yaw, float pitch, const BaseLib::CVector3& focus, float distance) const;
    // The bounds of the board's ring (its corners at the floor and at the gates' top) in the camera's
    // picture, in the view area's coordinates; false when a corner lies behind the camera.
    bool RingBounds(const Qen::CCamera& camera, BaseLib::CRectF& bounds) const;
    // Whether every corner of the board's ring, at the floor and at the gates' top, lies inside the view
    // area for the camera at that distance.
    bool BoardInsideViewArea(float yaw, float pitch, float distance) const;
    // The focus point the orbit keeps at the current yaw, pitch and distance (AimPoint).
    void AimAtBoard();
    // The camera turned by the yaw about the board's middle (about the focus point, aimed again).
    void TurnAboutBoard(float yaw);

    GameLib::CInputManager* m_input;
    std::int32_t m_mode = Idle;
    bool m_stepRotation = true;
    float m_introSpeed = 1.0f;
    float m_targetPitch = 1.0f;
    GameLib::CTransformAnimator m_animator;
    GameLib::CAnimationController m_controller;
    bool m_hasFlight = false;
    float m_yawStep;
    float m_pendingYaw = 0.0f;
    float m_yawSpeed = 4.0f;
    std::int32_t m_boardWidth = 0;
    std::int32_t m_boardHeight = 0;
    float m_boardDistance = 9.0f;
    BaseLib::CVector3 m_focusTarget{0.0f, 0.0f, 0.0f};
    BaseLib::CRectF m_viewArea{-1.0f, -1.0f, 1.0f, 1.0f};
    bool m_centredInViewArea = false;
    // The distance the orbit keeps, fitted when the glide begins and whenever the pitch turns.
    float m_orbitDistance = 9.0f;
    // The glide after the flight has begun, and the focus point it ends on.
    bool m_gliding = false;
    BaseLib::CVector3 m_glideTarget{0.0f, 0.0f, 0.0f};
};
