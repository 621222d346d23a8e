// The bump-mapped, specular, modulate and blend render methods in their first
// form: each runs the frame every fixed-function method shares — material
// block, state-set test, "Default" style after the render-style method, its
// state-set value, unlit textured vertices — without fixed states of its own.
#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

namespace {

void SharedFrame(int stateSet) {
    ZK.MaterialBlock();
    if (ZK.DrawImmediate && ZK.LastRenderMethod != stateSet) {
        if (ZK.LastRenderMethod == 2)
            ZK.DefaultRenderStyle.SetActive();
        ZK.LastRenderMethod = stateSet;
    }
    if (ZK.ComputeVertices)
        ZK.SetUnlitTexturedVertices();
}

} // namespace

void ZKEngine::LightFunc_GOURTEX_BUMP_ADD() {
    SharedFrame(96);
}

void ZKEngine::LightFunc_GOURTEX_BUMP_MOD() {
    SharedFrame(97);
}

void ZKEngine::LightFunc_GOURTEX_BUMP_MOD2X() {
    SharedFrame(98);
}

void ZKEngine::LightFunc_GOURTEX_BUMP_MOD4X() {
    SharedFrame(99);
}

void ZKEngine::LightFunc_RGBTEX_BUMP_ADD() {
    SharedFrame(100);
}

void ZKEngine::LightFunc_RGBTEX_BUMP_MOD() {
    SharedFrame(101);
}

void ZKEngine::LightFunc_RGBTEX_BUMP_MOD2X() {
    SharedFrame(102);
}

void ZKEngine::LightFunc_RGBTEX_BUMP_MOD4X() {
    SharedFrame(103);
}

void ZKEngine::LightFunc_TRANSTEX_BUMP_ADD() {
    SharedFrame(104);
}

void ZKEngine::LightFunc_LIGHTMAP_ADD_BUMP_ADD() {
    SharedFrame(105);
}

void ZKEngine::LightFunc_RIPPLE_BUMP() {
    SharedFrame(106);
}

void ZKEngine::LightFunc_GOURTEX_SpecularADD() {
    SharedFrame(107);
}

void ZKEngine::LightFunc_RGBTEX_SpecularADD() {
    SharedFrame(108);
}

void ZKEngine::LightFunc_GOURAUD_SpecularADD() {
    SharedFrame(109);
}

void ZKEngine::LightFunc_GOURTEX_MODULATE() {
    SharedFrame(110);
}

void ZKEngine::LightFunc_RGBTEX_MODULATE() {
    SharedFrame(111);
}

void ZKEngine::LightFunc_TEX_MODULATE() {
    SharedFrame(112);
}

void ZKEngine::LightFunc_TEX_BUMP_MOD() {
    SharedFrame(130);
}

void ZKEngine::LightFunc_TEX_BUMP_DOT3_MOD() {
    SharedFrame(131);
}

void ZKEngine::LightFunc_TEX_BLEND() {
    SharedFrame(133);
}

} // namespace Zelkor
