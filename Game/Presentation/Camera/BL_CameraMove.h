// A scripted flight of the game camera through the time points of a mission's
// camera move: each point is approached at its speed and held for its time;
// at the end the camera jumps back to where it looked before. While it runs
// the player's input, the selection and the HUD are switched off. The logic
// core owns a mission's moves and steps them on its tick knowing them only as
// base objects (BLAI::m_CameraMoves): all a move touches is presentation's.
#pragma once

#include <string>
#include <vector>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"

class BLCamera;

class BLCameraMove : public BLBaseObject {
public:
    static constexpr int Idle = 0, Moving = 1, Waiting = 2;

    // Name, Active and the TimePoints; a negative speed is reported and kept.
    void Load(TXMLNode* node) override;
    TXMLNode* Save(TXMLNode* parent) override;
    void SetActive(bool active);
    // One step of the flight on every logic tick.
    bool Update(float frameTime) override;

    std::string m_sName;
    bool m_bActive = false;
    std::vector<D3DXVECTOR3> m_Points;
    std::vector<float> m_Speeds;
    std::vector<float> m_Times;
    std::size_t m_iCurrent = 0; // the point of all three lists being flown to
    float m_fWait = 0.0f;
    float m_fArrivedAt = 0.0f;
    D3DXVECTOR3 m_vSavedLookPoint{0.0f, 0.0f, 0.0f};
    bool m_bReturn = false;

    // The game camera's move state (idle, moving, waiting): one camera flies
    // scripted at a time, whichever move drives it.
    static inline int s_iCameraMoveState = Idle;
    // The camera a move drives; null: the application's current camera.
    static inline BLCamera* s_pCamera = nullptr;
};
