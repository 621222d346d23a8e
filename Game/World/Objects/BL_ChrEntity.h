// Stand-in: the body of one unit, until the world presentation brings the real
// one: its placement, movement values, selection byte and colours, and an
// animation clock (a slot played, looping or once, over a fixed length).
#pragma once

#include <string>

#include "D3DX/Math/D3DX9Math.h"

class TXMLNode;

class BLChrEntity {
public:
    virtual ~BLChrEntity() = default;
    // Reads the element's Name, CharacterName, Position, Rotation, Scale,
    // Movable, CurrentAnimSpeed, RotationSpeed, Velocity and VelocityNet.
    virtual void Load(TXMLNode* element);
    virtual void CopyFrom(const BLChrEntity& other) { *this = other; }
    virtual void SetPosition(const D3DXVECTOR3& position) { m_vPosition = position; }
    virtual void Move(const D3DXVECTOR3& offset) { m_vPosition += offset; }
    virtual void SetRotation(const D3DXVECTOR3& angles) { m_vRotation = angles; }
    virtual void Rotate(const D3DXVECTOR3& angles) { m_vRotation += angles; }
    virtual void PlayAnimation(int slot, bool loop, float speed) {
        m_iAnimSlot = slot;
        m_bLoop = loop;
        m_fCurrentAnimSpeed = speed;
        m_fAnimTime = 0.0f;
    }
    virtual void UpdateAnimation(float seconds) { m_fAnimTime += seconds * m_fCurrentAnimSpeed; }
    virtual bool IsAnimationFinished() const { return !m_bLoop && m_fAnimTime >= m_fAnimLength; }
    virtual void UpdateBlink(float) {}
    // The point the body walks to next.
    virtual void SetMoveTarget(const D3DXVECTOR3& point) { m_vMoveTarget = point; }
    const D3DXVECTOR3& GetMoveTarget() const { return m_vMoveTarget; }

    std::string m_Name;
    std::string m_CharacterName;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vRotation{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vScale{1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 m_vModelExtents{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vMoveTarget{0.0f, 0.0f, 0.0f}; // the point the unit walks to now
    bool m_bMovable = false;
    float m_fCurrentAnimSpeed = 1.0f;
    float m_fRotationSpeed = 10.0f;
    float m_fVelocity = 10.0f;
    float m_fVelocityNet = -1.0f;
    int m_iSelection = 0;
    unsigned char m_SelectionColor[4] = {0, 0, 0, 0}; // alpha, red, green, blue
    int m_iSecondColor = 0;
    bool m_bBlink = false;
    float m_fTurnAngle = 0.0f; // degrees still to turn
    int m_iAnimSlot = -1;
    bool m_bLoop = false;
    float m_fAnimTime = 0.0f;
    float m_fAnimLength = 1.0f; // seconds of every animation
};
