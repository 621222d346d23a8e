// Shaders on the OpenGL back end at 512x512 headless: the same lit, textured
// scene (small triangles in batches, one directional light) drawn through the
// fixed-function programs, through an HLSL vertex/pixel pair compiled with
// D3DXCompileShader (constants set through the constant table per batch) and
// through an effect holding the same pair (parameters set by handle and
// committed per batch); one finished frame per iteration, after a warm-up
// frame. Two more report the time to translate the pair (preprocess, glslang,
// SPIRV-Cross) and to create the effect (preprocess, read, both shaders).
#include "D3DX/Effect/D3DX9Effect.h"
#include "D3DX/Math/D3DX9Math.h"
#include "D3DX/Shader/D3DX9Shader.h"
#include "Direct3D/D3D9.h"
#include "Direct3D/D3D9Control.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr UINT kSize = 512;
// One frame is 20000 / 200 = 100 draw calls, each with its own matrix and constants, so the cost
// of setting them shows beside the drawing.
constexpr UINT kTriangles = 20000, kPerDraw = 200;

// The field order and sizes must match kFvf: position, normal, then one pair of texture
// coordinates, 32 bytes in all. The vertex shaders read the same stream through their semantics.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// LightDir is the way the light travels, hence the minus sign: a normal of (0, 0, -1) under light
// (0, 0, 1) gives full brightness. The position is a row vector on the left of the matrix, as in
// Direct3D's fixed-function transform.
constexpr char kVertexHlsl[] = R"(
float4x4 WorldViewProj;
float3 LightDir;
float4 Diffuse;
struct VS_OUTPUT { float4 Pos : POSITION; float4 Color : COLOR0; float2 Tex : TEXCOORD0; };
VS_OUTPUT main(float4 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    VS_OUTPUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Color = Diffuse * saturate(dot(normal, -LightDir));
    o.Tex = tex;
    return o;
}
)";
// Texture times interpolated colour is what the default first texture stage does too, so the
// shader path and the fixed-function path combine them alike.
constexpr char kPixelHlsl[] = R"(
sampler2D Tex;
float4 main(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR {
    return tex2D(Tex, tex) * color;
}
)";

// The same pair as an effect: parameters by semantic, the texture through a
// sampler, the fixed-function states the other paths set by hand.
constexpr char kEffect[] = R"(
float4x4 WorldViewProj : WorldViewProjection;
float3 LightDir : LIGHTDIR0;
float4 Diffuse : MATERIALDIFFUSE;
texture DiffuseMap : TEXUNIT0;
sampler Tex = sampler_state { Texture = <DiffuseMap>; };
struct VS_OUTPUT { float4 Pos : POSITION; float4 Color : COLOR0; float2 Tex : TEXCOORD0; };
VS_OUTPUT LitVS(float4 pos : POSITION, float3 normal : NORMAL, float2 tex : TEXCOORD0) {
    VS_OUTPUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Color = Diffuse * saturate(dot(normal, -LightDir));
    o.Tex = tex;
    return o;
}
float4 LitPS(float4 color : COLOR0, float2 tex : TEXCOORD0) : COLOR {
    return tex2D(Tex, tex) * color;
}
technique Lit {
    pass P0 {
        VertexShader = compile vs_2_0 LitVS();
        PixelShader = compile ps_2_0 LitPS();
        Lighting = FALSE;
        CullMode = None;
    }
}
)";

enum class Path { FixedFunction, Shaders, Effect };

// Owns each interface it points to; the three handles belong to the effect and are not released.
// Create must succeed before a frame is drawn. When it stops halfway, the members not reached stay
// null and the destructor releases just what exists.
struct Scene {
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    ID3DXConstantTable* vsTable = nullptr;
    ID3DXEffect* effect = nullptr;
    D3DXHANDLE worldViewProj = nullptr, lightDir = nullptr, diffuse = nullptr;

    bool Create() {
        // The back end is chosen before Direct3DCreate9 is called; the destructor resets the
        // configuration again.
        Platform::D3D9::SetBackend(Platform::D3D9::BackendKind::OpenGL);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.Windowed = TRUE;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.BackBufferWidth = p.BackBufferHeight = kSize;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        // Presenting without waiting for the display's refresh keeps the refresh rate out of the
        // measured time.
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device) != D3D_OK)
            return false;
        device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        // Red rises with x and green with y, at most 63 * 4 = 252, while blue alternates in
        // squares of 8 texels: (8, 0) gets 0xC0 and (8, 8) gets 0x40. Pitch counts bytes, so the
        // row offset is added to a byte pointer before the cast.
        for (UINT y = 0; y < 64; ++y)
            for (UINT x = 0; x < 64; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                    0xFF000000u | (x * 4 << 16) | (y * 4 << 8) | ((x ^ y) & 8 ? 0xC0 : 0x40);
        texture->UnlockRect(0);
        device->CreateVertexBuffer(kTriangles * 3 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf,
                                   D3DPOOL_MANAGED, &vertices, nullptr);
        Vertex* v = nullptr;
        vertices->Lock(0, 0, reinterpret_cast<void**>(&v), 0);
        // View and projection stay at their identity defaults, so positions are already clip
        // coordinates. A side of 16 / 512 = 0.03125, on an axis 2 units long over 512 pixels, is 8
        // pixels.
        const float s = 16.f / kSize;
        for (UINT i = 0; i < kTriangles; ++i) {
            // Both coordinates depend on i modulo 120, so the triangles share 120 places with
            // about 167 on each. All lie at depth 0.5, and the default less-or-equal depth test
            // still draws the later ones.
            const float x = -1.f + 2.f * static_cast<float>((i * 37) % 120) / 120.f;
            const float y = -1.f + 2.f * static_cast<float>((i * 53) % 120) / 120.f;
            // The normals vary in x, but the light runs along z, so the dot product is 1 for each
            // vertex and the paths agree on the colour.
            const float nx = std::sin(static_cast<float>(i)) * 0.5f;
            v[i * 3] = {x, y, 0.5f, nx, 0, -1, 0, 0};
            v[i * 3 + 1] = {x + s, y, 0.5f, nx, 0, -1, 1, 0};
            v[i * 3 + 2] = {x, y - s, 0.5f, nx, 0, -1, 0, 1};
        }
        vertices->Unlock();
        ID3DXBuffer *vsCode = nullptr, *psCode = nullptr;
        // The vertex shader's constant table is kept for setting constants in Frame. The pixel
        // shader declares nothing but a sampler, so its table is not asked for.
        if (D3DXCompileShader(kVertexHlsl, sizeof kVertexHlsl, nullptr, nullptr, "main", "vs_2_0",
                              0, &vsCode, nullptr, &vsTable) != D3D_OK ||
            D3DXCompileShader(kPixelHlsl, sizeof kPixelHlsl, nullptr, nullptr, "main", "ps_2_0", 0,
                              &psCode, nullptr, nullptr) != D3D_OK)
            return false;
        device->CreateVertexShader(static_cast<const DWORD*>(vsCode->GetBufferPointer()), &vs);
        device->CreatePixelShader(static_cast<const DWORD*>(psCode->GetBufferPointer()), &ps);
        // The device keeps its own copy of the code once a shader is created, so the buffers can
        // go at once.
        vsCode->Release();
        psCode->Release();
        // The fixed-function light and material the shaders reproduce.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.f, 1.f, 1.f, 1.f};
        light.Direction = {0.f, 0.f, 1.f};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        D3DMATERIAL9 material{};
        // This colour and the light's direction are repeated as constants in Frame and
        // EffectFrame. Change them in all three places, or the paths no longer draw the same
        // picture.
        material.Diffuse = {0.8f, 0.9f, 1.f, 1.f};
        device->SetMaterial(&material);
        // The effect's pass sets the same culling mode, which keeps the rasterizing work equal.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Texture, stream and vertex format are bound once here and stay bound from frame to
        // frame; the frame functions rely on that and do not set them again.
        device->SetTexture(0, texture);
        device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
        device->SetFVF(kFvf);
        if (D3DXCreateEffect(device, kEffect, sizeof kEffect, nullptr, nullptr, 0, nullptr, &effect,
                             nullptr) != D3D_OK)
            return false;
        // The handles are looked up once, so the batch loop does not search for parameters by
        // semantic.
        worldViewProj = effect->GetParameterBySemantic(nullptr, "WorldViewProjection");
        lightDir = effect->GetParameterBySemantic(nullptr, "LIGHTDIR0");
        diffuse = effect->GetParameterBySemantic(nullptr, "MATERIALDIFFUSE");
        effect->SetTexture(effect->GetParameterBySemantic(nullptr, "TEXUNIT0"), texture);
        // The results of creating the two shaders are not tested where they are made; a null
        // pointer here reports the failure.
        return vs && ps;
    }
    void EffectFrame() {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
        device->BeginScene();
        UINT passes = 0;
        // With flags 0 the effect saves the device state here and puts it back in End, so the
        // bindings made in Create outlive the pass. The technique has a single pass, so pass 0 is
        // the whole of it.
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        D3DXMATRIX world;
        const D3DXVECTOR4 dir(0.f, 0.f, 1.f, 0.f), color(0.8f, 0.9f, 1.f, 1.f);
        for (UINT first = 0; first < kTriangles; first += kPerDraw) {
            // The offset goes 0, 0.002, 0.001 and round again for first = 0, 200, 400, so
            // neighbouring batches never share a matrix. The shift is at most about half a pixel
            // and leaves the picture nearly unchanged.
            D3DXMatrixTranslation(&world, 0.f, static_cast<float>(first % 3) * 0.001f, 0.f);
            effect->SetMatrix(worldViewProj, &world);
            effect->SetVector(lightDir, &dir);
            effect->SetVector(diffuse, &color);
            // Inside an open pass, changed parameters reach the device only through this call;
            // without it the batch would be drawn with the values of an earlier one.
            effect->CommitChanges();
            // The start is counted in vertices: the batch beginning at triangle 200 starts at
            // vertex 600.
            device->DrawPrimitive(D3DPT_TRIANGLELIST, first * 3, kPerDraw);
        }
        effect->EndPass();
        effect->End();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // Draws one frame along the chosen path. The effect has its own function because its batches
    // sit between Begin and End; the other two share this loop and differ in the states set before
    // it and in how each batch gets its matrix.
    void Frame(Path path) {
        if (path == Path::Effect)
            return EffectFrame();
        const bool shaders = path == Path::Shaders;
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_LIGHTING, shaders ? FALSE : TRUE);
        // A null shader selects the fixed-function stage again, so each path sets up what it needs
        // whatever was drawn before.
        device->SetVertexShader(shaders ? vs : nullptr);
        device->SetPixelShader(shaders ? ps : nullptr);
        D3DXMATRIX world;
        for (UINT first = 0; first < kTriangles; first += kPerDraw) {
            D3DXMatrixTranslation(&world, 0.f, static_cast<float>(first % 3) * 0.001f, 0.f);
            if (shaders) {
                const D3DXVECTOR4 dir(0.f, 0.f, 1.f, 0.f), diffuse(0.8f, 0.9f, 1.f, 1.f);
                // Constants are addressed by name for each batch, so the lookup is part of this
                // path's measured cost, unlike the effect's handles. SetMatrix also arranges the
                // matrix in the order the compiled shader expects.
                vsTable->SetMatrix(device, "WorldViewProj", &world);
                vsTable->SetVector(device, "LightDir", &dir);
                vsTable->SetVector(device, "Diffuse", &diffuse);
            } else {
                // Light and material were set in Create and persist, so the world matrix is all
                // that changes between batches here.
                device->SetTransform(D3DTS_WORLD, &world);
            }
            device->DrawPrimitive(D3DPT_TRIANGLELIST, first * 3, kPerDraw);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // The effect goes first, then the device is made to drop its bindings, and the objects follow
    // with the device and the Direct3D object last. The configuration is reset at the very end, so
    // the OpenGL choice does not carry over to later benchmarks.
    ~Scene() {
        if (vsTable)
            vsTable->Release();
        if (effect)
            effect->Release();
        if (device) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetTexture(0, nullptr);
            device->SetStreamSource(0, nullptr, 0, 0);
        }
        for (IUnknown* o : {static_cast<IUnknown*>(vs), static_cast<IUnknown*>(ps),
                            static_cast<IUnknown*>(texture), static_cast<IUnknown*>(vertices),
                            static_cast<IUnknown*>(device), static_cast<IUnknown*>(d3d)})
            if (o)
                o->Release();
        Platform::D3D9::ResetConfiguration();
    }
};

// Each call builds its own scene, outside the timed loop. The library may call a benchmark several
// times while it settles on an iteration count, so the warm-up frame is repeated for each new
// device.
void Draw(benchmark::State& state, Path path) {
    Scene scene;
    if (!scene.Create()) {
        state.SkipWithError("no OpenGL device or shaders");
        return;
    }
    scene.Frame(path); // warm-up: programs built here
    for (auto _ : state)
        scene.Frame(path);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTriangles);
}

void BM_LitTexturedFixedFunction(benchmark::State& state) {
    Draw(state, Path::FixedFunction);
}
void BM_LitTexturedHlslShaders(benchmark::State& state) {
    Draw(state, Path::Shaders);
}
void BM_LitTexturedEffect(benchmark::State& state) {
    Draw(state, Path::Effect);
}
BENCHMARK(BM_LitTexturedFixedFunction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LitTexturedHlslShaders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LitTexturedEffect)->Unit(benchmark::kMillisecond);

// A new text each time (an extra constant survives preprocessing) so that the
// translation cache misses.
void BM_TranslateHlslPair(benchmark::State& state) {
    static int serial = 0; // across repetitions too, so that nothing is cached
    for (auto _ : state) {
        // The number makes each text unique: the first round declares Serial0, the next Serial1.
        // The line break keeps the declaration apart from the shader that follows.
        const std::string tag =
            "static const float Serial" + std::to_string(serial++) + " = 0.0;\n";
        const std::string vs = tag + kVertexHlsl, ps = tag + kPixelHlsl;
        ID3DXBuffer *vsCode = nullptr, *psCode = nullptr;
        D3DXCompileShader(vs.c_str(), static_cast<UINT>(vs.size()), nullptr, nullptr, "main",
                          "vs_2_0", 0, &vsCode, nullptr, nullptr);
        D3DXCompileShader(ps.c_str(), static_cast<UINT>(ps.size()), nullptr, nullptr, "main",
                          "ps_2_0", 0, &psCode, nullptr, nullptr);
        // Both pointers start as null, so they show whether compilation succeeded without keeping
        // the return codes. The loop has to be left after SkipWithError.
        if (!vsCode || !psCode) {
            state.SkipWithError("compilation failed");
            break;
        }
        vsCode->Release();
        psCode->Release();
    }
}
BENCHMARK(BM_TranslateHlslPair)->Unit(benchmark::kMillisecond);

// Creating the effect on the recording device (nothing drawn), with a new text
// each time so that no translation is cached.
void BM_TranslateEffect(benchmark::State& state) {
    // This back end suits a measurement of effect creation alone, as no frame is drawn.
    Platform::D3D9::SetBackend(Platform::D3D9::BackendKind::Recording);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = TRUE;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.BackBufferWidth = p.BackBufferHeight = 64;
    IDirect3DDevice9* device = nullptr;
    if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &p, &device) != D3D_OK) {
        // The early way out releases just the Direct3D object, since there is no device yet.
        state.SkipWithError("no device");
        if (d3d)
            d3d->Release();
        return;
    }
    static int serial = 0; // across repetitions too, so that nothing is cached
    for (auto _ : state) {
        const std::string text =
            "static const float Serial" + std::to_string(serial++) + " = 0.0;\n" + kEffect;
        ID3DXEffect* effect = nullptr;
        if (D3DXCreateEffect(device, text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr,
                             0, nullptr, &effect, nullptr) != D3D_OK) {
            // Leaving by break, not return, still reaches the releases and the reset below.
            state.SkipWithError("effect refused");
            break;
        }
        effect->Release();
    }
    // The device is released before the object that created it, and the configuration is reset
    // once both are gone.
    device->Release();
    d3d->Release();
    Platform::D3D9::ResetConfiguration();
}
BENCHMARK(BM_TranslateEffect)->Unit(benchmark::kMillisecond);

} // namespace
