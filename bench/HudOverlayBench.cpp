// The HUD's marks over a crowd: level60 at 1024 x 768 on the OpenGL back end
// with 500 more riflemen in sight and Alt held, so that every unit shows its
// health bar, its cover icon and its type icon; the HUD's Render and Update
// per frame, beside the same number of quads (three a unit) drawn straight
// through the device from one vertex array, in the same run. The game root is
// the build's generated tree; the user's folders go to a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "Level60Scene.h"

namespace {

constexpr int CrowdSize = 500;

struct Level : Level60Scene {
    Level()
        : Level60Scene("hud-bench", [](BLGameSettings& settings) { settings.g_ShowUnitType = 1; }) {
        if (!Loaded() || !g_pBLAllUnits || !g_pBLGameUI || !g_pBLGameUI->m_pHUD)
            return;
        // The program's window input is not here: the benchmark holds Alt.
        if (!g_pBLSelection)
            Selection = std::make_unique<BLSelection>();
        if (!g_pBLInput)
            Input = std::make_unique<BLInput>();
        // A camera high over the local base; the crowd stands in a grid
        // before it.
        Look(D3DXVECTOR3(8600, 6000, 2400), D3DXVECTOR3(8600, 600, 7400));
        const int rifleman = BLAllUnits::GetTypeId("RussianInfantry");
        for (int i = 0; i < CrowdSize; ++i) {
            BLUnit* unit = g_pBLAllUnits->CreateUnit(rifleman, "HudOverlayBench", 0, true);
            if (!unit)
                break;
            const float x = 6100.0f + float(i % 25) * 200.0f, z = 5400.0f + float(i / 25) * 200.0f;
            unit->SetPosition(D3DXVECTOR3(x, g_pBLTerrain->GetHeight(x, z), z));
            unit->SetOwnership(BLOwnership::LocalCounted, 1);
            unit->m_bPlaced = true;
            App.AddUnit(unit);
            Crowd.push_back(unit);
            ++Made;
        }
        g_pBLInput->m_bAlt = 1;
        // The models take their pose (the logic frame's work), then one frame
        // sets the view, lists the drawn units and makes the pools.
        for (BLUnit* unit : App.m_Units)
            if (unit->m_pModel)
                unit->m_pModel->Update(0.0f);
        App.Render();
        // The crowd's bodies are not posed here; it counts as drawn, as a
        // crowd in sight is.
        for (BLUnit* unit : Crowd)
            unit->m_bDrawn = true;
        Ready = true;
    }
    ~Level() {
        // The interface's input and selection go before the level.
        Input.reset();
        Selection.reset();
    }
    int Made = 0;
    std::vector<BLUnit*> Crowd;
    bool Ready = false;
    std::unique_ptr<BLSelection> Selection;
    std::unique_ptr<BLInput> Input;
};

Level& TheLevel() {
    static Level level;
    return level;
}

void BM_HudMarksOverACrowd(benchmark::State& state) {
    Level& level = TheLevel();
    if (!level.Window || !level.Ready) {
        state.SkipWithError("no OpenGL device or level60 did not load");
        return;
    }
    BLHUDInterface& hud = *g_pBLGameUI->m_pHUD;
    for (auto _ : state) {
        Zelkor::ZK.NewFrame();
        // The world's matrices, as the frame has them when the HUD draws.
        level.App.m_Viewport.SetActive();
        level.Camera.SetActive();
        hud.Render();
        hud.Update(1.0f);
        Zelkor::ZK.RenderFrame();
    }
    state.counters["units"] = level.Made;
    state.counters["drawn"] = double(hud.UnitsOnScreen().size());
    state.counters["bars"] = hud.m_iHealthBarsUsed;
    state.counters["buffs"] = hud.m_iBuffIconsUsed;
}
BENCHMARK(BM_HudMarksOverACrowd)->Unit(benchmark::kMillisecond);

// The floor: three textured quads a unit, one draw each, from one array.
void BM_AsManyQuadsStraight(benchmark::State& state) {
    Level& level = TheLevel();
    if (!level.Window || !level.Ready) {
        state.SkipWithError("no OpenGL device or level60 did not load");
        return;
    }
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
        float u, v;
    };
    const int quads = 3 * CrowdSize;
    std::vector<Vertex> vertices;
    vertices.reserve(std::size_t(quads) * 4);
    for (int i = 0; i < quads; ++i) {
        const float x = float(i % 40) * 25.0f, y = float(i / 40) * 20.0f;
        for (int corner = 0; corner < 4; ++corner) {
            const float cx = float(corner & 1), cy = float(corner >> 1);
            vertices.push_back({x + cx * 20.0f, y + cy * 6.0f, 0, 1, 0xFFFFFF00u, cx, cy});
        }
    }
    IDirect3DDevice9* device = Zelkor::ZK.Device;
    for (auto _ : state) {
        Zelkor::ZK.NewFrame();
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        for (int i = 0; i < quads; ++i)
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, &vertices[std::size_t(i) * 4],
                                    sizeof(Vertex));
        Zelkor::ZK.RenderFrame();
    }
    state.counters["quads"] = quads;
}
BENCHMARK(BM_AsManyQuadsStraight)->Unit(benchmark::kMillisecond);

} // namespace
