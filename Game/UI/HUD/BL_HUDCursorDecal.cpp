// The ground decal under the cursor that shows what the local player's
// command mode will hit (cover, stop time, grenade, air strike, mines, time
// ghosts, reconnaissance, dispel), and the attack-ground button that enters
// the grenade or area-attack mode. The terrain owns and frees the decals.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_AbilityTable.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Match/BL_Player.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_HumanUnit.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

// How each decal mode looks: its texture and further animation frames, size
// (0: from the selection's splash), alpha, tint (r < 0: the texture's own),
// seconds per frame and spin.
struct DecalLook {
    const char* Texture;
    const char* FramePattern; // printf pattern of the frames after the first, or null
    int Frames;               // frames in all
    float Size, Alpha, Red, Green, Blue, FrameTime, Spin;
};

constexpr DecalLook Looks[] = {
    {nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"Protection_Decal.dds", nullptr, 1, 500, 255, -1, -1, -1, 0, 0},
    {"ExplosionWave.dds", nullptr, 1, 3000, 255, 174, 152, 200, 0, 0},
    {"ExplosionWave.dds", nullptr, 1, 0, 255, 255, 10, 10, 0, 0},
    {"AirStrike_Frame00.dds", "AirStrike_Frame%02d.dds", 3, 6000, 255, 255, 0, 0, 0.5f, 0.5f},
    {"SetMine.dds", nullptr, 1, 1000, 255, 150, 150, 150, 0, 0.5f},
    {"TimeGhost_Frame00.dds", "TimeGhost_Frame%02d.dds", 7, 1800, 180, 150, 185, 255, 0.1f, -0.5f},
    {"AirRecon.dds", nullptr, 1, 10000, 255, 25, 255, 25, 0, 0.5f},
    {"ExplosionWave.dds", nullptr, 1, 4000, 255, 150, 150, 250, 0, 0},
};
constexpr int NumDecalModes = static_cast<int>(std::size(Looks));

// The pulse of the cover and mine decals, 0.4 to 1.
float Pulse(float seconds) {
    return (0.5f + std::sin(7.0f * seconds) * 0.5f) * 0.6f + 0.4f;
}

} // namespace

int BLHUDInterface::CursorDecalMode(BLCommandMode commandMode, bool overCover, bool areaAttack) {
    if (const BLSpecialAbilityRow* ability = FindSpecialAbility(commandMode))
        return ability->CursorDecal;
    switch (commandMode) {
    case BLCommandMode::StopTime:
        return 2;
    case BLCommandMode::LayMines:
        return 5;
    case BLCommandMode::Grenades:
        return 3;
    default:
        return overCover ? 1 : areaAttack ? 3 : 0;
    }
}

void BLHUDInterface::ChooseCursorDecal() {
    const BLPlayer* player = LocalPlayer();
    const D3DXVECTOR3 point =
        g_pBLInput ? g_pBLInput->m_vGroundPoint : D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    const bool editing = g_pGameState && g_pGameState->Editing();
    if (!player || editing || point.x == FLT_MAX || !player->ValidateOrderPoint(point)) {
        UpdateCursorDecal(0, point);
        return;
    }
    const bool areaAttack = g_pBLSelection && player->m_bTargetAtGroundPoint;
    UpdateCursorDecal(CursorDecalMode(player->m_iCommandMode, m_bCursorOverCover, areaAttack),
                      point);
}

void BLHUDInterface::UpdateCursorDecal(int mode, const D3DXVECTOR3& point) {
    if (mode != m_iCursorDecalMode && m_pCursorDecal) {
        // The terrain lets it fade and gives it back to the pool.
        m_pCursorDecal->SetAlphaChange(-50.0f);
        m_pCursorDecal = nullptr;
        m_iCursorDecalMode = mode;
        return;
    }
    if (!m_pCursorDecal && mode > 0 && mode < NumDecalModes && g_pBLTerrain) {
        const DecalLook& look = Looks[mode];
        float size = look.Size;
        if (mode == 3) {
            float splash = 0.0f;
            if (const BLPlayer* player = LocalPlayer())
                for (const BLUnit* unit : player->m_SelectedUnits)
                    if (unit)
                        splash = std::max(splash, unit->m_fSplashRadius);
            size = 2.0f * splash;
        }
        auto* decal = new BLStaticTerrainDecal;
        decal->m_vPosition = point;
        // A decal of no size would fill the ground with its texture's texels.
        if (size > 0.0f)
            decal->Setup(look.Texture, "", "", size, size, 0.0f);
        if (decal->m_pDecal) {
            decal->SetAlpha(look.Alpha);
            if (look.Red >= 0.0f)
                decal->SetColor(look.Red, look.Green, look.Blue);
            decal->EnableLighting();
            for (int frame = 1; frame < look.Frames; ++frame) {
                char name[64];
                std::snprintf(name, sizeof name, look.FramePattern, frame);
                decal->AddAnimationFrame(name);
            }
            decal->SetFrameTime(look.FrameTime);
            decal->SetSpin(look.Spin);
        }
        // A decal the terrain cannot draw (texture missing) is not kept.
        if (g_pBLTerrain->AddDynamicDecal(decal))
            m_pCursorDecal = decal;
        else
            delete decal;
    }
    if (m_pCursorDecal) {
        if (mode == 1 || mode == 5) {
            const float pulse = Pulse(GameSeconds());
            m_pCursorDecal->SetAlpha(pulse * (mode == 1 ? 255.0f : 220.0f));
        }
        if (mode == 1 && g_pWorldScene)
            if (const auto* camera =
                    dynamic_cast<const BLStrategicCamera*>(g_pWorldScene->Camera()))
                m_pCursorDecal->Rotate(camera->m_fYaw + 180.0f - m_pCursorDecal->m_fRotation);
        m_pCursorDecal->SetPosition(point);
    }
    m_iCursorDecalMode = mode;
}

void BLHUDInterface::OnAttackGroundButton() {
    BLPlayer* player = LocalPlayer();
    if (!player)
        return;
    const std::vector<BLUnit*>& selected = player->m_SelectedUnits;
    // Riflemen throw grenades at the point; the order then attacks the area.
    const bool rifleman = std::any_of(selected.begin(), selected.end(), [](const BLUnit* unit) {
        return unit && unit->IsType(BLUnitTypeId::RussianInfantry) &&
               dynamic_cast<const BLHumanUnit*>(unit);
    });
    if (rifleman) {
        RunKeyOperation(KeyOperation::Grenade);
        player->m_iGrenadeStep = 2;
        return;
    }
    const bool areaAttack = std::any_of(selected.begin(), selected.end(), [](const BLUnit* unit) {
        return unit && unit->CanAttackSquare();
    });
    if (selected.empty() || player->m_bPlacingBuilding || !areaAttack)
        return;
    if (g_pBLSelection)
        player->m_bTargetAtGroundPoint = true;
    player->m_iCommandMode = BLCommandMode::AttackGround;
    if (g_pBLGameUI)
        g_pBLGameUI->ShowAttackCursor();
}
