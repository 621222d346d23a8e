// The render-method table: its built-in contents (the id vocabulary of model
// files and the game), registration, save/change/restore, validation with
// fallbacks, the pixel-shader method and the parts of the frame that every
// fixed-function method shares (material block, environment mapping, cull
// mode, vertex routines).
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

namespace {

// One row of the built-in table: a function, its deferred flag and the ids that share both. A
// function needs two rows when the flag differs, as LightFunc_FLAT does for id 3 (flag 0) and id
// 68 (flag 1).
struct BuiltInMethod {
    ZKEngine::RenderMethod Method;
    int Deferred;
    std::initializer_list<int> Ids;
};

// Ids 0, 77 to 92, 94, 95, 113 to 129 and 136 to 255 stay empty; the
// projected-shadow engine fills 202 itself.
const BuiltInMethod BuiltInMethods[] = {
    {&ZKEngine::LightFunc_WIRE, 0, {1}},
    {&ZKEngine::LightFunc_RENDERSTYLE, 0, {2}},
    {&ZKEngine::LightFunc_FLAT, 0, {3}},
    {&ZKEngine::LightFunc_FLAT, 1, {68}},
    {&ZKEngine::LightFunc_CGOURAUD, 0, {4, 42}},
    {&ZKEngine::LightFunc_GOURAUD, 0, {5, 43}},
    {&ZKEngine::LightFunc_DECAL, 0, {6, 8, 9, 44, 45}},
    {&ZKEngine::LightFunc_XDECAL, 1, {7, 10, 11, 46, 47}},
    {&ZKEngine::LightFunc_CFLATTEXT, 0, {12, 14, 15, 48, 49}},
    {&ZKEngine::LightFunc_XCFLATTEXT, 1, {13, 16, 17, 50, 51}},
    {&ZKEngine::LightFunc_FLATTEXT, 0, {18, 19, 22, 52, 53}},
    {&ZKEngine::LightFunc_XFLATTEXT, 1, {20, 21, 23, 54, 55}},
    {&ZKEngine::LightFunc_CGOURAUDTEXT, 0, {24, 26, 27, 56, 57}},
    {&ZKEngine::LightFunc_XCGOURAUDTEXT, 1, {25, 28, 29, 58, 59}},
    {&ZKEngine::LightFunc_GOURAUDTEXT, 0, {30, 32, 33, 60, 61}},
    {&ZKEngine::LightFunc_XGOURAUDTEXT, 1, {31, 34, 35, 62, 63}},
    {&ZKEngine::LightFunc_TRANSTEXT, 1, {36, 38, 39, 64, 65}},
    {&ZKEngine::LightFunc_XTRANSTEXT, 1, {37, 40, 41, 66, 67}},
    {&ZKEngine::LightFunc_LIGHTMAPA, 1, {69}},
    {&ZKEngine::LightFunc_LIGHTMAPM, 1, {70}},
    {&ZKEngine::LightFunc_TRANSGOUR, 1, {71}},
    {&ZKEngine::LightFunc_TRANSGOURTEX, 1, {72}},
    {&ZKEngine::LightFunc_RGBGOUR, 0, {73}},
    {&ZKEngine::LightFunc_RGBTEX, 0, {74}},
    {&ZKEngine::LightFunc_RGBGOUR_DYN, 0, {75}},
    {&ZKEngine::LightFunc_RGBTEX_DYN, 0, {76}},
    {&ZKEngine::LightFunc_WATER_SPECIAL, 1, {93}},
    {&ZKEngine::LightFunc_GOURTEX_BUMP_ADD, 0, {96}},
    {&ZKEngine::LightFunc_GOURTEX_BUMP_MOD, 0, {97}},
    {&ZKEngine::LightFunc_GOURTEX_BUMP_MOD2X, 0, {98}},
    {&ZKEngine::LightFunc_GOURTEX_BUMP_MOD4X, 0, {99}},
    {&ZKEngine::LightFunc_RGBTEX_BUMP_ADD, 0, {100}},
    {&ZKEngine::LightFunc_RGBTEX_BUMP_MOD, 0, {101}},
    {&ZKEngine::LightFunc_RGBTEX_BUMP_MOD2X, 0, {102}},
    {&ZKEngine::LightFunc_RGBTEX_BUMP_MOD4X, 0, {103}},
    {&ZKEngine::LightFunc_TRANSTEX_BUMP_ADD, 0, {104}},
    {&ZKEngine::LightFunc_LIGHTMAP_ADD_BUMP_ADD, 0, {105}},
    {&ZKEngine::LightFunc_RIPPLE_BUMP, 0, {106}},
    {&ZKEngine::LightFunc_GOURTEX_SpecularADD, 0, {107}},
    {&ZKEngine::LightFunc_RGBTEX_SpecularADD, 0, {108}},
    {&ZKEngine::LightFunc_GOURAUD_SpecularADD, 0, {109}},
    {&ZKEngine::LightFunc_GOURTEX_MODULATE, 0, {110}},
    {&ZKEngine::LightFunc_RGBTEX_MODULATE, 0, {111}},
    {&ZKEngine::LightFunc_TEX_MODULATE, 0, {112}},
    {&ZKEngine::LightFunc_TEX_BUMP_MOD, 0, {130}},
    {&ZKEngine::LightFunc_TEX_BUMP_DOT3_MOD, 0, {131}},
    {&ZKEngine::LightFunc_TREES, 0, {132}},
    {&ZKEngine::LightFunc_TEX_BLEND, 0, {133}},
    {&ZKEngine::LightFunc_XLIGHTMAPA, 1, {134}},
    {&ZKEngine::LightFunc_XTRANSGOURTEX, 1, {135}},
};

// Guards every index into the method tables. Ids also come from materials, so they can lie outside
// the range.
bool ValidId(int id) {
    return id >= 0 && id < ZKEngine::NumRenderMethods;
}

// Texture transforms of environment mapping by axis: the camera-space normal
// (x, y, z, 1) times the matrix gives u in column 0 and v in column 1.
const D3DMATRIX EnvironmentMatrices[3] = {
    {{{0, 0, 0.5f, 0, 0, -0.5f, 0, 0, -0.5f, 0, 0, 0, 0.5f, 0.5f, 0, 0}}},
    {{{0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 0, -0.5f, 0, 0, 0.5f, 0.5f, 0, 0}}},
    {{{0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0}}},
};

// SetTextureStageState takes a DWORD, but Direct3D reads the bump states as floats, so the bit
// pattern has to be passed unchanged: 1.0f becomes 0x3F800000, where a cast would give 1. Copying
// the bytes avoids an aliasing pointer cast.
DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The vertex format of validation: transformed position, diffuse and
// specular colours, one texture set.
constexpr DWORD ValidationVertexFormat =
    D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

} // namespace

// ---- The table ----------------------------------------------------------------------

void ZKEngine::InitializeRenderMethods() {
    // Runs once, so a table the host replaced survives a new device.
    if (RenderMethodsInitialized)
        return;
    RenderMethodsInitialized = 1;
    // Ids missing from the built-in table keep the null pointer, which callers test before a call.
    // The pass count has to be set here because RegisterRenderMethod does not touch it.
    for (int id = 0; id < NumRenderMethods; ++id) {
        RenderMethods[id] = nullptr;
        RenderMethodDeferred[id] = 0;
        RenderMethodPasses[id] = 1;
    }
    for (const BuiltInMethod& entry : BuiltInMethods)
        for (int id : entry.Ids)
            RegisterRenderMethod(id, entry.Method, entry.Deferred);
    // Kept outside the table, so changing or restoring the table leaves it alone.
    PixelShaderRenderMethod = &ZKEngine::RenderMethodPixelShader;
}

// Ignores an id outside the table. A null method is accepted and empties the slot. The pass count
// stays as it was, so a caller whose method needs another count sets it afterwards, as
// ValidateRenderMethod does.
void ZKEngine::RegisterRenderMethod(int id, RenderMethod method, long deferred) {
    if (!ValidId(id))
        return;
    RenderMethods[id] = method;
    RenderMethodDeferred[id] = static_cast<int>(deferred);
}

void ZKEngine::RegisterPixelShaderRenderMethod(PixelShaderMethod method) {
    PixelShaderRenderMethod = method;
}

// There is a single saved copy of the function pointers, and a second call overwrites it. Call
// this before ChangeRenderMethods, or the copy holds the replacement.
void ZKEngine::SaveRenderMethods() {
    std::memcpy(SavedRenderMethods, RenderMethods, sizeof RenderMethods);
}

// Puts one method in every slot, including the empty ones, and clears every deferred flag.
void ZKEngine::ChangeRenderMethods(RenderMethod method) {
    for (int id = 0; id < NumRenderMethods; ++id)
        RegisterRenderMethod(id, method, 0);
}

// Needs an earlier SaveRenderMethods, since it copies back whatever the saved table holds.
void ZKEngine::RestoreRenderMethods() {
    std::memcpy(RenderMethods, SavedRenderMethods, sizeof RenderMethods);
}

void ZKEngine::CopyRenderMethod(int destination, int source) {
    if (!ValidId(destination) || !ValidId(source))
        return;
    RenderMethods[destination] = RenderMethods[source];
    RenderMethodDeferred[destination] = 0;
    // The pass count belongs to the function, so it has to travel with it.
    RenderMethodPasses[destination] = RenderMethodPasses[source];
}

void ZKEngine::SetFillMode(long mode) {
    SetRenderState(D3DRS_FILLMODE, static_cast<DWORD>(mode));
}

// Runs a material's method outside the normal triangle flow, for its device states only:
// DrawImmediate asks for the states, and ComputeVertices at 0 keeps the vertex blocks from
// running. These members keep their new values after the call.
void ZKEngine::CallRenderMethod(ZKMaterial* material) {
    DrawImmediate = 1;
    ComputeVertices = 0;
    CurrentPass = 1;
    LastMaterial = nullptr; // the method always binds the material's textures
    CurrentMaterial = material;
    // A null material selects id 0, which the built-in table leaves empty, so the call normally
    // ends in SelectTextureStages below.
    CurrentRenderMethod = material ? material->RenderMethod : 0;
    // An id outside the table is treated like an empty slot and not as an error.
    const RenderMethod method =
        ValidId(CurrentRenderMethod) ? RenderMethods[CurrentRenderMethod] : nullptr;
    // With no method to run, the textures are still bound; the other device states stay as they
    // are.
    if (method)
        method();
    else
        SelectTextureStages(material);
}

// ---- Validation ----------------------------------------------------------------------

const char* ZKEngine::ValidationResultText(HRESULT result) {
    static const struct {
        HRESULT Result;
        const char* Text;
    } Texts[] = {
        {D3D_OK, "D3D_OK"},
        {D3DERR_UNSUPPORTEDCOLOROPERATION, "Unsupported color op"},
        {D3DERR_UNSUPPORTEDCOLORARG, "Unsupported color arg"},
        {D3DERR_UNSUPPORTEDALPHAOPERATION, "Unsupported alpha op"},
        {D3DERR_UNSUPPORTEDALPHAARG, "Unsupported alpha arg"},
        {D3DERR_TOOMANYOPERATIONS, "Too many texture ops"},
        {D3DERR_WRONGTEXTUREFORMAT, "Incompatible texture formats"},
        {D3DERR_CONFLICTINGRENDERSTATE, "Conflicting render state"},
    };
    for (const auto& entry : Texts)
        if (entry.Result == result)
            return entry.Text;
    // Also the answer for D3DERR_INVALIDCALL, which ValidateRenderMethod uses when there is no
    // device.
    return "Unknown Error Code";
}

// Finds a method for this id that the device accepts. The registered method is run so that its
// states reach the device, and ValidateDevice judges them. On failure the fallbacks take the slot
// in turn, so the table may be changed when this returns.
void ZKEngine::ValidateRenderMethod(ZKMaterial* material, int id, RenderMethod fallback1,
                                    RenderMethod fallback2, RenderMethod fallback3, int passes1,
                                    int passes2, int passes3) {
    if (!ValidId(id))
        return;
    // Checked before anything is sent, because validate calls the slot without a test of its own.
    if (!RenderMethods[id]) {
        FatalError("Rendering Method function not set", " ");
        return;
    }
    // ValidateDevice judges the textures and states set at that moment, so the material's textures
    // and a vertex format must be in place before the method runs.
    SelectTextureStages(material);
    if (Device) {
        Device->SetVertexShader(nullptr);
        Device->SetFVF(ValidationVertexFormat);
    }
    // Calls through the table and not through a fixed pointer, so the same lambda tests each
    // fallback once it is registered.
    auto validate = [&]() -> HRESULT {
        RenderMethods[id]();
        // Forgets the state set just sent, so that the next method sends its fixed states again
        // instead of relying on a trial run.
        LastRenderMethod = 0;
        DWORD passes = 0;
        // Without a device the test counts as failed, so the fallbacks are tried in order just as
        // on a refusal.
        const HRESULT result = Device ? Device->ValidateDevice(&passes) : D3DERR_INVALIDCALL;
        // Makes the next material block bind its textures again, even for the same material.
        LastMaterial = nullptr;
        RenderMethodPasses[id] = 1;
        if (Settings.LogEnabled)
            LogMessage(1, "res = %s, passes = %i", ValidationResultText(result),
                       static_cast<int>(passes));
        return result;
    };
    HRESULT result = validate();
    const RenderMethod fallbacks[3] = {fallback1, fallback2, fallback3};
    const int passes[3] = {passes1, passes2, passes3};
    // If the id's own method fails and fallback1 passes, the slot ends with fallback1 and passes1,
    // and the loop stops. If fallback1 fails too, fallback2 replaces it, and so on.
    for (int k = 0; k < 3 && FAILED(result); ++k) {
        // A null fallback ends the search and leaves the last method tried in the slot, although
        // it failed.
        if (!fallbacks[k])
            break;
        // Has to come before validate, which runs whatever the slot holds.
        RegisterRenderMethod(id, fallbacks[k], 0);
        if (k == 2) {
            RenderMethodPasses[id] = passes[k]; // the last fallback is taken untried
            break;
        }
        result = validate();
        // Validation counts the pass of the method it ran; the fallback's own
        // pass count holds once it is in place.
        RenderMethodPasses[id] = passes[k];
    }
}

// ---- The frame shared by the methods -------------------------------------------------

void ZKEngine::MaterialBlock() {
    // Compares pointers only: a material edited in place is not sent again until LastMaterial is
    // cleared or another material has been drawn.
    if (!DrawImmediate || CurrentMaterial == LastMaterial)
        return;
    SelectTextureStages(CurrentMaterial);
    LastMaterial = CurrentMaterial;
    // In the software pipeline SetVertexTexCoords works out the mapped coordinates itself, so the
    // device needs no mapping here.
    if (Settings.HardwarePipeline && CurrentMaterial) {
        SetStageEnvironmentMapping(0);
        SetMaterialCullMode();
    }
}

// Switches one stage between coordinates generated from the normal and its own coordinate set.
// Both branches set the index and the transform flags, so nothing of the previous material's
// mapping stays in them.
void ZKEngine::SetStageEnvironmentMapping(int stage) {
    if (!CurrentMaterial || stage < 0 || stage >= ZKMaterial::NumTextureStages)
        return;
    const auto s = static_cast<DWORD>(stage);
    if (CurrentMaterial->EnvironmentMap[stage]) {
        // The generation mode sits in the upper bits of the value and the coordinate set index in
        // the lower ones, so both fit in one state.
        SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, s | D3DTSS_TCI_CAMERASPACENORMAL);
        const int axis = CurrentMaterial->EnvironmentAxis[stage];
        // A larger axis value sends no matrix, and the stage keeps the one it had.
        if (axis <= 2 && Device)
            Device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage),
                                 &EnvironmentMatrices[axis]);
        // Two transformed coordinates, u and v, go on to the texture stage.
        SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        // The matrices map -1..1 to 0..1, which holds only for normals of unit length; a scaled
        // world matrix would otherwise push the coordinates out of range.
        SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    } else {
        SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, s);
    }
}

// Chooses the winding to cull from the material's TwoSided value: 1 culls nothing, 2 culls the
// opposite side, and other values cull the usual one. ReverseCulling swaps the last two, so 2 with
// ReverseCulling gives D3DCULL_CCW, the same as an ordinary material without it.
void ZKEngine::SetMaterialCullMode() {
    if (!CurrentMaterial)
        return;
    const std::uint8_t twoSided = CurrentMaterial->TwoSided;
    DWORD mode;
    if (twoSided == 1)
        mode = D3DCULL_NONE;
    else if (twoSided == 2)
        mode = Settings.ReverseCulling ? D3DCULL_CCW : D3DCULL_CW;
    else
        mode = Settings.ReverseCulling ? D3DCULL_CW : D3DCULL_CCW;
    SetRenderState(D3DRS_CULLMODE, mode);
}

// Fills u and v of the three corners from the first source that applies: stage 0's environment
// mapping, then the screen position, then the face's own coordinates.
void ZKEngine::SetVertexTexCoords() {
    if (!CurrentMaterial || !CurrentFace)
        return;
    if (CurrentMaterial->EnvironmentMap[0]) {
        const int axis = CurrentMaterial->EnvironmentAxis[0];
        for (int i = 0; i < 3; ++i) {
            ZK_VERTEX* source = CurrentVertices[i];
            ZK_VERTEX_DATA* data = CurrentVertexData[i];
            if (!source || !data)
                continue;
            // Each case maps two components of the normal from -1..1 to 0..1. On axis 2 a normal
            // of (0, 0, 1) gives the texture's centre (0.5, 0.5), and (1, 0, 0) gives (1, 0.5).
            switch (axis) {
            case 0:
                data->u = 0.5f + 0.5f * source->nz2;
                data->v = 0.5f - 0.5f * source->ny2;
                break;
            case 1:
                data->u = 0.5f - 0.5f * source->nx2;
                data->v = 0.5f - 0.5f * source->nz2;
                break;
            case 2:
                data->u = 0.5f + 0.5f * source->nx2;
                data->v = 0.5f - 0.5f * source->ny2;
                break;
            default:
                break; // other axes leave u, v as they are
            }
        }
        // Environment mapping takes precedence, so ScreenMapping is not looked at for such a
        // material.
        return;
    }
    if (Settings.ScreenMapping == 1)
        return; // the pipeline takes stage 0 from the screen position
    // The coordinates belong to the face's corners and not to the vertices, so two faces can give
    // a shared vertex different values. They have to be written again for every face.
    for (int i = 0; i < 3; ++i) {
        if (ZK_VERTEX_DATA* data = CurrentVertexData[i]) {
            data->u = CurrentFace->u[i];
            data->v = CurrentFace->v[i];
        }
    }
}

// Full white and opaque corners leave the texture's colours unchanged when a stage multiplies by
// the diffuse colour.
void ZKEngine::SetUnlitTexturedVertices() {
    for (ZK_VERTEX_DATA* data : CurrentVertexData) {
        if (data)
            data->r = data->g = data->b = data->a = 255.0f;
    }
    SetVertexTexCoords();
}

// Takes corner colours stored in the face and does no lighting; the caller supplies the alpha.
void ZKEngine::SetVerticesFromFaceColors(float alpha) {
    if (!CurrentFace)
        return;
    for (int i = 0; i < 3; ++i) {
        ZK_VERTEX_DATA* data = CurrentVertexData[i];
        if (!data)
            continue;
        // Red is in the lowest byte: 0x00804020 gives r 32, g 64 and b 128. The top byte is
        // ignored.
        const std::uint32_t color = CurrentFace->Colors[i];
        data->r = static_cast<float>(color & 0xFF);
        data->g = static_cast<float>((color >> 8) & 0xFF);
        data->b = static_cast<float>((color >> 16) & 0xFF);
        data->a = alpha;
    }
}

// Sends the material's 2×2 bump matrix and luminance scale to one stage. The stage is not checked
// here, so the caller must pass a valid one. The luminance offset is not included;
// RenderMethodPixelShader sends it separately.
void ZKEngine::SetStageBumpEnvironment(int stage) {
    if (!CurrentMaterial)
        return;
    const auto s = static_cast<DWORD>(stage);
    SetTextureStageState(s, D3DTSS_BUMPENVMAT00, FloatBits(CurrentMaterial->BumpEnvMat00));
    SetTextureStageState(s, D3DTSS_BUMPENVMAT01, FloatBits(CurrentMaterial->BumpEnvMat01));
    SetTextureStageState(s, D3DTSS_BUMPENVMAT10, FloatBits(CurrentMaterial->BumpEnvMat10));
    SetTextureStageState(s, D3DTSS_BUMPENVMAT11, FloatBits(CurrentMaterial->BumpEnvMat11));
    SetTextureStageState(s, D3DTSS_BUMPENVLSCALE, FloatBits(CurrentMaterial->BumpEnvLScale));
}

// ---- The pixel-shader method -----------------------------------------------------------

void ZKEngine::RenderMethodPixelShader(long fixedFunction) {
    // The method is called through a plain function pointer without an object, so it reaches the
    // engine through the global.
    ZKEngine& engine = ZK;
    // Binds without comparing with LastMaterial, unlike MaterialBlock, so the textures are sent on
    // every call.
    engine.SelectTextureStages(engine.CurrentMaterial);
    // Recorded so that a MaterialBlock following with the same material does not bind it again.
    engine.LastMaterial = engine.CurrentMaterial;
    if (!engine.CurrentMaterial)
        return;
    const bool hardware = engine.Settings.HardwarePipeline != 0;
    // A nonzero argument also sets up the fixed-function vertex side, which means the environment
    // mapping of stages 0 to 3 and the cull mode. With 0 those states stay as they are.
    if (fixedFunction) {
        for (int stage = 0; stage < 4; ++stage)
            engine.SetStageEnvironmentMapping(stage);
        if (hardware)
            engine.SetMaterialCullMode();
    }
    // Matches no method's state set, so the next fixed-function method sends all its states
    // instead of relying on those changed below.
    engine.LastRenderMethod = -1;
    if (hardware) {
        engine.SetRenderState(D3DRS_COLORVERTEX, FALSE);
        engine.SetRenderState(D3DRS_LIGHTING, TRUE);
    }
    engine.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Replaces whatever addressing the first four samplers had before, so textures repeat in both
    // directions.
    for (DWORD sampler = 0; sampler < 4; ++sampler) {
        engine.SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        engine.SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    for (int stage : {1, 0, 2}) {
        engine.SetStageBumpEnvironment(stage);
        // The offset is a float state too, so zero also goes through FloatBits.
        engine.SetTextureStageState(static_cast<DWORD>(stage), D3DTSS_BUMPENVLOFFSET,
                                    FloatBits(0.0f));
    }
}

} // namespace Zelkor
