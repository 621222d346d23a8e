// The unit selection: turns the rubber-band frame, clicks, double clicks and
// hot-key recalls into the local player's selection list (it is the only
// writer of that list), finds the unit under the cursor every frame, keeps the
// selection while selection is switched off and gives it back, draws the
// frame, and hands out the units' pick colours.
#pragma once

#include <list>
#include <vector>

#include "App/Base/BL_Singleton.h"
#include "D3DX/Math/D3DX9Math.h"

class BLPlayer;
class BLSquad;
class BLUnit;

class BLSelection : public BLSingleton {
public:
    static constexpr float ClickSize = 60.0f; // pixels: a frame no larger is a click
    static constexpr std::uint32_t FrameColor = 0x327D7DFFu;

    BLSelection();
    ~BLSelection() override;
    BLSelection(const BLSelection&) = delete;
    BLSelection& operator=(const BLSelection&) = delete;

    void BeginFrame(const D3DXVECTOR3& point) { m_vFrameStart = m_vFrameEnd = point; }
    D3DXVECTOR3 GetFrameMin() const;
    D3DXVECTOR3 GetFrameMax() const;
    virtual void CheckFrameSize();
    virtual void TrackMouse();
    virtual void UpdateUnitUnderCursor(const D3DXVECTOR3& cursor);
    virtual void Update();
    bool SelectUnit(BLUnit* unit);
    virtual void DeselectUnit(BLUnit* unit, bool forget);
    void SelectUnits(const std::vector<BLUnit*>& units);
    void DeselectAll(bool remember);
    bool AddToSelection(BLUnit* unit);
    bool RemoveFromSelection(BLUnit* unit, bool forget);
    virtual void SetEnabled(bool enable, bool restore);
    const float* AllocatePickColor();
    void RememberUnit(BLUnit* unit) { m_RememberedUnits.push_back(unit); }
    // A unit leaves the level: it is forgotten everywhere here.
    virtual void RemoveUnit(BLUnit* unit);
    void Render();

    // What the selection consults, overridable for tests.
    virtual BLPlayer* LocalPlayer() const;
    virtual std::vector<BLUnit*> Units() const;
    virtual int EditorMode() const;
    virtual bool GamePaused() const;
    virtual bool GameRunning() const;
    virtual bool MissionOverlayOn() const;
    virtual bool CtrlHeld() const;
    virtual bool CursorOverInterface(const D3DXVECTOR3& cursor) const;
    // The bounding sphere of a unit's model.
    virtual void UnitSphere(const BLUnit* unit, D3DXVECTOR3& centre, float& radius) const;
    virtual bool IsCarried(const BLUnit* unit) const;
    virtual bool IsFrozen(const BLUnit* unit) const;
    virtual bool IsHidden(const BLUnit* unit) const;
    virtual bool IsOnScreen(const BLUnit* unit) const;
    virtual BLSquad* SquadOf(const BLUnit* unit) const;

    bool m_bFrameActive = false;
    bool m_bFrameDone = false;
    bool m_bTargetPending = false;
    bool m_bTargetAtGroundPoint = false;
    D3DXVECTOR3 m_vFrameStart{0, 0, 0};
    D3DXVECTOR3 m_vFrameEnd{0, 0, 0};
    std::uint32_t m_dwFrameColor = FrameColor;
    int m_iMode = 0;
    BLUnit* m_pFirstSelected = nullptr;
    bool m_bGroupPicked = false;
    int m_iHotkeyGroup = -1;
    float m_vNextPickColor[4] = {0, 0, 0, 0};
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
    BLUnit* m_pUnitUnderCursor = nullptr;
    bool m_bEnabled = true;
    std::list<BLUnit*> m_RememberedUnits;
    float m_fPickTimer = 0.1f;

    static inline BLSelection* s_pInstance = nullptr;

private:
    // The projected centre and screen radius of a unit that can be picked at
    // all (in play, not carried, on screen); false otherwise.
    bool Project(const BLUnit* unit, const D3DXVECTOR3& cameraRight, D3DXVECTOR2& centre,
                 float& radius) const;
    D3DXVECTOR3 CameraRight() const;
    void SelectInFrame();
    void ClassifyFrameUnit(BLUnit* unit, bool keepCandidates);
    void SelectSameType();
    // The frame's fill, in screen pixels, with the states already set.
    void DrawScreenQuad(const D3DXVECTOR3& low, const D3DXVECTOR3& high);
    bool IsSelected(const BLUnit* unit) const;

    // The fallbacks a frame found, first of each sort.
    BLUnit* m_pForeignCandidate = nullptr;
    BLUnit* m_pStructureCandidate = nullptr;
    BLUnit* m_pOwnership2Candidate = nullptr;
};

inline BLSelection*& g_pBLSelection = BLSelection::s_pInstance;
