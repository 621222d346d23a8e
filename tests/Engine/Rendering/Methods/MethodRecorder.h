// Shared set-up of the multi-texture render-method state tests: the engine on
// the recording device with one current triangle and material, every cached
// state poisoned so each state a method sends reaches the recorder, and
// shorthands that spell recorded calls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/RecordingEngine.h"

namespace MethodRecording {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;
using Calls = std::vector<std::string>;

// The text must match RecordedCall::Text() character for character, with decimal numbers and no
// space after the comma: RS(D3DRS_ALPHABLENDENABLE, TRUE) is SetRenderState(27,1).
inline std::string RS(D3DRENDERSTATETYPE state, DWORD value) {
    return "SetRenderState(" + std::to_string(state) + "," + std::to_string(value) + ")";
}
inline std::string TS(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    return "SetTextureStageState(" + std::to_string(stage) + "," + std::to_string(type) + "," +
           std::to_string(value) + ")";
}
// Direct3D takes float states as raw bits in a DWORD, not as a converted number: Bits(256) is
// 0x43800000. Copying the bytes avoids breaking the aliasing rules.
inline DWORD Bits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
// Stage s: OP(A1, A2) in the order operation, argument 1, argument 2.
inline Calls Op(DWORD stage, DWORD op, DWORD arg1, DWORD arg2) {
    // The order matters, since whole sequences are compared element by element.
    return {TS(stage, D3DTSS_COLOROP, op), TS(stage, D3DTSS_COLORARG1, arg1),
            TS(stage, D3DTSS_COLORARG2, arg2)};
}
inline std::string AlphaOff(DWORD stage) {
    return TS(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}
// A disabled colour operation ends the texture cascade, so the stages above it need no call of
// their own.
inline std::string StageOff(DWORD stage) {
    return TS(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
}
inline std::string Shade(DWORD mode) {
    return RS(D3DRS_SHADEMODE, mode);
}
inline std::string AlphaTest(DWORD on) {
    return RS(D3DRS_ALPHATESTENABLE, on);
}
inline std::string Blend(DWORD on) {
    return RS(D3DRS_ALPHABLENDENABLE, on);
}
inline std::string Src(DWORD factor) {
    return RS(D3DRS_SRCBLEND, factor);
}
inline std::string Dest(DWORD factor) {
    return RS(D3DRS_DESTBLEND, factor);
}
inline Calls Join(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
// Finds the exact value at any position, for checks where the order and the other states don't
// matter.
inline bool Has(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}
// No state of these kinds in the calls.
inline bool HasNone(const Calls& calls, std::initializer_list<D3DRENDERSTATETYPE> states) {
    // Searching back from position 0 tests only the start of the text. The comma in the prefix
    // keeps D3DRS_DESTBLEND (20) from matching state 206.
    for (D3DRENDERSTATETYPE s : states)
        for (const std::string& call : calls)
            if (call.rfind("SetRenderState(" + std::to_string(s) + ",", 0) == 0)
                return false;
    return true;
}

// A state test calls Poison, then the method, then States. A vertex-block test calls FillTriangle
// instead, which turns the vertex work on.
class MethodRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        D3D9::EnableRecorder(true);
        ZK.CurrentMaterial = &material;
        // The corners can be reached from the face and through the engine's current pointers, and
        // both ways lead to the same vertices and data.
        for (int k = 0; k < 3; ++k) {
            face.Vertices[k] = &vertices[k];
            vertices[k].Data = &data[k];
            ZK.CurrentVertices[k] = &vertices[k];
            ZK.CurrentVertexData[k] = &data[k];
        }
        ZK.CurrentFace = &face;
        face.Material = &material;
    }
    void TearDown() override {
        for (int k = 0; k < 3; ++k)
            ZK.CurrentVertices[k] = nullptr, ZK.CurrentVertexData[k] = nullptr;
        for (float*& cursor : ZK.TexCoordSetCursors)
            cursor = nullptr;
        ZK.CurrentFace = nullptr;
        // LastMaterial may still hold the address of a material local to the test body, which is
        // gone by now.
        ZK.CurrentMaterial = ZK.LastMaterial = nullptr;
        ZK.CurrentPass = 0;
        RecordingEngine::Stop(window);
    }
    void Poison(bool hardware, bool alphaBlend) {
        // The cache drops a call whose value it already holds. This value matches no expected
        // state, so the first call for a state gets through and a repeat of it doesn't.
        for (DWORD& s : ZK.RenderStates)
            s = 0xDEADBEEF;
        for (auto& stage : ZK.TextureStageStates)
            for (DWORD& s : stage)
                s = 0xDEADBEEF;
        // Only the address counts: it differs from null and from a real texture's. Nothing may
        // call through it.
        static int dummy;
        ZK.BoundTextures[0] = reinterpret_cast<IDirect3DBaseTexture9*>(&dummy);
        ZK.Settings.HardwarePipeline = hardware ? 1 : 0;
        ZK.Caps.AlphaBlend = alphaBlend ? 1 : 0;
        // No method has this number, so the next one can't take itself for the active method and
        // skip its states.
        ZK.LastRenderMethod = -1;
        ZK.LastMaterial = &material; // the material block is tested on its own
        ZK.DrawImmediate = 1;
        ZK.ComputeVertices = 0;
        ZK.CurrentPass = 1;
        // Clearing comes last, so the record starts with the method's own calls.
        D3D9::ClearRecorder();
    }
    // Keeps the calls in the order they were sent and leaves out other kinds.
    static Calls States() {
        Calls found;
        for (const D3D9::RecordedCall& call : D3D9::RecordedCalls())
            if (call.name == "SetRenderState" || call.name == "SetTextureStageState" ||
                call.name == "SetTexture")
                found.push_back(call.Text());
        return found;
    }
    // Vertex-block input: corner colours, turned normals, extra sets.
    void FillTriangle() {
        ZK.DrawImmediate = 0;
        ZK.ComputeVertices = 1;
        // Red is in the lowest byte, then green and blue: corner 1 unpacks to (40, 50, 60).
        face.Colors[0] = 10u | 20u << 8 | 30u << 16;
        face.Colors[1] = 40u | 50u << 8 | 60u << 16;
        face.Colors[2] = 70u | 80u << 8 | 90u << 16;
        for (int k = 0; k < 3; ++k) {
            face.u[k] = 0.1f * float(k + 1);
            face.v[k] = 0.2f * float(k + 1);
            // The x component differs at each corner (0, 0.2, 0.4), so mixed-up corners show in
            // the mapped coordinates.
            vertices[k].nx2 = 0.2f * float(k), vertices[k].ny2 = 0.5f, vertices[k].nz2 = -0.4f;
        }
        for (int s = 0; s < 2; ++s) {
            // No mapped coordinate here comes out as −7, so a value still at −7 proves that the
            // set wasn't written.
            std::fill(std::begin(sets[s]), std::end(sets[s]), -7.0f);
            ZK.TexCoordSetCursors[s] = sets[s];
        }
    }

    ZKMaterial material;
    ZK_VERTEX vertices[3] = {};
    ZK_VERTEX_DATA data[3] = {};
    ZK_FACE face{};
    // Index 0 is the set of stage 1 and index 1 that of stage 2; each holds three u values, then
    // three v values.
    float sets[2][6] = {};
    HWND window = nullptr;
};

} // namespace MethodRecording
