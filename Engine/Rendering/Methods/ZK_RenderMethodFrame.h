// The pieces the built-in render methods are made of: state sends through the
// engine's caches, the recurring state groups and the three frames (textured,
// untextured, untextured with environment and cull first) in which a method's
// fixed states run only when another method's are on the device; and the
// shared parts of the multi-texture methods (bump, specular, modulate, blend).
#pragma once

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor::MethodFrame {

inline void RS(D3DRENDERSTATETYPE state, DWORD value) {
    ZK.SetRenderState(state, value);
}
inline void TSS(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    ZK.SetTextureStageState(stage, type, value);
}
inline bool Hardware() {
    return ZK.Settings.HardwarePipeline != 0;
}
inline bool AlphaBlend() {
    return ZK.Caps.AlphaBlend != 0;
}

// In the hardware pipeline the device lights from the material, not from
// vertex colours.
inline void HardwareLighting() {
    if (Hardware()) {
        RS(D3DRS_COLORVERTEX, FALSE);
        RS(D3DRS_LIGHTING, TRUE);
    }
}
inline void AlphaTestFrom(DWORD reference) {
    RS(D3DRS_ALPHATESTENABLE, TRUE);
    RS(D3DRS_ALPHAREF, reference);
    RS(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
}
inline void BlendSourceAlpha(DWORD destination) {
    RS(D3DRS_ALPHABLENDENABLE, TRUE);
    RS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    RS(D3DRS_DESTBLEND, destination);
}
inline void AlphaTextureTimesDiffuse() {
    TSS(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    TSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    TSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}
// A material's own style may have left anything; the fixed states of the
// other methods assume the "Default" style beneath them.
inline void DefaultAfterRenderStyle() {
    if (ZK.LastRenderMethod == 2)
        ZK.DefaultRenderStyle.SetActive();
}
// One-sided lighting unless the face asks for both sides (flag bit value 4).
void OneSidedFromFace();

// Frame T (and T+q with `whileQueued`): material block, state-set test,
// "Default" after the render-style method, the fixed states.
template <class Fixed> void TexturedFrame(int stateSet, bool whileQueued, Fixed fixed) {
    if (ZK.DrawImmediate)
        ZK.MaterialBlock();
    if ((ZK.DrawImmediate || whileQueued) && ZK.LastRenderMethod != stateSet) {
        DefaultAfterRenderStyle();
        fixed();
        ZK.LastRenderMethod = stateSet;
    }
}

// Frame U: no material block; the cull mode follows the material in the
// hardware pipeline whether the fixed states were sent or not.
template <class Fixed> void UntexturedFrame(int stateSet, Fixed fixed) {
    if (!ZK.DrawImmediate)
        return;
    if (ZK.LastRenderMethod != stateSet) {
        DefaultAfterRenderStyle();
        fixed();
        ZK.LastMaterial = ZK.CurrentMaterial;
        ZK.LastRenderMethod = stateSet;
    }
    if (Hardware())
        ZK.SetMaterialCullMode();
}

// Frame U with stage 0's environment mapping and the cull mode set from the
// material on every call, before the state-set test.
template <class Fixed> void UntexturedFrameEnvironmentFirst(int stateSet, Fixed fixed) {
    if (!ZK.DrawImmediate)
        return;
    if (Hardware()) {
        ZK.SetStageEnvironmentMapping(0);
        ZK.SetMaterialCullMode();
    }
    if (ZK.LastRenderMethod != stateSet) {
        DefaultAfterRenderStyle();
        fixed();
        ZK.LastMaterial = ZK.CurrentMaterial;
        ZK.LastRenderMethod = stateSet;
    }
}

// Stage s: operation with its two colour arguments, in that order.
inline void StageOp(DWORD stage, DWORD op, DWORD arg1, DWORD arg2) {
    TSS(stage, D3DTSS_COLOROP, op);
    TSS(stage, D3DTSS_COLORARG1, arg1);
    TSS(stage, D3DTSS_COLORARG2, arg2);
}
inline void StageAlphaOff(DWORD stage) {
    TSS(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}
inline void StageOff(DWORD stage) {
    TSS(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
}
// The device lights (colour vertex off, lighting on) or takes the diffuse
// colour from the vertices (colour vertex on, lighting off), in the hardware
// pipeline only.
inline void VertexColorLighting() {
    if (Hardware()) {
        RS(D3DRS_COLORVERTEX, TRUE);
        RS(D3DRS_LIGHTING, FALSE);
        RS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    }
}
inline void BlendingOff() {
    if (AlphaBlend())
        RS(D3DRS_ALPHABLENDENABLE, FALSE);
}

// The material block of the multi-texture methods: textures of every stage,
// then in the hardware pipeline the environment mapping of stages 0 to
// `stages` - 1 and the cull mode. `keepMaterial` false makes it run again on
// the next call.
void MultiStageMaterialBlock(int stages, bool keepMaterial = true);
// Writes environment-mapped coordinates of `stage` (1 or more) from each
// corner's turned normal into the stage's extra coordinate set, when the
// material maps that stage; a triangle without that set is left alone.
void StageEnvironmentCoords(int stage);
// Each corner lit by the engine's lights (one-sided unless the face says).
void LitVertexColors();
// Colour and alpha on all three vertices.
void VertexColors(float red, float green, float blue, float alpha);

} // namespace Zelkor::MethodFrame
