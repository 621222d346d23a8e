// The engine object: construction and destruction, the per-frame cycle, shutdown,
// the default device state and the small accessors. The library's static
// initialisation builds `ZK` before the host's first call.
#include "Core/Engine/ZK_Engine.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Direct3D/DXErr.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Window/Window.h"

namespace Zelkor {

// Carries the engine from construction to shutdown through one global object. A frame runs
// NewFrame, which opens the scene and resets the counters, then RenderFrame, which draws the
// queued transparent triangles and ends the scene, then Flip, which presents it. State changes
// pass through tables that drop a value equal to the last one recorded, so those tables must stay
// in step with the device. Shutdown gives up resources first, then the device, then the library.
ZKEngine ZK;

namespace {

// Source path of this module as the Direct3D failure lines name it.
constexpr const char* ModulePath = "..\\..\\Core\\ZK_Engine";

} // namespace

ZKEngine::ZKEngine() {
    // Members were built in declaration order above; the scalars follow.
    DeviceSelectionCallback = DefaultDeviceSelection;
    Settings.UseMeshObjects = 1;
    D3DXMatrixIdentity(&ScratchMatrix);
    D3DXMatrixIdentity(&ScratchMatrix2);
    // The destructor makes the matching CoUninitialize, which COM expects on the same thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

ZKEngine::~ZKEngine() {
    ClearEffectDefines();
    CoUninitialize();
    std::free(TextureFolder);
    TextureFolder = nullptr;
    std::free(EffectFolder);
    EffectFolder = nullptr;
    // The list holds addresses of interface pointers, so emptying it releases no Direct3D object.
    CustomD3DResources.clear();
    CustomD3DResources.shrink_to_fit();
    TechniqueOverrideName.clear();
    // The remaining members are destroyed in reverse declaration order; a
    // resource list frees its nodes, not the resources (Shutdown does that).
}

// Each call moves the array to a new block one entry larger, so a pointer taken earlier from
// GetEffectDefines goes stale. With 2 defines stored, 3 entries are allocated, 2 copied and the
// new one written at index 2. No end marker follows, so readers need NumEffectDefines.
void ZKEngine::AddEffectDefine(ZKEffectDefine define) {
    // The texts are kept by pointer: the caller keeps them alive until
    // ClearEffectDefines.
    auto* grown = static_cast<ZKEffectDefine*>(
        std::calloc(static_cast<std::size_t>(NumEffectDefines) + 1, sizeof(ZKEffectDefine)));
    // The old array is still in place here, so a refused allocation loses only the new define.
    if (!grown)
        return;
    if (EffectDefines)
        std::memcpy(grown, EffectDefines, sizeof(ZKEffectDefine) * NumEffectDefines);
    std::free(EffectDefines);
    EffectDefines = grown;
    EffectDefines[NumEffectDefines++] = define;
}

void ZKEngine::ClearEffectDefines() {
    std::free(EffectDefines);
    EffectDefines = nullptr;
    NumEffectDefines = 0;
}

// Only going from a buffer to null resets the frequencies; swapping one buffer for another leaves
// them alone. The buffer is stored without AddRef, so the caller must keep it alive while it is
// set.
void ZKEngine::SetHardwareInstancing(int count, IDirect3DVertexBuffer9* buffer, int stride) {
    // The frequencies an instanced draw left on streams 0 and 1 would make
    // every later indexed draw repeat itself.
    if (InstanceVertexBuffer && !buffer && Device) {
        Device->SetStreamSourceFreq(0, 1);
        Device->SetStreamSourceFreq(1, 1);
    }
    InstanceCount = count;
    InstanceVertexBuffer = buffer;
    InstanceStride = stride;
}

// Registers hold four floats each, so a count of 2 reads 8 floats from data.
void ZKEngine::SetPixelShaderConstant(int firstRegister, const float* data, int count) {
    if (Device)
        Device->SetPixelShaderConstantF(static_cast<UINT>(firstRegister), data,
                                        static_cast<UINT>(count));
}

void* ZKEngine::malloc(std::size_t size) {
    // Zero-filled; null when the heap cannot supply the block.
    return std::calloc(1, size ? size : 1);
}

void ZKEngine::free(void* block) {
    std::free(block);
}

ZKSurface* ZKEngine::CreateSurface(long width, long height, D3DFORMAT format) {
    return new (std::nothrow) ZKSurface(width, height, format);
}

void ZKEngine::DeleteSurface(ZKSurface* surface) {
    delete surface;
}

// ---- Log and fatal errors ----------------------------------------------------

void ZKEngine::LogMessage(int level, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off here. The longest prefix adds 14 characters and the
    // newline one, so at most 1038 reach the 1100-byte line and nothing more is lost.
    std::vsnprintf(message, sizeof message, format ? format : "", args);
    va_end(args);
    const char* prefix;
    switch (level) {
    case 0:
        prefix = "VX: (INFO) %s\n";
        break;
    case 1:
        prefix = "VX: (WARNING) %s\n";
        break;
    case 2:
        prefix = "VX: (ERROR) %s\n";
        break;
    default:
        prefix = "VX: (FAILURE) %s\n";
        break;
    }
    char line[1100];
    // The message goes in as an argument, not as the format, so percent signs inside it are
    // printed as they are.
    std::snprintf(line, sizeof line, prefix, message);
    OutputDebugStringA(line);
}

// Can return: after a registered handler, and after Retry or Ignore in the box. Callers must
// therefore be able to carry on or leave by themselves; only Abort ends the process.
void ZKEngine::FatalError(const char* text, const char* caption) {
    if (!text)
        text = "";
    if (!caption)
        caption = "";
    if (Settings.LogEnabled)
        LogMessage(3, "%s %s", text, caption);
    if (ErrorHandler) {
        ErrorHandler(text, caption);
        return;
    }
    if (Settings.LogEnabled)
        LogMessage(1, "Shutting down Vexlon Engine");
    const int answer =
        MessageBoxA(WindowHandle, text, caption,
                    MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
    if (answer == IDABORT) {
        Shutdown();
        ExitProcess(1);
    }
}

int ZKEngine::MessageBoxA(HWND window, const char* text, const char* caption, unsigned style) {
    // The leading :: reaches the Win32 function; without it the method would call itself.
    return ::MessageBoxA(window, text, caption, style);
}

const char* ZKEngine::GetErrorString(HRESULT result) {
    return DXGetErrorString9A(result);
}

// ---- Device-state caches -------------------------------------------------------

void ZKEngine::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    const auto index = static_cast<unsigned>(state);
    if (index >= NumRenderStates)
        return;
    // A repeated value costs no device call. Code that changes the state behind this table must
    // bring the table back in line, or a later request for the old value is dropped here.
    if (RenderStates[index] == value)
        return;
    RenderStates[index] = value;
    if (Device)
        Device->SetRenderState(state, value);
}

void ZKEngine::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    const auto index = static_cast<unsigned>(type);
    if (stage >= NumStages || index >= NumStageStates)
        return;
    if (TextureStageStates[stage][index] == value)
        return;
    TextureStageStates[stage][index] = value;
    if (Device)
        Device->SetTextureStageState(stage, type, value);
}

void ZKEngine::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    const auto index = static_cast<unsigned>(type);
    // Direct3D numbers its vertex-texture samplers from 257, so they fall outside the 16 rows and
    // are ignored.
    if (sampler >= NumStages || index >= NumStageStates)
        return;
    if (SamplerStates[sampler][index] == value)
        return;
    SamplerStates[sampler][index] = value;
    if (Device)
        Device->SetSamplerState(sampler, type, value);
}

// ---- Frame cycle -----------------------------------------------------------------

void ZKEngine::NewFrame() {
    NumTriangles = 0;
    NumDrawCalls = 0;
    NumAlphaTriangles = 0;
    SceneLights.Clear();
    // Null and -1 match no real material or method id, so nothing drawn last frame can be taken as
    // still current.
    LastMaterial = nullptr;
    LastRenderMethod = -1;
    if (Device) {
        const HRESULT result = Device->BeginScene();
        if (FAILED(result))
            LogD3DFailure(ModulePath, 1235, result, D3DFailurePrefix::DecimalCode);
    }
    // The counter restarts at 0 instead of overflowing; the textures' frame
    // stamps restart with it so that none looks used in the future.
    if (FrameNumber == INT32_MAX) {
        FrameNumber = 0;
        // The cast relies on this list holding nothing but ZKTexture objects.
        Textures.Iterate([](ZKEngineResource* resource) {
            static_cast<ZKTexture*>(resource)->LastFrameUsed = 0;
        });
    } else {
        ++FrameNumber;
    }
    for (int stream = 0; stream < 8; ++stream)
        SetStreamSource(stream, nullptr, 0);
    SoftwareVertexProcessing = -1;
    DefaultRenderStyle.SetActive();
}

void ZKEngine::RenderFrame() {
    // The transparent pass of RenderAlphaPolys, but the queue is kept (NewFrame
    // empties it) and only the setting is put back afterwards.
    const int hardwarePipeline = Settings.HardwarePipeline;
    if (hardwarePipeline)
        SetD3DPipeline(0);
    // Must come before EndScene, because Direct3D accepts draw calls only inside an open scene.
    DrawAlphaTriangles();
    if (Device) {
        const HRESULT result = Device->EndScene();
        if (FAILED(result))
            LogD3DFailure(ModulePath, 1377, result, D3DFailurePrefix::HexCode);
    }
    SoftwareVertexProcessing = -1;
    Settings.HardwarePipeline = hardwarePipeline;
}

void ZKEngine::Flip() {
    RECT client{};
    if (WindowHandle)
        GetClientRect(WindowHandle, &client);
    // Without a window handle this test is skipped and the frame is still presented.
    if (WindowHandle && client.bottom - client.top == 0)
        return; // minimised
    if (!Device)
        return;
    HRESULT result;
    // A windowed present copies SourceRect to DestRect; full screen passes null for both, which
    // means the whole surface.
    if (Config.Windowed)
        result = Device->Present(&SourceRect, &DestRect, nullptr, nullptr);
    else
        result = Device->Present(nullptr, nullptr, nullptr, nullptr);
    // The loss is only noted here; Flip neither resets the device nor clears the flag.
    if (result == D3DERR_DEVICELOST)
        DeviceLost = 1;
}

void ZKEngine::Shutdown() {
    if (Settings.LogEnabled)
        LogMessage(1, "Shutting down D3D");
    HDR.Free();
    if (ShadowMapEngine.VertexBuffer) {
        ShadowMapEngine.VertexBuffer->Release();
        ShadowMapEngine.VertexBuffer = nullptr;
    }
    // The particle engine lives as long as the engine object, past the exit
    // handlers that end the device: its buffers go now, with the device.
    ParticleEngine.ReleaseDeviceBuffers();
    // The order matters: character entities go before character types, terrain decals before
    // terrain, and materials before textures. A new resource type needs an entry here, or Shutdown
    // leaves its resources undeleted.
    static constexpr int DeletionOrder[] = {
        ZK_RESOURCE_MOVIE,
        ZK_RESOURCE_FONT,
        ZK_RESOURCE_XFONT,
        ZK_RESOURCE_LENSFLARE,
        ZK_RESOURCE_CHARACTERENTITY,
        ZK_RESOURCE_CHARACTER,
        ZK_RESOURCE_TERRAINDECAL,
        ZK_RESOURCE_TERRAIN,
        ZK_RESOURCE_OBJECT,
        ZK_RESOURCE_ENTITY,
        ZK_RESOURCE_CAMERA,
        ZK_RESOURCE_PARTICLESYSTEM,
        ZK_RESOURCE_SHADOWMAP,
        ZK_RESOURCE_PIXELSHADER,
        ZK_RESOURCE_VERTEXSHADER,
        ZK_RESOURCE_MATERIALEFFECT,
        ZK_RESOURCE_MATERIAL,
        ZK_RESOURCE_TEXTURE,
        ZK_RESOURCE_SOUNDFILE,
        ZK_RESOURCE_POINTSPRITELIST,
        ZK_RESOURCE_OCCLUSIONQUERYBANK,
        ZK_RESOURCE_INSTANCEBUFFER,
    };
    for (int type : DeletionOrder)
        DeleteAllResource(type);
    SceneLights.Clear();
    Input.FreeDevices();
    if (Device) {
        for (DWORD stage = 0; stage < 8; ++stage) {
            // The textures were deleted above, so the recorded pointer is only compared with null,
            // never followed. Unbinding makes the device drop its own reference.
            if (BoundTextures[stage]) {
                Device->SetTexture(stage, nullptr);
                BoundTextures[stage] = nullptr;
            }
        }
    }
    // These surfaces belong to the device and are let go before its own Release.
    BackBufferRenderTarget.Surface.Release();
    BackBufferRenderTarget.DepthSurface.Release();
    if (Device) {
        Device->Release();
        Device = nullptr;
    }
    if (Direct3D) {
        Direct3D->Release();
        Direct3D = nullptr;
    }
    // The display records held the same objects; none may be used again.
    for (ZK_DISPLAYDEVICE& display : DisplayDevices) {
        display.Device = nullptr;
        display.Direct3D = nullptr;
    }
    if (Settings.LogEnabled)
        LogMessage(1, "Done shutdown  D3D");
    Media.SoundEngine.Close();
    std::free(AlphaTriangles);
    AlphaTriangles = nullptr;
    Selection.FreeList();
    // Unloaded only after the interfaces are released, since their code lives in this library.
    if (D3DLibrary) {
        FreeLibrary(D3DLibrary);
        D3DLibrary = nullptr;
    }
    // Looping over the members' addresses writes the null into each member rather than into a
    // copy.
    for (int** array : {&AlphaSortOrder, &AlphaSortKeys, &AlphaSortScratch, &AlphaSortScratch2}) {
        std::free(*array);
        *array = nullptr;
    }
    std::free(AlphaTexCoordSetCounts);
    AlphaTexCoordSetCounts = nullptr;
}

void ZKEngine::SetDefaultRenderState() {
    InitializeDefaultRenderStyle();
    // The range test keeps an index outside 0 to 9 from reading beyond the driver table.
    if (CurrentDriver >= 0 && CurrentDriver < MaxDrivers && Drivers[CurrentDriver].IsHardware)
        SetRenderState(D3DRS_DITHERENABLE, TRUE);
    SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    SetRenderState(D3DRS_CLIPPING, TRUE);
    SetRenderState(D3DRS_LIGHTING, FALSE);
    SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // Equal depth passes, so a second pass over the same triangles is not rejected by the first
    // one's depth values.
    SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    SetRenderState(D3DRS_AMBIENT, 0);
    static constexpr D3DRENDERSTATETYPE Wraps[] = {D3DRS_WRAP0, D3DRS_WRAP1, D3DRS_WRAP2,
                                                   D3DRS_WRAP3, D3DRS_WRAP4, D3DRS_WRAP5,
                                                   D3DRS_WRAP6, D3DRS_WRAP7};
    for (D3DRENDERSTATETYPE wrap : Wraps)
        SetRenderState(wrap, 0);
    // Not cached: the device keeps its own flag.
    if (Device)
        Device->SetSoftwareVertexProcessing(Caps.HardwareTnL ? FALSE : TRUE);
    DWORD minMag = D3DTEXF_POINT, mip = D3DTEXF_POINT;
    // Trilinear needs both the card's ability and the host's setting. With both abilities present
    // but Config.Trilinear 0, the second branch gives linear minification and magnification with
    // point mip selection; with neither ability, everything stays at point.
    if (Caps.TrilinearFilter && Config.Trilinear) {
        minMag = D3DTEXF_LINEAR;
        mip = D3DTEXF_LINEAR;
    } else if (Caps.BilinearFilter) {
        minMag = D3DTEXF_LINEAR;
    }
    for (DWORD stage = 0; stage < 8; ++stage) {
        // Stage n reads texture coordinate set n, so stage 3 takes set 3.
        SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
        SetSamplerState(stage, D3DSAMP_MINFILTER, minMag);
        SetSamplerState(stage, D3DSAMP_MAGFILTER, minMag);
        SetSamplerState(stage, D3DSAMP_MIPFILTER, mip);
    }
}

} // namespace Zelkor
