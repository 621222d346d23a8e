// The camera and entity input models (walking, flying, steering, inspecting):
// key presses and DirectInput mouse displacement become smoothed speeds that
// turn the input camera and the input entity once per frame.
#include "Services/Input/ZK_Input.h"

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"

#include <algorithm>

namespace Zelkor {

// The entity is kept as a plain pointer and must outlive its use here. A segment number outside
// the object's range becomes -1, which TurnEntity takes as the whole entity; an entity without an
// object has no segments, so it gets -1 whatever number is passed.
void ZKInput::SetInputEntity(ZKEntity& entity, int segnum) {
    InputEntity = &entity;
    const int segments = entity.Object ? entity.Object->GetNumSegments() : 0;
    EntitySegment = segnum >= 0 && segnum < segments ? segnum : -1;
}

// Loads the smoothing constants and key bindings of a model. The current speeds are left alone, so
// motion carries over into the new model, and key fields set earlier are overwritten.
void ZKInput::SetInputModel(int modeltype) {
    struct Constants {
        float forward[3], pitch[3], yaw[3], roll[3];
    };
    // Rows are indexed by the model number: walking, flying, steering. Each triple is
    // acceleration, maximum and deceleration, applied per call of ReadInput and not per second.
    static const Constants table[3] = {
        {{125, 900, 10}, {0.6f, 4, 10}, {1, 6, 10}, {2.7f, 30, 10}},
        {{150, 1400, 20}, {0.6f, 4, 0.2f}, {1, 6, 0.3f}, {2.7f, 30, 0.6f}},
        {{150, 1500, 60}, {0.6f, 4, 10}, {0.3f, 6, 0.5f}, {2.7f, 30, 10}},
    };
    InputModel = static_cast<ZKInputModel>(modeltype);
    // Inspecting (3) has no row: it runs with the constants and roll offset left by the model set
    // before it, or with zeros if there was none.
    if (modeltype >= 0 && modeltype <= 2) {
        const Constants& c = table[modeltype];
        ForwardAcceleration = c.forward[0];
        ForwardMaximum = c.forward[1];
        ForwardDeceleration = c.forward[2];
        PitchAcceleration = c.pitch[0];
        PitchMaximum = c.pitch[1];
        PitchDeceleration = c.pitch[2];
        YawAcceleration = c.yaw[0];
        YawMaximum = c.yaw[1];
        YawDeceleration = c.yaw[2];
        RollAcceleration = c.roll[0];
        RollMaximum = c.roll[1];
        RollDeceleration = c.roll[2];
        Spare = 0;
        RollOffset = 0;
    }
    KeyPitchUp = DIK_Q;
    KeyPitchDown = DIK_E;
    KeyForward = DIK_W;
    KeyBackward = DIK_S;
    KeyLeft = DIK_A;
    KeyRight = DIK_D;
}

// Moves a speed one step. The sign of accel gives the direction, while max and decel are
// magnitudes. With walking's 125, 900, 10, a held key takes 0 to 875 in seven calls and the eighth
// stops at 900; after release, 90 calls bring it back to 0.
void ZKInput::SmoothMove(float& value, float accel, float max, float decel) {
    if (accel > 0) {
        value = std::min(value + accel, max);
    } else if (accel < 0) {
        value = std::max(value + accel, -max);
    } else if (value > 0) {
        // The bound at zero keeps the slowdown from overshooting into the opposite direction: 5
        // with a deceleration of 10 becomes 0, not -5.
        value = std::max(value - decel, 0.0f);
    } else if (value < 0) {
        value = std::min(value + decel, 0.0f);
    }
}

// The plus key wins when both are held. With neither pressed the result is 0, which SmoothMove
// takes as the order to slow down.
float ZKInput::KeyAcceleration(std::int32_t plus, std::int32_t minus, float acceleration) const {
    if (IsKeyPressed(static_cast<std::uint8_t>(plus & 0xFF)))
        return acceleration;
    if (IsKeyPressed(static_cast<std::uint8_t>(minus & 0xFF)))
        return -acceleration;
    return 0.0f;
}

void ZKInput::SmoothFromKeys(float& speed, std::int32_t plus, std::int32_t minus,
                             float acceleration, float maximum, float deceleration) const {
    SmoothMove(speed, KeyAcceleration(plus, minus, acceleration), maximum, deceleration);
}

// Callers measure displacement from (160, 100), so without a mouse device the preset centre gives
// them zero movement.
void ZKInput::ModelMousePosition(float* x, float* y, bool recentre) const {
    *x = 160;
    *y = 100;
    ZKInputDevice* mouse = ModelMouse();
    if (!mouse)
        return;
    D3DXVECTOR3 position(160, 100, 0);
    mouse->GetMousePosition(position);
    *x = position.x;
    *y = position.y;
    // Recentring makes the next read the movement since this one, so turning stops with the mouse.
    // Without it the offset from the centre remains, and a resting mouse goes on turning the view.
    if (recentre)
        mouse->SetMousePosition(160, 100);
}

void ZKInput::ReadInput() {
    switch (InputModel) {
    case ZK_INPUT_WALKING:
        ReadWalking();
        break;
    case ZK_INPUT_FLYING:
        ReadFlying();
        break;
    case ZK_INPUT_STEER:
        ReadSteer();
        break;
    case ZK_INPUT_INSPECT:
        ReadInspect();
        break;
    // An unknown model number, which SetInputModel stores unchecked, leaves speeds, camera and
    // entity as they are.
    default:
        break;
    }
}

// A single correction of 360 is enough while a step is shorter than a full turn: 358 plus 6 gives
// 364, stored as 4.
void ZKInput::TurnCameraYaw() {
    if (!InputCamera)
        return;
    float& yaw = InputCamera->Rotation.y;
    yaw += YawSpeed;
    if (YawSpeed > 0 && yaw >= 360)
        yaw -= 360;
    else if (YawSpeed < 0 && yaw < 0)
        yaw += 360;
}

// Flying and inspecting pass over the vertical: the view turns upside down,
// which the roll offset makes up for.
void ZKInput::TurnCameraPitchOverVertical() {
    if (!InputCamera)
        return;
    // Pitch runs from 0 to 360 here, upside down between 90 and 270. From 88 a step of 4 gives 92
    // and adds 180 to the roll offset; stepping back to 88 adds 180 again, and 360 is the same
    // roll as 0.
    float& pitch = InputCamera->Rotation.x;
    if (PitchSpeed < 0) {
        if (pitch >= 90 && pitch <= 270) {
            pitch += PitchSpeed;
            if (pitch < 90)
                RollOffset += 180;
        } else if (pitch > 270) {
            pitch += PitchSpeed;
            if (pitch < 270)
                RollOffset -= 180;
        } else {
            // Below 90 the view is upright, so passing 0 downwards only wraps, 2 minus 4 becoming
            // 358, with no change of roll.
            pitch += PitchSpeed;
            if (pitch < 0)
                pitch += 360;
        }
    } else if (PitchSpeed > 0) {
        if (pitch <= 90) {
            pitch += PitchSpeed;
            if (pitch > 90)
                RollOffset += 180;
        } else if (pitch <= 270) {
            pitch += PitchSpeed;
            if (pitch > 270)
                RollOffset -= 180;
        } else {
            pitch += PitchSpeed;
            if (pitch >= 360)
                pitch -= 360;
        }
    }
}

// Segment 0 turns with the whole entity: only a later segment turns alone.
void ZKInput::TurnEntity(const D3DXVECTOR3& angles) {
    if (!InputEntity)
        return;
    if (EntitySegment < 1)
        InputEntity->Rotate(angles);
    else
        InputEntity->RotateSegment(EntitySegment, angles);
}

// Forward and strafe speeds are only computed here; the method moves neither camera nor entity
// with them.
void ZKInput::ReadWalking() {
    if (InputDevice != ZK_INPUTDEVICE_KEYBOARD) {
        float x, y;
        ModelMousePosition(&x, &y, true);
        // Mouse speeds are set directly, without smoothing: 10 units right of the centre turn 2
        // degrees, 10 units down pitch by -1.6.
        PitchSpeed = (y - 100) * -0.16f;
        YawSpeed = (x - 160) * 0.2f;
    } else {
        SmoothFromKeys(PitchSpeed, KeyPitchUp, KeyPitchDown, PitchAcceleration, PitchMaximum,
                       PitchDeceleration);
    }
    SmoothFromKeys(ForwardSpeed, KeyForward, KeyBackward, ForwardAcceleration, ForwardMaximum,
                   ForwardDeceleration);
    SmoothFromKeys(StrafeSpeed, KeyLeft, KeyRight, ForwardAcceleration, ForwardMaximum,
                   ForwardDeceleration);
    TurnCameraYaw();
    // Pitch is signed in this model and stops short of the vertical, so no roll offset is needed:
    // 88 plus 4 stays at 89.
    if (InputCamera)
        InputCamera->Rotation.x = std::clamp(InputCamera->Rotation.x + PitchSpeed, -89.0f, 89.0f);
    // The entity receives the yaw alone and so does not tilt when the camera looks up or down.
    TurnEntity(D3DXVECTOR3(0, YawSpeed, 0));
}

void ZKInput::ReadSteer() {
    if (InputDevice != ZK_INPUTDEVICE_KEYBOARD) {
        float x, y;
        ModelMousePosition(&x, &y, true);
        YawSpeed = (x - 160) * 0.2f;
        ZKInputDevice* mouse = ModelMouse();
        float accel = 0;
        // Button 1 works as a second forward key, which is why KeyAcceleration is not used here;
        // forward wins over backward.
        if ((mouse && mouse->GetMouseButton(1)) ||
            IsKeyPressed(static_cast<std::uint8_t>(KeyForward & 0xFF)))
            accel = ForwardAcceleration;
        else if (IsKeyPressed(static_cast<std::uint8_t>(KeyBackward & 0xFF)))
            accel = -ForwardAcceleration;
        SmoothMove(ForwardSpeed, accel, ForwardMaximum, ForwardDeceleration);
    } else {
        SmoothFromKeys(YawSpeed, KeyRight, KeyLeft, YawAcceleration, YawMaximum, YawDeceleration);
        SmoothFromKeys(ForwardSpeed, KeyForward, KeyBackward, ForwardAcceleration, ForwardMaximum,
                       ForwardDeceleration);
    }
    TurnCameraYaw();
    if (InputCamera)
        InputCamera->Roll = RollOffset + RollSpeed;
    TurnEntity(D3DXVECTOR3(0, YawSpeed, 0));
}

void ZKInput::ReadFlying() {
    if (InputDevice != ZK_INPUTDEVICE_KEYBOARD) {
        ZKInputDevice* mouse = ModelMouse();
        // Holding either button skips the update, so the last speeds stay and the turn goes on at
        // the same rate.
        if (!(mouse && (mouse->GetMouseButton(0) || mouse->GetMouseButton(1)))) {
            float x, y;
            ModelMousePosition(&x, &y, false);
            // For the camera RollSpeed is a bank angle, not a rate: x = 260 gives a steady bank of
            // 20 degrees and a yaw of 2 degrees per call.
            RollSpeed = (x - 160) * 0.2f;
            YawSpeed = (x - 160) * 0.02f;
            PitchSpeed = (y - 100) * 0.04f;
        }
    } else {
        SmoothFromKeys(PitchSpeed, KeyPitchUp, KeyPitchDown, PitchAcceleration, PitchMaximum,
                       PitchDeceleration);
        // Stays 0 when neither turn key is down, so SmoothMove brings the bank back to level.
        float rollAccel = 0;
        if (IsKeyPressed(static_cast<std::uint8_t>(KeyRight & 0xFF))) {
            SmoothMove(YawSpeed, YawAcceleration, YawMaximum, YawDeceleration);
            rollAccel = -RollAcceleration;
        } else if (IsKeyPressed(static_cast<std::uint8_t>(KeyLeft & 0xFF))) {
            SmoothMove(YawSpeed, -YawAcceleration, YawMaximum, YawDeceleration);
            rollAccel = RollAcceleration;
        } else {
            SmoothMove(YawSpeed, 0, YawMaximum, YawDeceleration);
        }
        SmoothMove(RollSpeed, rollAccel, RollMaximum, RollDeceleration);
    }
    SmoothFromKeys(ForwardSpeed, KeyForward, KeyBackward, ForwardAcceleration, ForwardMaximum,
                   ForwardDeceleration);
    TurnCameraYaw();
    TurnCameraPitchOverVertical();
    // This must follow the pitch turn, which may change RollOffset in the same call; set earlier,
    // the roll would lag one frame behind when the view passes the vertical.
    if (InputCamera)
        InputCamera->Roll = RollOffset + RollSpeed;
    TurnEntity(D3DXVECTOR3(PitchSpeed, YawSpeed, RollSpeed));
}

void ZKInput::ReadInspect() {
    if (InputDevice != ZK_INPUTDEVICE_KEYBOARD) {
        ZKInputDevice* mouse = ModelMouse();
        // As in flying, a held button keeps the last turning speeds.
        if (!(mouse && (mouse->GetMouseButton(0) || mouse->GetMouseButton(1)))) {
            float x, y;
            ModelMousePosition(&x, &y, false);
            YawSpeed = (x - 160) * 0.2f;
            PitchSpeed = (y - 100) * 0.2f;
        }
    } else {
        SmoothFromKeys(PitchSpeed, KeyPitchUp, KeyPitchDown, PitchAcceleration, PitchMaximum,
                       PitchDeceleration);
    }
    SmoothFromKeys(StrafeSpeed, KeyRight, KeyLeft, ForwardAcceleration, ForwardMaximum,
                   ForwardDeceleration);
    SmoothFromKeys(ForwardSpeed, KeyForward, KeyBackward, ForwardAcceleration, ForwardMaximum,
                   ForwardDeceleration);
    TurnCameraYaw();
    TurnCameraPitchOverVertical();
    // The camera does not bank in this model; its roll only makes up for passing the vertical.
    if (InputCamera)
        InputCamera->Roll = RollOffset;
    TurnEntity(D3DXVECTOR3(PitchSpeed, YawSpeed, RollSpeed));
}

} // namespace Zelkor
