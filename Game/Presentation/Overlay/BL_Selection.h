// The unit selection: turns the rubber-band frame, clicks, double clicks and
// hot-key recalls into the local player's selection list (it is the only
// writer of that list), finds the unit under the cursor every frame, keeps the
// selection while selection is switched off and gives it back, draws the
// frame, and hands out the pick colours. In the editor it draws every unit,
// entity and decal in its pick colour into a small image and picks what a
// dragged frame covers from that image (BL_SelectionPick.cpp).
#pragma once

#include <list>
#include <utility>
#include <vector>

#include "Foundation/Base/BL_Singleton.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"

namespace Zelkor {
class ZKGUIElement;
class ZKRenderTarget;
} // namespace Zelkor

class BLPlayer;
class BLSquad;
class SEUnitTypeIcon;
class BLStaticTerrainDecal;
class BLUnit;

struct BLPlacedParticleSystem;

class BLSelection : public BLSingleton {
public:
    static constexpr float ClickSize = 60.0f; // pixels: a frame no larger is a click
    static constexpr std::uint32_t FrameColor = 0x327D7DFFu;
    static constexpr int PickSize = 256;      // the pick image's side in pixels
    static constexpr float PickPeriod = 0.1f; // seconds between pick images
    // Two colours closer than this (squared, over four channels) are the same.
    static constexpr float PickThreshold = 0.001f;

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
    // At the frame's end the player's click goes to his orders: its target
    // (the unit under the cursor) when one is pending, else the finished
    // frame selects.
    void HandClickTo(BLPlayer& player);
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
    // The editor's pick of what the frame covers: units, entities and decals
    // from the pick image, particle emitters and camera-path points by their
    // projected positions.
    void EditorPickInFrame();
    // Draws the pick image when its time has come (editor modes 1 to 4).
    void RenderPickImage();

    // What the selection consults, overridable for tests.
    virtual BLPlayer* LocalPlayer() const;
    virtual std::vector<BLUnit*> Units() const;
    virtual int EditorMode() const;
    virtual bool GamePaused() const;
    virtual bool GameRunning() const;
    virtual bool MissionOverlayOn() const;
    virtual bool CtrlHeld() const;
    // The GUI holds the mouse, or the cursor lies on the HUD's left or right panel.
    virtual bool CursorOverInterface(const D3DXVECTOR3& cursor) const;
    // The GUI's element under the mouse when it is shown, takes clicks and
    // lies under the cursor, else null: the GUI's pointer also names the
    // element made last (its factories set it) until the GUI mouse's next look.
    static Zelkor::ZKGUIElement* GUIElementUnder(const D3DXVECTOR3& cursor);
    // That element takes the click (an on-screen objective arrow lets it
    // through to the world).
    static bool GUITakesClickAt(const D3DXVECTOR3& cursor);
    // The HUD's unit-type icons while they are shown: a click or frame on a
    // unit's icon takes the unit.
    virtual SEUnitTypeIcon* UnitTypeIcons() const;
    // The bounding sphere of a unit's model.
    virtual void UnitSphere(const BLUnit* unit, D3DXVECTOR3& centre, float& radius) const;
    // How far along the ray (origin, unit direction; world space) it first
    // meets the box of the unit's model; false when it misses the box or the
    // unit has no model with a size.
    virtual bool RayMeetsModelBox(const BLUnit* unit, const D3DXVECTOR3& origin,
                                  const D3DXVECTOR3& direction, float& distance) const;
    virtual bool IsCarried(const BLUnit* unit) const;
    virtual bool IsFrozen(const BLUnit* unit) const;
    virtual bool IsHidden(const BLUnit* unit) const;
    virtual bool IsOnScreen(const BLUnit* unit) const;
    virtual BLSquad* SquadOf(const BLUnit* unit) const;
    // The editor's page, its path-busy byte and the left Ctrl / either Shift key.
    virtual int EditorPage() const;
    virtual bool EditorPathBusy() const;
    virtual bool LeftCtrlHeld() const;
    virtual bool ShiftOrLeftCtrlHeld() const;
    // Seconds of real time since the last frame.
    virtual float UnscaledFrameSeconds() const;
    // Pick image drawing of one unit (pass 4, its colour on the unit effect's
    // "g_vPointer") and of one static decal ("g_vPointer" of the decal effect).
    virtual void RenderUnitPick(BLUnit* unit);
    virtual void RenderDecalPick(BLStaticTerrainDecal* decal);
    // The scene entities' part of the pick, a hook for the entities: they draw
    // in their pick colours, answer whether a colour is one of the editor's
    // selected entities, and select the first entity of a colour (true when it
    // was newly added to the editor's selection).
    virtual void RenderEntityPicks();
    virtual bool IsSelectedEntityColour(const float* /*colour*/) const { return false; }
    virtual bool SelectEntityByColour(const float* /*colour*/) { return false; }
    // The static decals the pick draws and decodes (those drawn with the
    // decal effect); the level's placed particle systems the editor picks by
    // their origins.
    virtual std::vector<BLStaticTerrainDecal*> StaticDecals() const;
    virtual std::vector<BLPlacedParticleSystem*> EditorEmitters() const;

    bool m_bFrameActive = false;
    bool m_bFrameDone = false;
    bool m_bTargetPending = false;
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
    Zelkor::ZKRenderTarget* m_pRenderTarget = nullptr; // "RTSelection", owned
    IDirect3DSurface9* m_pReadbackSurface = nullptr;   // system memory, owned

    static inline BLSelection* s_pInstance = nullptr;

private:
    // The projected centre and screen radius of a unit that can be picked at
    // all (in play, not carried, on screen); false otherwise.
    bool Project(const BLUnit* unit, const D3DXVECTOR3& cameraRight, D3DXVECTOR2& centre,
                 float& radius) const;
    D3DXVECTOR3 CameraRight() const;
    // The cursor's ray in world space, from the camera through the screen
    // point, as the ground under the cursor is looked for; false without a
    // viewport or an invertible camera.
    bool CursorRay(const D3DXVECTOR3& cursor, D3DXVECTOR3& origin, D3DXVECTOR3& direction) const;
    void SelectInFrame();
    void ClassifyFrameUnit(BLUnit* unit, bool keepCandidates);
    void SelectSameType();
    // The frame's fill, in screen pixels, with the states already set.
    void DrawScreenQuad(const D3DXVECTOR3& low, const D3DXVECTOR3& high);
    bool IsSelected(const BLUnit* unit) const;
    void CreatePickImage();
    // The pick-image rectangle of the frame, clamped to the image.
    void PickRectangle(int& x0, int& y0, int& x1, int& y1) const;
    void ReadBackPick();
    void PickColour(const float* colour);
    void PickEmitters();
    void PickPathPoint();

    // The fallbacks a frame found, first of each sort.
    BLUnit* m_pForeignCandidate = nullptr;
    BLUnit* m_pStructureCandidate = nullptr;
    BLUnit* m_pOwnership2Candidate = nullptr;
};

inline BLSelection*& g_pBLSelection = BLSelection::s_pInstance;
