// The built-in render methods in their first form: each runs the frame every
// fixed-function method shares — material block, state-set test, "Default"
// style after the render-style method, its state-set value, unlit textured
// vertices — without fixed states of its own. Each method's own states and
// vertex colours replace its body here as the methods are written.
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

void ZKEngine::LightFunc_WIRE() {
    SharedFrame(1);
}

void ZKEngine::LightFunc_RENDERSTYLE() {
    SharedFrame(2);
}

void ZKEngine::LightFunc_FLAT() {
    SharedFrame(3);
}

void ZKEngine::LightFunc_CGOURAUD() {
    SharedFrame(4);
}

void ZKEngine::LightFunc_GOURAUD() {
    SharedFrame(5);
}

void ZKEngine::LightFunc_DECAL() {
    SharedFrame(8);
}

void ZKEngine::LightFunc_XDECAL() {
    SharedFrame(10);
}

void ZKEngine::LightFunc_CFLATTEXT() {
    SharedFrame(14);
}

void ZKEngine::LightFunc_XCFLATTEXT() {
    SharedFrame(16);
}

void ZKEngine::LightFunc_FLATTEXT() {
    SharedFrame(18);
}

void ZKEngine::LightFunc_XFLATTEXT() {
    SharedFrame(20);
}

void ZKEngine::LightFunc_CGOURAUDTEXT() {
    SharedFrame(26);
}

void ZKEngine::LightFunc_XCGOURAUDTEXT() {
    SharedFrame(28);
}

void ZKEngine::LightFunc_GOURAUDTEXT() {
    SharedFrame(32);
}

void ZKEngine::LightFunc_XGOURAUDTEXT() {
    SharedFrame(34);
}

void ZKEngine::LightFunc_TRANSTEXT() {
    SharedFrame(38);
}

void ZKEngine::LightFunc_XTRANSTEXT() {
    SharedFrame(40);
}

void ZKEngine::LightFunc_LIGHTMAPA() {
    SharedFrame(69);
}

void ZKEngine::LightFunc_LIGHTMAPM() {
    SharedFrame(70);
}

void ZKEngine::LightFunc_TRANSGOUR() {
    SharedFrame(71);
}

void ZKEngine::LightFunc_TRANSGOURTEX() {
    SharedFrame(72);
}

void ZKEngine::LightFunc_RGBGOUR() {
    SharedFrame(73);
}

void ZKEngine::LightFunc_RGBTEX() {
    SharedFrame(74);
}

void ZKEngine::LightFunc_RGBGOUR_DYN() {
    SharedFrame(75);
}

void ZKEngine::LightFunc_RGBTEX_DYN() {
    SharedFrame(76);
}

void ZKEngine::LightFunc_WATER_SPECIAL() {
    SharedFrame(93);
}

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

void ZKEngine::LightFunc_TREES() {
    SharedFrame(132);
}

void ZKEngine::LightFunc_TEX_BLEND() {
    SharedFrame(133);
}

void ZKEngine::LightFunc_XLIGHTMAPA() {
    SharedFrame(134);
}

void ZKEngine::LightFunc_XTRANSGOURTEX() {
    SharedFrame(135);
}

} // namespace Zelkor
