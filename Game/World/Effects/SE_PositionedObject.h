// The small interface of things that stand in the world and may carry a
// positioned looping sound: every unit and every stop-time zone. A looping
// sound asks its owner where it is, whether to fall silent and whether it
// still takes part in the game.
#pragma once

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
struct ZKBoundingBox;
}

class SEPositionedObject {
public:
    virtual ~SEPositionedObject() = default;
    virtual void SetPosition(const D3DXVECTOR3& position) { m_vPosition = position; }
    virtual D3DXVECTOR3 GetPosition() const { return m_vPosition; }
    // While true, a looping sound of the object fades out.
    virtual bool IsSoundSuppressed() const { return false; }
    // The box of the object's engine entity; null without one.
    virtual Zelkor::ZKBoundingBox* GetBoundingBox() { return nullptr; }
    // The activity value: a unit's ownership, non-zero while it takes part
    // in the frame loop.
    virtual int GetActiveState() const { return m_iActiveState; }
    virtual void SetActiveState(int state) { m_iActiveState = state; }

    int m_iActiveState = 0;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
};
