// The unit selection: frames, clicks, double clicks, hot-key recall, squads,
// remembering while off, the unit under the cursor and the pick colours.
#include "Presentation/Overlay/BL_Selection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Base/BL_EditorView.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_Squad.h"
#include "Models/Collision/ZK_Box.h"
#include "Models/Collision/ZK_Ray.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "UI/HUD/SE_UnitTypeIcon.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Presentation/Input/BL_Input.h"

using Zelkor::ZK;

namespace {

float ScreenWidth() {
    return float(g_GameSettings.r_ScreenWidth);
}
float ScreenHeight() {
    return float(g_GameSettings.r_ScreenHeight);
}

// The model's box size in the world (its scale taken in).
D3DXVECTOR3 ModelSize(const BLChrEntity& model) {
    // The absolute scale keeps a mirrored model's size positive: extents of 4 with a scale of -2
    // give 8, where a plain product would give -8 and fail the size test in RayMeetsModelBox.
    const D3DXVECTOR3& box = model.m_vModelExtents;
    const D3DXVECTOR3& scale = model.m_vScale;
    return {box.x * std::fabs(scale.x), box.y * std::fabs(scale.y), box.z * std::fabs(scale.z)};
}

void ReportSquadFault(const char* text) {
    BL_Util::LogMessage(text);
    ZK.FatalError(text, "Error");
}

} // namespace

BLSelection::BLSelection() {
    Attach(s_pInstance, this);
    // Without a known screen size the scales keep the values they had, which avoids a division by
    // zero.
    if (ScreenWidth() > 0.0f && ScreenHeight() > 0.0f) {
        m_fScaleX = float(PickSize) / ScreenWidth();
        m_fScaleY = float(PickSize) / ScreenHeight();
    }
    CreatePickImage();
}

BLSelection::~BLSelection() {
    // The surface is a COM object and is given back by Release, while the render target is a plain
    // engine object and is deleted.
    if (m_pReadbackSurface)
        m_pReadbackSurface->Release();
    delete m_pRenderTarget;
    m_RememberedUnits.clear();
    Detach(s_pInstance, this);
}

// ---- What the selection consults ----------------------------------------------------------

BLPlayer* BLSelection::LocalPlayer() const {
    return g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
}

std::vector<BLUnit*> BLSelection::Units() const {
    // A copy of the roster's list, so a roster that changes during a caller's loop does not
    // invalidate the loop. The units themselves are not owned here, and without a roster the list
    // is empty.
    return g_pUnitRoster
               ? std::vector<BLUnit*>(g_pUnitRoster->m_Units.begin(), g_pUnitRoster->m_Units.end())
               : std::vector<BLUnit*>();
}

int BLSelection::EditorMode() const {
    // No game state counts as mode 0, the one in which Update selects units for play.
    return g_pGameState ? g_pGameState->EditorMode() : 0;
}
bool BLSelection::GamePaused() const {
    return g_pMatchUI && g_pMatchUI->IsGamePaused();
}
bool BLSelection::GameRunning() const {
    return true;
}
bool BLSelection::MissionOverlayOn() const {
    return g_pGameState && (g_pGameState->MissionLoaded() || g_pNetState->BLNetMode == 2);
}
bool BLSelection::CtrlHeld() const {
    return g_pBLInput && g_pBLInput->m_bCtrl;
}
Zelkor::ZKGUIElement* BLSelection::GUIElementUnder(const D3DXVECTOR3& cursor) {
    Zelkor::ZKGUIElement* element = ZK.GUI.SelectedElement;
    // The casts drop the fraction and the far edges are outside: an element from x0 = 10 to x1 =
    // 20 takes cursor positions 10 up to 19.9, but not 20. The element the GUI has selected is
    // checked against the given cursor again, since nothing here ensures that it was selected for
    // this position.
    const long x = static_cast<long>(cursor.x), y = static_cast<long>(cursor.y);
    if (!element || !element->Visible || !element->Selectable || x < element->x0 ||
        x >= element->x1 || y < element->y0 || y >= element->y1)
        return nullptr;
    return element;
}

bool BLSelection::GUITakesClickAt(const D3DXVECTOR3& cursor) {
    const Zelkor::ZKGUIElement* element = GUIElementUnder(cursor);
    return element && !(g_pMatchUI && g_pMatchUI->LetsClicksThrough(element));
}

bool BLSelection::CursorOverInterface(const D3DXVECTOR3& cursor) const {
    return GUITakesClickAt(cursor) ||
           (g_pMatchUI && g_pMatchUI->IsOverSidePanels(cursor.x, cursor.y));
}

SEUnitTypeIcon* BLSelection::UnitTypeIcons() const {
    return g_pMatchUI ? g_pMatchUI->HUDUnitTypeIcons() : nullptr;
}

void BLSelection::UnitSphere(const BLUnit* unit, D3DXVECTOR3& centre, float& radius) const {
    // Where the player sees it: a bomber's model flies at the view's height,
    // above its place in the match.
    centre = unit->m_pModel ? unit->m_pModel->m_vPosition : unit->GetPosition();
    // The collision radius is the smallest answer: a unit without a model, or with a box smaller
    // than this circle, keeps it around its own place.
    radius = unit->m_fCollisionRadius;
    if (!unit->m_pModel)
        return;
    // The sphere around the model's box, standing on the model's place: a
    // click anywhere on a building's walls or roof is a click on it, not
    // only one near its foot within half its width.
    const D3DXVECTOR3 size = ModelSize(*unit->m_pModel);
    // Half the box's diagonal, which reaches every corner from the box's middle. A box of 6 x 8 x
    // 24 has a diagonal of 26, so the radius is 13; with a collision radius of 5 the sphere grows
    // to 13 and its centre rises by 4, half the height.
    const float around = 0.5f * D3DXVec3Length(&size);
    if (around <= radius)
        return;
    centre.y += 0.5f * size.y;
    radius = around;
}

bool BLSelection::RayMeetsModelBox(const BLUnit* unit, const D3DXVECTOR3& origin,
                                   const D3DXVECTOR3& direction, float& distance) const {
    const BLChrEntity* model = unit->m_pModel;
    if (!model)
        return false;
    const D3DXVECTOR3 size = ModelSize(*model);
    // A flat or empty model has no box to meet; UpdateUnitUnderCursor can then still find the unit
    // by its circle or its icon.
    if (!(size.x > 0.0f && size.y > 0.0f && size.z > 0.0f))
        return false;
    // The box stands on the model's place and turns with it: the ray goes
    // into the model's own axes (the rotation's transpose undoes it).
    D3DXMATRIX rotation, back;
    ZK.MatrixRotate(&rotation, model->m_vRotation);
    D3DXMatrixTranspose(&back, &rotation);
    // Once the model's place is subtracted, only the rotation is left to undo, so both vectors are
    // transformed as normals, without translation. The scale is already in the box's size and must
    // not be applied to the ray as well.
    const D3DXVECTOR3 offset = origin - model->m_vPosition;
    D3DXVECTOR3 o, d;
    D3DXVec3TransformNormal(&o, &offset, &back);
    D3DXVec3TransformNormal(&d, &direction, &back);
    // Far past anything the camera shows: the segment stands for the ray.
    constexpr float Reach = 1.0e6f;
    Zelkor::ZKRay ray;
    if (!ray.FromPoints(o, o + d * Reach))
        return false;
    // In the model's axes the box is centred in x and z but runs from 0 to its height in y,
    // because the model's place is at its foot.
    const Zelkor::ZKBox box(D3DXVECTOR3(-0.5f * size.x, 0.0f, -0.5f * size.z),
                            D3DXVECTOR3(0.5f * size.x, size.y, 0.5f * size.z));
    return ray.IntersectsBox(box, distance) != Zelkor::ZK_RAY_MISS;
}

bool BLSelection::IsCarried(const BLUnit* unit) const {
    return unit->m_pBunker != nullptr || unit->m_bInTransport;
}
bool BLSelection::IsFrozen(const BLUnit*) const {
    return false;
}
bool BLSelection::IsHidden(const BLUnit* unit) const {
    return unit->m_bHidden;
}

bool BLSelection::IsOnScreen(const BLUnit* unit) const {
    D3DXVECTOR2 centre;
    float radius = 0.0f;
    // Only the centre decides: a unit whose centre has left the screen counts as off it, even if
    // part of its body still shows. The projected radius is not used.
    return Project(unit, CameraRight(), centre, radius);
}

BLSquad* BLSelection::SquadOf(const BLUnit* unit) const {
    // A negative index means no squad. The index is held against both the AI's count and the
    // length of its list, so a count that runs ahead of the list cannot read past its end.
    if (!g_pBLAI || unit->m_iSquad < 0 || unit->m_iSquad >= g_pBLAI->m_nSquadCount ||
        unit->m_iSquad >= int(g_pBLAI->m_Squads.size()))
        return nullptr;
    return g_pBLAI->m_Squads[std::size_t(unit->m_iSquad)].get();
}

bool BLSelection::IsSelected(const BLUnit* unit) const {
    return unit->GetSelectionFlag() != 0;
}

// ---- The frame ----------------------------------------------------------------------------

D3DXVECTOR3 BLSelection::GetFrameMin() const {
    // Sorts x and y separately, so a drag in any direction gives the same frame: from (300, 80) to
    // (120, 200) the low corner is (120, 80) and the high one (300, 200). The z values are passed
    // on unsorted.
    return {std::min(m_vFrameStart.x, m_vFrameEnd.x), std::min(m_vFrameStart.y, m_vFrameEnd.y),
            m_vFrameStart.z};
}

D3DXVECTOR3 BLSelection::GetFrameMax() const {
    return {std::max(m_vFrameStart.x, m_vFrameEnd.x), std::max(m_vFrameStart.y, m_vFrameEnd.y),
            m_vFrameEnd.z};
}

void BLSelection::CheckFrameSize() {
    // These modes keep their meaning however small the frame is; in the others a small frame
    // becomes mode 3, the single click that SelectInFrame answers with the unit under the cursor.
    if (m_iMode == 5 || m_iMode == 1 || m_iMode == 2 || m_iMode == 4)
        return;
    const D3DXVECTOR3 low = GetFrameMin(), high = GetFrameMax();
    // Both sides must be small: a long, thin drag is still a frame.
    if (std::fabs(high.x - low.x) <= ClickSize && std::fabs(high.y - low.y) <= ClickSize)
        m_iMode = 3;
}

void BLSelection::TrackMouse() {
    if (EditorMode() == 0 && g_pBLInput)
        m_vFrameStart = m_vFrameEnd = g_pBLInput->m_vMousePosition;
}

// ---- Projection -----------------------------------------------------------------------------

D3DXVECTOR3 BLSelection::CameraRight() const {
    D3DXMATRIX inverse;
    // A view matrix that cannot be inverted gives the world's x axis, so callers still get a unit
    // vector to measure with.
    if (!D3DXMatrixInverse(&inverse, nullptr, &ZK.ViewMatrix))
        return {1, 0, 0};
    // The first row of the inverse view matrix is the camera's right axis in world space.
    D3DXVECTOR3 right(inverse._11, inverse._12, inverse._13);
    D3DXVec3Normalize(&right, &right);
    return right;
}

bool BLSelection::CursorRay(const D3DXVECTOR3& cursor, D3DXVECTOR3& origin,
                            D3DXVECTOR3& direction) const {
    Zelkor::ZKRay ray;
    ray.FromScreenCoordinates(static_cast<int>(cursor.x), static_cast<int>(cursor.y));
    D3DXMATRIX inverse;
    if (ray.Length <= 0.0f || !D3DXMatrixInverse(&inverse, nullptr, &ZK.CameraMatrix))
        return false;
    // Both ends are taken to world space as points and the direction comes from their difference,
    // normalised. The outputs may be used only when the result is true, as a failure can leave the
    // origin written and the direction not.
    D3DXVECTOR3 end;
    D3DXVec3TransformCoord(&origin, &ray.Origin, &inverse);
    D3DXVec3TransformCoord(&end, &ray.End, &inverse);
    direction = end - origin;
    if (D3DXVec3LengthSq(&direction) <= 0.0f)
        return false;
    D3DXVec3Normalize(&direction, &direction);
    return true;
}

bool BLSelection::Project(const BLUnit* unit, const D3DXVECTOR3& right, D3DXVECTOR2& centre,
                          float& radius) const {
    const BLOwnership ownership = unit->GetOwnership();
    if (ownership == BLOwnership::Outside || ownership == BLOwnership::Reset || IsCarried(unit))
        return false;
    D3DXVECTOR3 sphere;
    float sphereRadius = 0.0f;
    UnitSphere(unit, sphere, sphereRadius);
    BL_Util::WorldToScreen(sphere, nullptr, centre);
    // The centre is already written when this test fails, so a caller may rely on it only after
    // true. The screen's edges themselves count as inside.
    if (centre.x < 0.0f || centre.x > ScreenWidth() || centre.y < 0.0f || centre.y > ScreenHeight())
        return false;
    D3DXVECTOR2 edge;
    // The radius in pixels is the distance between the projected centre and a second point, 0.8 of
    // the sphere's radius along the camera's right axis. Centre (400, 300) and edge (424, 300)
    // give 24; the same unit farther away gives less.
    BL_Util::WorldToScreen(sphere + right * (sphereRadius * 0.8f), nullptr, edge);
    const D3DXVECTOR2 d = edge - centre;
    radius = D3DXVec2Length(&d);
    return true;
}

void BLSelection::UpdateUnitUnderCursor(const D3DXVECTOR3& cursor) {
    // Cleared first, so each early return below leaves no unit from an earlier cursor position.
    // The pick is also off while the player has a command mode active.
    m_pUnitUnderCursor = nullptr;
    const BLPlayer* player = LocalPlayer();
    if (!m_bEnabled || CursorOverInterface(cursor) ||
        (player && player->m_iCommandMode != BLCommandMode::None))
        return;
    D3DXMATRIX inverse;
    const bool invertible = D3DXMatrixInverse(&inverse, nullptr, &ZK.ViewMatrix) != nullptr;
    // The fourth row of the inverse view matrix is the camera's position; it serves only to rank
    // units by distance.
    const D3DXVECTOR3 eye =
        invertible ? D3DXVECTOR3(inverse._41, inverse._42, inverse._43) : D3DXVECTOR3(0, 0, 0);
    const D3DXVECTOR3 right = CameraRight();
    SEUnitTypeIcon* icons = UnitTypeIcons();
    const D3DXVECTOR2 point(cursor.x, cursor.y);
    D3DXVECTOR3 rayOrigin, rayDirection;
    const bool haveRay = CursorRay(cursor, rayOrigin, rayDirection);
    // What the player points at wins: a unit's icon (drawn over the scene),
    // then a model whose box the cursor's ray meets, the smallest first (a
    // soldier standing before, beside or at the foot of a building is met
    // with it) and of equal ones the first met, then the others by their
    // sphere's centre nearest the camera. By the centres alone a building's
    // sphere, large and standing high, would take the clicks on the soldiers
    // about it.
    enum Rank { OnIcon, OnModel, InSphere, None };
    // Lower ranks win, and None is the highest, so the first unit to pass the tests is taken
    // whatever its size and distance.
    Rank best = None;
    float smallest = 0.0f, nearest = 0.0f;
    for (BLUnit* unit : Units()) {
        // A dead unit and a building that still follows the cursor (always
        // under it) take no click from what the player sees there.
        const BLOwnership ownership = unit->GetOwnership();
        // Project turns away some of these units too, but a unit can also pass by its model's box
        // alone, so the ownership and carrying tests are needed here as well.
        if (ownership == BLOwnership::Outside || ownership == BLOwnership::Reset ||
            IsCarried(unit) || !unit->IsTargetable() || unit->m_iUnitState == BLUnitState::Placing)
            continue;
        D3DXVECTOR2 centre;
        float radius = 0.0f;
        const bool projected = Project(unit, right, centre, radius);
        // The model's box reaches past the circle (a large building's
        // corners), and stays on the screen when its centre has left it.
        float met = 0.0f;
        const bool onModel = haveRay && RayMeetsModelBox(unit, rayOrigin, rayDirection, met);
        if (!projected && !onModel)
            continue;
        // Without a projection these values mean nothing, but then the unit got this far by its
        // box, and the circle test below is skipped for it.
        const float dx = cursor.x - centre.x, dy = cursor.y - centre.y;
        const bool onIcon = projected && icons && icons->IsPointOverUnit(point, unit);
        if (!onIcon && !onModel && dx * dx + dy * dy > radius * radius)
            continue;
        D3DXVECTOR3 sphere;
        float sphereRadius = 0.0f;
        UnitSphere(unit, sphere, sphereRadius);
        Rank rank = onIcon ? OnIcon : InSphere;
        // Size counts only for OnModel and stays 0 for the other ranks, which leaves their ties to
        // the key. The key is the ray's distance for OnModel and the squared distance to the eye
        // otherwise; the two are never compared, as keys matter only within one rank.
        float size = 0.0f, key = 0.0f;
        if (rank == InSphere && onModel) {
            rank = OnModel;
            size = sphereRadius;
            key = met;
        } else {
            const D3DXVECTOR3 toEye = sphere - eye;
            key = D3DXVec3LengthSq(&toEye);
        }
        // A soldier of radius 20 met at 80 beats a building of radius 200 met at 50, since size is
        // compared before distance. On a full tie the unit earlier in the roster stays, because
        // both comparisons are strict.
        if (rank < best ||
            (rank == best && (size < smallest || (size == smallest && key < nearest)))) {
            m_pUnitUnderCursor = unit;
            best = rank;
            smallest = size;
            nearest = key;
        }
    }
}

// ---- Applying the frame ---------------------------------------------------------------------

void BLSelection::HandClickTo(BLPlayer& player) {
    player.m_iTargetKind = 0;
    // A pending target goes before a finished frame. If both are set, the frame stays marked as
    // done and is applied by a later call.
    if (m_bTargetPending) {
        m_bTargetPending = false;
        player.TakeClickTarget(m_pUnitUnderCursor);
    } else if (m_bFrameDone) {
        Update();
        player.m_bOrdersChanged = true;
    }
}

void BLSelection::Update() {
    const int editorMode = EditorMode();
    BLPlayer* player = LocalPlayer();
    // A frame finished while the selection is off or the game is paused is dropped, not kept for
    // later. Past this point the local player exists, and SelectInFrame relies on that without a
    // check of its own.
    if (!m_bEnabled || GamePaused() || !player) {
        m_iMode = 0;
        m_bFrameDone = false;
        return;
    }
    m_bGroupPicked = false;
    if (editorMode == 2) {
        EditorPickInFrame();
    } else {
        // A kind other than 0 marks a selection that cannot be extended, such as a structure or a
        // foreign unit, so it goes before any mode is looked at, even one that otherwise keeps the
        // selection.
        if (player->m_iSelectionKind != 0) {
            DeselectAll(false);
            player->m_iSelectionKind = 0;
        }
        if (editorMode == 0 && m_iMode == 5 && m_iHotkeyGroup >= 0 && m_iHotkeyGroup < 10) {
            DeselectAll(false);
            for (BLUnit* member : player->m_HotkeyGroups[m_iHotkeyGroup]) {
                // Selecting one squad member brings in its mates, so later entries of the group
                // are often selected already and are passed over.
                if (IsSelected(member) || member->m_bInTransport)
                    continue;
                SelectUnit(member);
                if (member->m_iUnitKind == BLUnitKind::Building)
                    player->m_iSelectionKind = 3;
            }
        } else {
            // These modes start a new selection; modes 1 and 2 leave the old one standing for the
            // frame to work on.
            if (m_iMode == 0 || m_iMode == 3 || m_iMode == 4) {
                if (editorMode == 0) {
                    DeselectAll(false);
                } else if (editorMode == 1) {
                    if (g_pEditorView)
                        g_pEditorView->ClearEditorSelection();
                    for (BLUnit* unit : player->m_SelectedUnits)
                        unit->SetSelectionFlag(0);
                    player->m_SelectedUnits.clear();
                    if (g_pEditorView)
                        g_pEditorView->SelectedParticleSystems().clear();
                } else if (editorMode == 3 && g_pEditorView && !EditorPathBusy()) {
                    g_pEditorView->SelectPathPoint(nullptr);
                }
            }
            // This must come after the old selection is cleared and before m_pFirstSelected is set
            // anew: the reference for the type is the unit that the previous click left there.
            if (m_iMode == 4 && (editorMode == 0 || editorMode == 1))
                SelectSameType();
            if (editorMode == 1 || editorMode == 3)
                EditorPickInFrame();
            else if (editorMode == 0)
                SelectInFrame();
            // Remembered for a double click that may follow. Only a selection of kind 0 leaves a
            // reference, so a double click on a structure finds none.
            m_pFirstSelected = player->m_iSelectionKind == 0 &&
                                       (editorMode == 0 || editorMode == 1) &&
                                       !player->m_SelectedUnits.empty()
                                   ? player->m_SelectedUnits.front()
                                   : nullptr;
        }
    }
    m_iMode = 0;
    m_bFrameDone = false;
}

void BLSelection::SelectInFrame() {
    BLPlayer* player = LocalPlayer();
    // Taken before anything is added: the candidates below are gathered only if the frame started
    // with an empty selection.
    const bool emptyAtStart = player->m_SelectedUnits.empty();
    m_pForeignCandidate = m_pStructureCandidate = m_pOwnership2Candidate = nullptr;
    if (m_iMode == 3 && m_pUnitUnderCursor) {
        ClassifyFrameUnit(m_pUnitUnderCursor, emptyAtStart);
        m_pUnitUnderCursor->PlaySelectSound();
    } else {
        const D3DXVECTOR3 right = CameraRight();
        const D3DXVECTOR3 low = GetFrameMin(), high = GetFrameMax();
        // The frame as a middle and half sizes, for an overlap test that widens it by the unit's
        // radius. A frame from x = 100 to 200 has cx = 150 and hx = 50; a unit at 215 with radius
        // 20 is 65 away, within 70, and counts as inside in x.
        const float hx = (high.x - low.x) * 0.5f, hy = (high.y - low.y) * 0.5f;
        const float cx = low.x + hx, cy = low.y + hy;
        SEUnitTypeIcon* icons = UnitTypeIcons();
        const D3DXVECTOR2 frameMin(low.x, low.y), frameMax(high.x, high.y);
        std::vector<BLUnit*> recorded;
        for (BLUnit* unit : Units()) {
            D3DXVECTOR2 centre;
            float radius = 0.0f;
            if (!Project(unit, right, centre, radius))
                continue;
            const bool iconInFrame = icons && icons->IsUnitInFrame(unit, frameMin, frameMax);
            if (!iconInFrame &&
                (std::fabs(cx - centre.x) > hx + radius || std::fabs(cy - centre.y) > hy + radius))
                continue;
            ClassifyFrameUnit(unit, emptyAtStart);
            if (IsSelected(unit))
                recorded.push_back(unit);
        }
        // One voice answers for the whole frame, chosen at random. The cast to unsigned keeps the
        // index in range if the random number is negative, and an empty list, which would mean a
        // division by zero, draws no number.
        if (!recorded.empty())
            recorded[std::size_t(std::uint32_t(ZK.Math.GetRand())) % recorded.size()]
                ->PlaySelectSound();
    }
    // Candidates count only if the frame selected no units directly. A frame over two soldiers and
    // a factory of the player's takes the soldiers alone; over the factory alone it takes the
    // factory, with kind 3. The order is structure, uncounted own unit, foreign unit.
    if (player->m_SelectedUnits.empty()) {
        if (m_pStructureCandidate) {
            if (!IsSelected(m_pStructureCandidate))
                AddToSelection(m_pStructureCandidate);
            player->m_iSelectionKind =
                m_pStructureCandidate->m_iUnitKind == BLUnitKind::Bunker ? 4 : 3;
        } else if (m_pOwnership2Candidate) {
            SelectUnit(m_pOwnership2Candidate);
            player->m_iSelectionKind = 1;
        } else if (m_pForeignCandidate) {
            SelectUnit(m_pForeignCandidate);
            // With this setting on, a foreign unit gets kind 0 and is then handled like the
            // player's own units, so a later Update does not drop it for its kind.
            player->m_iSelectionKind = g_GameSettings.g_EnableEnemyUnitsOrder ? 0 : 2;
        }
    }
}

void BLSelection::ClassifyFrameUnit(BLUnit* unit, bool keepCandidates) {
    const bool selected = IsSelected(unit);
    // In mode 1 nothing new is selected; the frame can only take units away, and that needs Ctrl.
    // A selected unit met without Ctrl stays as it is in every mode.
    if (selected || m_iMode == 1) {
        if (selected && CtrlHeld())
            DeselectUnit(unit, true);
        return;
    }
    const BLOwnership ownership = unit->GetOwnership();
    if (keepCandidates && !m_pForeignCandidate &&
        (ownership == BLOwnership::OtherCounted || ownership == BLOwnership::OtherUncounted)) {
        m_pForeignCandidate = unit;
        return;
    }
    const BLPlayer* player = LocalPlayer();
    if (player && unit->enCombatSide == player->m_iCombatSide) {
        // Only the player's own counted units that are not structures are selected at once. The
        // rest of the side is at most kept as a candidate, the first one met of each sort.
        if (ownership == BLOwnership::LocalCounted && !unit->IsStructureClass()) {
            SelectUnit(unit);
        } else if (keepCandidates) {
            if (unit->IsStructureClass()) {
                if (!m_pStructureCandidate)
                    m_pStructureCandidate = unit;
            } else if (ownership == BLOwnership::LocalUncounted && !m_pOwnership2Candidate) {
                m_pOwnership2Candidate = unit;
            }
        }
        return;
    }
    // While the overlay is on, units of another side are not selected here and can be reached only
    // through m_pForeignCandidate.
    if (!MissionOverlayOn())
        SelectUnit(unit);
}

void BLSelection::SelectSameType() {
    BLUnit* reference = m_pFirstSelected;
    if (!reference) {
        // Without a reference the double click falls back to mode 1, so the SelectInFrame that
        // follows adds no units.
        m_iMode = 1;
        return;
    }
    if (EditorMode() == 1) {
        m_bGroupPicked = true; // mission groups come with the editor
        return;
    }
    const bool overlay = MissionOverlayOn();
    for (BLUnit* unit : Units()) {
        // The reference itself is left out here; the frame of the same double click goes on to
        // SelectInFrame, which tests it like any other unit.
        if (unit == reference || unit->enCombatSide != reference->enCombatSide)
            continue;
        if (unit->m_iUnitType != reference->m_iUnitType)
            continue;
        if (overlay && (unit->GetOwnership() != BLOwnership::LocalCounted ||
                        unit->IsInStasis() != reference->IsInStasis()))
            continue;
        // The selected test skips squad mates brought in by an earlier unit of this loop. The
        // projection comes last, so it is done only for units that pass the cheaper tests.
        if (unit->GetOwnership() != BLOwnership::Outside && unit->IsTargetable() &&
            !IsSelected(unit) && IsOnScreen(unit))
            SelectUnit(unit);
    }
}

// ---- The selection list -----------------------------------------------------------------------

bool BLSelection::SelectUnit(BLUnit* unit) {
    if (!unit)
        return false;
    // A squad is selected as a whole or not at all by this call: one that is marked, has a flagged
    // member or is being carried is refused. It is marked as soon as one member gets in, and the
    // result tells whether any did.
    if (BLSquad* squad = SquadOf(unit)) {
        if (squad->m_bSelected || squad->AnyMemberFlagged() || squad->GetCarrier())
            return false;
        for (BLUnit* member : squad->m_Members) {
            // A member listed twice would arrive here, its flag set by the first pass; it is
            // reported and not added a second time.
            if (IsSelected(member)) {
                ReportSquadFault("Unit from selected Squad want to selecting!");
                continue;
            }
            if (!member->IsTargetable())
                continue;
            if (member->GetOwnership() == BLOwnership::Outside)
                ReportSquadFault("Not Active Unit from Squad want to selecting!");
            if (AddToSelection(member))
                squad->m_bSelected = true;
        }
        return squad->m_bSelected;
    }
    return !IsSelected(unit) && AddToSelection(unit);
}

void BLSelection::DeselectUnit(BLUnit* unit, bool forget) {
    if (!unit)
        return;
    BLSquad* squad = SquadOf(unit);
    if (!squad) {
        RemoveFromSelection(unit, forget);
        return;
    }
    // An unmarked squad is left untouched, even if one of its members is in the list. DeselectAll
    // depends on noticing this, as its loop would otherwise never end.
    if (!squad->m_bSelected)
        return;
    for (BLUnit* member : squad->m_Members) {
        if (member->GetOwnership() == BLOwnership::Outside)
            ReportSquadFault("Not Active Unit from Squad want to DeSelecting!");
        if (RemoveFromSelection(member, forget))
            squad->m_bSelected = false;
    }
}

void BLSelection::SelectUnits(const std::vector<BLUnit*>& units) {
    for (BLUnit* unit : units) {
        BLSquad* squad = SquadOf(unit);
        // A squad is entered through its first member only, so a list naming all its members
        // selects it once. A list that holds other members but not the first does not select the
        // squad. The list must not contain null.
        if (!squad || (!squad->m_Members.empty() && squad->m_Members.front() == unit))
            SelectUnit(unit);
    }
}

void BLSelection::DeselectAll(bool remember) {
    BLPlayer* player = LocalPlayer();
    if (!player)
        return;
    if (remember && GameRunning()) {
        // The old memory goes even when the present selection is not of kind 0; in that case
        // nothing is remembered.
        m_RememberedUnits.clear();
        if (player->m_iSelectionKind == 0)
            m_RememberedUnits.assign(player->m_SelectedUnits.begin(),
                                     player->m_SelectedUnits.end());
    }
    while (!player->m_SelectedUnits.empty()) {
        BLUnit* last = player->m_SelectedUnits.back();
        const std::size_t before = player->m_SelectedUnits.size();
        DeselectUnit(last, false);
        // A squad member whose squad is not marked selected would stay for
        // ever: it goes on its own.
        if (player->m_SelectedUnits.size() == before)
            RemoveFromSelection(last, false);
    }
    player->m_iSelectionKind = 0;
}

bool BLSelection::AddToSelection(BLUnit* unit) {
    BLPlayer* player = LocalPlayer();
    // There is no test for a unit already in the list: callers check IsSelected first, or the unit
    // would be entered twice.
    if (!player || !unit || IsFrozen(unit) || IsCarried(unit) || player->m_bPlacingBuilding ||
        IsHidden(unit))
        return false;
    // The flag and the list entry are set together; IsSelected reads only the flag, while orders
    // and loops use the list.
    unit->SetSelectionFlag(1);
    player->m_SelectedUnits.push_back(unit);
    return true;
}

bool BLSelection::RemoveFromSelection(BLUnit* unit, bool forget) {
    unit->SetSelectionFlag(0);
    if (BLPlayer* player = LocalPlayer()) {
        auto& list = player->m_SelectedUnits;
        // Takes out every entry of the unit and does nothing if there is none; the method returns
        // true in either case.
        list.erase(std::remove(list.begin(), list.end(), unit), list.end());
    }
    if (forget)
        m_RememberedUnits.remove(unit);
    return true;
}

void BLSelection::SetEnabled(bool enable, bool restore) {
    m_bEnabled = enable;
    if (!enable) {
        m_bFrameActive = false;
        // Stores the selection before emptying it, so that a later call with restore can bring it
        // back.
        DeselectAll(true);
        return;
    }
    BLPlayer* player = LocalPlayer();
    if (restore && GameRunning() && player) {
        // Passing false matters: true would overwrite the remembered units that the loop below is
        // about to select.
        DeselectAll(false);
        for (BLUnit* unit : m_RememberedUnits) {
            if (unit->enCombatSide != player->m_iCombatSide)
                break;
            SelectUnit(unit);
        }
    }
    // Cleared with or without a restore, so one stored selection is brought back at most once.
    m_RememberedUnits.clear();
}

void BLSelection::RemoveUnit(BLUnit* unit) {
    // The pointer is only compared here, never followed. The three candidates are not touched, as
    // SelectInFrame sets them to null before it uses them.
    m_RememberedUnits.remove(unit);
    if (BLPlayer* player = LocalPlayer()) {
        auto& list = player->m_SelectedUnits;
        list.erase(std::remove(list.begin(), list.end(), unit), list.end());
        for (auto& group : player->m_HotkeyGroups)
            group.erase(std::remove(group.begin(), group.end(), unit), group.end());
    }
    if (m_pUnitUnderCursor == unit)
        m_pUnitUnderCursor = nullptr;
    if (m_pFirstSelected == unit)
        m_pFirstSelected = nullptr;
}

const float* BLSelection::AllocatePickColor() {
    float* c = m_vNextPickColor;
    // The four channels count like the digits of an odometer, in steps of 0.05. A channel that
    // passes 1 falls to 0 and moves the next one up: (1.0, 0.1, 0, 0) becomes (0, 0.15, 0, 0). An
    // overflow of the last channel is dropped.
    c[0] += 0.05f;
    for (int channel = 0; channel < 4 && c[channel] > 1.0f; ++channel) {
        c[channel] = 0.0f;
        if (channel < 3)
            c[channel + 1] += 0.05f;
    }
    // All four channels at 0 mean "none yet": the wrap starts over at the first colour.
    if (c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f && c[3] == 0.0f)
        c[0] = 0.05f;
    // This points at the counter itself, not a copy: the next call changes the values, so a caller
    // that keeps a colour must copy it.
    return c;
}

void BLSelection::DrawScreenQuad(const D3DXVECTOR3& low, const D3DXVECTOR3& high) {
    if (!ZK.Device)
        return;
    // The fields must keep the order and sizes that the vertex format below declares: position
    // with rhw, then the colour. The rhw of 1 marks points already in screen space, so no matrix
    // applies to them.
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
    };
    // Pixels x0..x1 and y0..y1, as the engine's own screen quads cover them.
    const float x0 = low.x, y0 = low.y, x1 = high.x + 1.0f, y1 = high.y + 1.0f;
    const Vertex quad[4] = {{x0, y0, 0, 1, m_dwFrameColor},
                            {x1, y0, 0, 1, m_dwFrameColor},
                            {x0, y1, 0, 1, m_dwFrameColor},
                            {x1, y1, 0, 1, m_dwFrameColor}};
    // The next element selects its render method and material again.
    ZK.LastMaterial = nullptr;
    ZK.LastRenderMethod = -1;
    // With both shaders off the fixed pipeline draws the quad, and the texture stage states set in
    // Render decide its colour.
    ZK.Device->SetVertexShader(nullptr);
    ZK.Device->SetPixelShader(nullptr);
    ZK.Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    ++ZK.NumDrawCalls;
}

void BLSelection::Render() {
    if (!m_bEnabled || (g_GameSettings.IsMainMenu && EditorMode() == 0))
        return;
    // Equal corners mean a click without a drag, or a frame that only follows the mouse, and there
    // is nothing to fill.
    if (m_bFrameActive && !(m_vFrameStart == m_vFrameEnd)) {
        // The translucent fill: the texture factor's colour and alpha alone,
        // blended over the scene without depth.
        ZK.SetRenderState(D3DRS_ZENABLE, FALSE);
        ZK.SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        ZK.SetRenderState(D3DRS_LIGHTING, FALSE);
        ZK.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        ZK.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        ZK.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        ZK.SetRenderState(D3DRS_TEXTUREFACTOR, m_dwFrameColor);
        ZK.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        ZK.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        ZK.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        ZK.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        DrawScreenQuad(GetFrameMin(), GetFrameMax());
        // The engine's drawing colour is red, green, blue, alpha; the frame's is ARGB.
        ZK.Graphics.SetColor((m_dwFrameColor << 8) | (m_dwFrameColor >> 24));
        ZK.Graphics.Rectangle(long(m_vFrameStart.x), long(m_vFrameStart.y), long(m_vFrameEnd.x),
                              long(m_vFrameEnd.y));
    }
    // Runs with or without a frame on the screen; only the early return above skips it.
    RenderPickImage();
}
