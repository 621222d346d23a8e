// The editor's pick image: every unit, scene entity and static decal drawn in
// its own flat colour into "RTSelection" (at most ten times a second), read
// back when a frame is applied and decoded pixel by pixel into the objects it
// covers. Particle emitters and camera-path points are picked by projecting
// their positions.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "Foundation/Base/BL_EditorView.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "Simulation/Match/BL_Player.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Camera/BL_CameraPath.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "World/Effects/BL_PlacedParticleSystem.h"

using Zelkor::ZK;

namespace {

// The editor pages the pick serves.
constexpr int ObjectsPage = 3;
// In editor mode 1 the page decides the pick: the objects page decodes the image, this page
// projects emitter origins, and other pages pick nothing.
constexpr int ParticlesPage = 7;

// All four channels at zero mean that no colour has been handed out yet. RenderPickImage tests
// this before drawing, so an object gets its colour once and keeps it from image to image.
bool IsUnassigned(const float* colour) {
    return colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f && colour[3] == 0.0f;
}

// Compares squared distance instead of exact values, because a colour comes back from the image
// rounded to eight bits per channel. With one channel differing, 8 steps still match (8/256
// squared is about 0.00098) and 9 do not (about 0.00124), so two objects' colours must lie further
// apart than that to be told apart.
bool SameColour(const float* a, const float* b) {
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum < BLSelection::PickThreshold;
}

// The value stays on the effect until it is set again, so this has to run before each object's
// draw. A null effect or one without the parameter is left as it is.
void SetPointer(ID3DXEffect* effect, const float* colour) {
    if (!effect)
        return;
    if (D3DXHANDLE handle = effect->GetParameterByName(nullptr, "g_vPointer"))
        effect->SetValue(handle, colour, 4 * sizeof(float));
}

// The borders are excluded, so a frame of zero width or height contains no point at all.
bool Inside(const D3DXVECTOR2& p, float x0, float y0, float x1, float y1) {
    return p.x > x0 && p.x < x1 && p.y > y0 && p.y < y1;
}

} // namespace

// ---- What the pick consults -----------------------------------------------------------------

int BLSelection::EditorPage() const {
    return g_pEditorView ? g_pEditorView->EditorPageShown() : 0;
}
bool BLSelection::EditorPathBusy() const {
    return g_pEditorView && g_pEditorView->IsPreviewingPathPoint();
}
bool BLSelection::LeftCtrlHeld() const {
    return g_pBLInput && g_pBLInput->m_KeyDown[29] != 0;
}
bool BLSelection::ShiftOrLeftCtrlHeld() const {
    return g_pBLInput &&
           (g_pBLInput->m_KeyDown[42] || g_pBLInput->m_KeyDown[54] || g_pBLInput->m_KeyDown[29]);
}
float BLSelection::UnscaledFrameSeconds() const {
    // Without a running timer the frame counts as 0 seconds, which also avoids a division by zero;
    // the pick timer then stands still.
    return g_pBLTimer && g_pBLTimer->m_fTicksPerSecond > 0.0f
               ? g_pBLTimer->m_fFrameTicks / g_pBLTimer->m_fTicksPerSecond
               : 0.0f;
}

std::vector<BLStaticTerrainDecal*> BLSelection::StaticDecals() const {
    std::vector<BLStaticTerrainDecal*> decals;
    // The material's effect is tested for null before the comparison, otherwise a decal without an
    // effect would match while the shared decal effect is itself null.
    if (g_pBLTerrain)
        for (BLStaticTerrainDecal* decal : g_pBLTerrain->m_StaticDecals)
            if (decal->m_pMaterial && decal->m_pMaterial->Effect &&
                decal->m_pMaterial->Effect == BLStaticTerrainDecal::s_pDecalEffect)
                decals.push_back(decal);
    return decals;
}

void BLSelection::RenderUnitPick(BLUnit* unit) {
    Zelkor::ZKMaterialEffect* effect = g_pWorldScene ? g_pWorldScene->UnitEffect() : nullptr;
    SetPointer(effect ? effect->D3DEffect : nullptr, unit->m_PickColor);
    // A body draws with its own materials' effects, which need not be the
    // units' shared one: each gets the unit's colour, or the body would draw
    // with the colour the last picked thing left there.
    if (unit->m_pModel && unit->m_pModel->m_pEntity && unit->m_pModel->m_pEntity->Object) {
        // Starting from the shared effect, already set above, skips it and runs of materials with
        // the same effect. An effect that comes up again later is merely set a second time.
        const Zelkor::ZKMaterialEffect* last = effect;
        for (const Zelkor::ZKMaterial* material : unit->m_pModel->m_pEntity->Object->m_Materials)
            if (material && material->Effect && material->Effect != last) {
                last = material->Effect;
                SetPointer(material->Effect->D3DEffect, unit->m_PickColor);
            }
    }
    unit->Render(4, g_pBLTimer ? g_pBLTimer->m_fScaledFrameTicks : 0.0f);
}

void BLSelection::RenderDecalPick(BLStaticTerrainDecal* decal) {
    ID3DXEffect* effect = decal->m_pMaterial && decal->m_pMaterial->Effect
                              ? decal->m_pMaterial->Effect->D3DEffect
                              : nullptr;
    SetPointer(effect, decal->m_vPickColor);
    // The current decal is set just for the length of the Render call and cleared afterwards, so
    // no pointer to it is left behind.
    BLStaticTerrainDecal::s_pCurrentDecal = decal;
    decal->Render(0.0f);
    BLStaticTerrainDecal::s_pCurrentDecal = nullptr;
}

// ---- The image ------------------------------------------------------------------------------

void BLSelection::CreatePickImage() {
    if (!ZK.Device)
        return;
    // GetRenderTargetData copies only between surfaces of the same size and format, and into
    // system memory, so the target and the read-back surface below must be changed together.
    m_pRenderTarget =
        new Zelkor::ZKRenderTarget(0, PickSize, PickSize, "RTSelection", D3DFMT_A8R8G8B8, 0);
    if (FAILED(ZK.Device->CreateOffscreenPlainSurface(
            PickSize, PickSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &m_pReadbackSurface, nullptr)))
        m_pReadbackSurface = nullptr;
}

void BLSelection::RenderPickImage() {
    const int editorMode = EditorMode();
    if (editorMode < 1 || editorMode > 4)
        return;
    // The timer runs down only in modes 1 to 4. It restarts at the full period instead of carrying
    // the excess over: at 0.016 s a frame, 0.1 falls to -0.012 on the seventh frame, which draws,
    // and one long frame still gives a single image.
    m_fPickTimer -= UnscaledFrameSeconds();
    if (m_fPickTimer > 0.0f)
        return;
    m_fPickTimer = PickPeriod;
    if (!m_pRenderTarget || !m_pRenderTarget->Texture || !ZK.Device)
        return;
    // The back buffer has to be saved before the target replaces it; the matching restore is at
    // the end, and no return may come between the two.
    m_pRenderTarget->SaveBackBuffer();
    m_pRenderTarget->SetActive();
    // Colour 0 marks a pixel where nothing was drawn, and ReadBackPick skips it. Depth 1 is the
    // far end, so whatever is drawn first passes the depth test.
    ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // Fog would mix its own colour into the flat pick colours, and they would no longer match any
    // object when read back.
    const int fog = ZK.Fog.State;
    ZK.Fog.SetState(0);
    // The pick passes set no states of their own. A pick colour's alpha is
    // part of its code (nought for the first thousands), so blending, left on
    // by the dragged frame's fill drawn just before, would leave the image
    // empty; and the nearest object must win each pixel.
    const D3DRENDERSTATETYPE opaque[] = {D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ALPHABLENDENABLE,
                                         D3DRS_ALPHATESTENABLE};
    const DWORD wanted[] = {TRUE, TRUE, FALSE, FALSE};
    DWORD before[std::size(opaque)];
    for (std::size_t i = 0; i < std::size(opaque); ++i) {
        before[i] = ZK.RenderStates[opaque[i]];
        ZK.SetRenderState(opaque[i], wanted[i]);
    }

    ZK.SetTechniqueOverrideName("RenderSelection");
    for (BLUnit* unit : Units()) {
        // Units with these two ownerships are left out of the image, so a frame cannot pick them
        // from it.
        const BLOwnership ownership = unit->GetOwnership();
        if (ownership == BLOwnership::Outside || ownership == BLOwnership::Reset)
            continue;
        if (IsUnassigned(unit->m_PickColor))
            std::copy_n(AllocatePickColor(), 4, unit->m_PickColor);
        RenderUnitPick(unit);
    }
    ZK.SetTechniqueOverrideName(nullptr);
    // Units are drawn in all four modes, entities in mode 1 and decals in mode 2. They share one
    // depth buffer, so a nearer entity or decal hides a unit behind it from the pick.
    if (editorMode == 1) {
        ZK.SetTechniqueOverrideName("RenderSelection");
        RenderEntityPicks();
        ZK.SetTechniqueOverrideName(nullptr);
    } else if (editorMode == 2) {
        ZK.SetTechniqueOverrideName("RenderSelection");
        for (BLStaticTerrainDecal* decal : StaticDecals()) {
            if (IsUnassigned(decal->m_vPickColor))
                std::copy_n(AllocatePickColor(), 4, decal->m_vPickColor);
            RenderDecalPick(decal);
        }
        ZK.SetTechniqueOverrideName(nullptr);
    }

    for (std::size_t i = 0; i < std::size(opaque); ++i)
        ZK.SetRenderState(opaque[i], before[i]);
    ZK.Fog.SetState(fog);
    ZK.SetTechniqueOverride(0);
    ZK.SetTechniqueOverrideName(nullptr);
    // Direct3D 9 resets the viewport to the whole surface when the render target changes, so the
    // world's viewport is set again after the back buffer is back in place.
    m_pRenderTarget->RestoreBackBuffer();
    if (g_pWorldScene)
        g_pWorldScene->Viewport().SetActive();
}

// ---- The editor's pick ----------------------------------------------------------------------

void BLSelection::EditorPickInFrame() {
    const int editorMode = EditorMode();
    if (editorMode == 3) {
        PickPathPoint();
        return;
    }
    if (editorMode == 1 && EditorPage() != ObjectsPage) {
        if (EditorPage() == ParticlesPage)
            PickEmitters();
        return;
    }
    // Without Shift or left Ctrl a new frame replaces the decal selection. This must come before
    // the read-back, since PickColour leaves a decal alone if it is still selected.
    if (editorMode == 2 && !ShiftOrLeftCtrlHeld() && g_pBLTerrain)
        g_pBLTerrain->DeselectAllDecals();
    if (editorMode == 1 || editorMode == 2)
        ReadBackPick();
}

// Turns the frame from screen pixels into image pixels, with x1 and y1 just past the last pixel
// read. At a scale of 0.25, a frame from 100 to 300 gives 25 to 75; a click at 100 gives 25 to 25,
// which is widened to 26 so that one column is read.
void BLSelection::PickRectangle(int& x0, int& y0, int& x1, int& y1) const {
    const D3DXVECTOR3 low = GetFrameMin(), high = GetFrameMax();
    float left = low.x * m_fScaleX, right = high.x * m_fScaleX;
    float top = low.y * m_fScaleY, bottom = high.y * m_fScaleY;
    if (right - left == 0.0f)
        right = left + 1.0f;
    if (bottom - top == 0.0f)
        bottom = top + 1.0f;
    // A frame dragged past the window's edge reads nothing outside the image.
    const auto clamp = [](float v) {
        // Converting NaN or infinity to int is undefined, so such values become 0. Others are
        // clamped to 0 to 256 and cut to whole pixels; 256 is allowed because the end is
        // exclusive.
        return std::isfinite(v) ? int(std::clamp(v, 0.0f, float(PickSize))) : 0;
    };
    x0 = clamp(left);
    x1 = clamp(right);
    y0 = clamp(top);
    y1 = clamp(bottom);
}

void BLSelection::ReadBackPick() {
    if (!m_pRenderTarget || !m_pRenderTarget->Texture || !m_pRenderTarget->Texture->D3DTexture ||
        !m_pReadbackSurface || !ZK.Device)
        return;
    IDirect3DSurface9* level = nullptr;
    if (FAILED(m_pRenderTarget->Texture->D3DTexture->GetSurfaceLevel(0, &level)))
        return;
    const HRESULT copied = ZK.Device->GetRenderTargetData(level, m_pReadbackSurface);
    // GetSurfaceLevel added a reference, so the level is released here, before the copy's result
    // is looked at, and no path leaks it.
    level->Release();
    D3DLOCKED_RECT locked{};
    // If the copy failed, the lock is not attempted, so this return leaves nothing to unlock.
    if (FAILED(copied) || FAILED(m_pReadbackSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    PickRectangle(x0, y0, x1, y1);
    // Pitch is in bytes and a row may be padded, so rows are stepped by Pitch / 4 pixels, not by
    // the image width.
    const int stride = locked.Pitch / 4 >= PickSize ? locked.Pitch / 4 : PickSize;
    const auto* pixels = static_cast<const std::uint32_t*>(locked.pBits);
    // Each colour is decoded once per pick: a decal that a held Ctrl takes
    // out of the selection stays out, whatever the number of its pixels.
    std::vector<std::uint32_t> seen;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t pixel =
                pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)];
            if (pixel == 0 || std::find(seen.begin(), seen.end(), pixel) != seen.end())
                continue;
            seen.push_back(pixel);
            // The pixel holds alpha, red, green and blue from the top byte down, while the colour
            // array is in the order red, green, blue, alpha. 0x00804020 becomes 0.5, 0.25, 0.125,
            // 0.
            const float colour[4] = {float(pixel >> 16 & 0xFF) / 256.0f,
                                     float(pixel >> 8 & 0xFF) / 256.0f,
                                     float(pixel & 0xFF) / 256.0f, float(pixel >> 24) / 256.0f};
            PickColour(colour);
        }
    m_pReadbackSurface->UnlockRect();
}

// Looks through what is already selected first, so a selected unit or entity ends the search
// unchanged. Then unselected units, entities and decals are tried in that order, and the first
// match ends the search.
void BLSelection::PickColour(const float* colour) {
    BLPlayer* player = LocalPlayer();
    if (player)
        for (BLUnit* unit : player->m_SelectedUnits)
            if (SameColour(unit->m_PickColor, colour))
                return;
    if (IsSelectedEntityColour(colour))
        return;
    if (g_pBLTerrain)
        for (BLStaticTerrainDecal* decal : g_pBLTerrain->m_SelectedDecals)
            if (SameColour(decal->m_vPickColor, colour)) {
                // The return below follows in either case, so the loop does not step on through a
                // list that DeselectDecal may have changed.
                if (LeftCtrlHeld())
                    g_pBLTerrain->DeselectDecal(decal);
                return;
            }
    for (BLUnit* unit : Units())
        if (!IsSelected(unit) && SameColour(unit->m_PickColor, colour)) {
            if (AddToSelection(unit))
                unit->PlaySelectSound();
            return;
        }
    if (SelectEntityByColour(colour))
        return;
    // A decal without a colour must be passed over: its zeros lie within the threshold of a very
    // dark pixel such as 0x00000001, so it would be picked without having been drawn.
    for (BLStaticTerrainDecal* decal : StaticDecals())
        if (!IsUnassigned(decal->m_vPickColor) && SameColour(decal->m_vPickColor, colour)) {
            // The flag and the terrain's list change together, and testing the flag keeps a decal
            // from being listed twice.
            if (!decal->m_bSelected && g_pBLTerrain) {
                decal->m_bSelected = true;
                g_pBLTerrain->m_SelectedDecals.push_back(decal);
            }
            return;
        }
}

std::vector<BLPlacedParticleSystem*> BLSelection::EditorEmitters() const {
    std::vector<BLPlacedParticleSystem*> emitters;
    if (g_pWorldScene)
        for (BLPlacedParticleSystem* system : g_pWorldScene->PlacedParticleSystems())
            if (system && system->m_bHasEmitter)
                emitters.push_back(system);
    return emitters;
}

void BLSelection::PickEmitters() {
    if (!g_pEditorView)
        return;
    // The frame is used in screen pixels, unscaled, because WorldToScreen's result is compared
    // with it directly and the pick image plays no part.
    const D3DXVECTOR3 low = GetFrameMin(), high = GetFrameMax();
    for (BLPlacedParticleSystem* emitter : EditorEmitters()) {
        D3DXVECTOR2 screen;
        BL_Util::WorldToScreen(emitter->m_vOrigin, nullptr, screen);
        if (Inside(screen, low.x, low.y, high.x, high.y))
            g_pEditorView->SelectedParticleSystems().push_back(emitter);
    }
}

void BLSelection::PickPathPoint() {
    if (!g_pEditorView || !g_pWorldScene || EditorPathBusy())
        return;
    D3DXVECTOR3 low = GetFrameMin(), high = GetFrameMax();
    // A click or small frame gets a margin, each axis on its own, as a point is hard to hit
    // exactly. A click at x = 300 searches 260 to 340, and a frame 15 wide becomes 95, while one
    // 20 wide stays as it is.
    if (high.x - low.x < 20.0f) {
        low.x -= 40.0f;
        high.x += 40.0f;
    }
    if (high.y - low.y < 20.0f) {
        low.y -= 40.0f;
        high.y += 40.0f;
    }
    // The first point in path order that falls inside is taken, not the nearest to the frame's
    // centre. If none does, the editor's path point is left unchanged.
    for (BLCameraPathPoint* point : g_pWorldScene->GetCameraPath().m_Points) {
        D3DXVECTOR2 screen;
        BL_Util::WorldToScreen(
            D3DXVECTOR3(point->m_Matrix._41, point->m_Matrix._42, point->m_Matrix._43), nullptr,
            screen);
        if (Inside(screen, low.x, low.y, high.x, high.y)) {
            g_pEditorView->SelectPathPoint(point);
            return;
        }
    }
}
