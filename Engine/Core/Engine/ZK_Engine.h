// The one engine object `ZK`: it owns the Direct3D device and every engine
// subsystem by value, the 22 resource lists and the device-state caches. The
// host and every engine class reach the engine through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"
#include "System/Win32.h"

#include "Core/Engine/ZK_Capabilities.h"
#include "Core/Base/ZK_Color.h"
#include "Core/State/ZK_DepthBuffer.h"
#include "Core/Engine/ZK_Config.h"
#include "Core/Files/ZK_FileSystem.h"
#include "Core/State/ZK_Fog.h"
#include "Core/Fonts/ZK_Font.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/Base/ZK_Log.h"
#include "Core/Math/ZK_Math.h"
#include "Core/Base/ZK_Resource.h"
#include "Core/Engine/ZK_Settings.h"
#include "Core/Pipeline/ZK_Pipeline.h"
#include "Core/Pipeline/ZK_TLVertex.h"
#include "Core/Base/ZK_Timer.h"
#include "Core/Base/ZK_Vars.h"
#include "Core/Pipeline/ZK_Vertex.h"
#include "Core/State/ZK_Viewport.h"
#include "Graphics/ZK_Graphics.h"
#include "HDR/ZK_HDR.h"
#include "Models/Collision/ZK_Collision.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Materials/ZK_RenderStyle.h"
#include "Rendering/Textures/ZK_Surface.h"
#include "Services/Console/ZK_Console.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/Input/ZK_Input.h"
#include "Services/Sound/ZK_Media.h"
#include "Services/Script/ZK_Script.h"
#include "Terrain/Shadows/ZK_Shadow.h"

namespace Zelkor {

class ZKCamera;
class ZKCharacter;
class ZKCharacterEntity;
class ZKEntity;
class ZKEntityX;
class ZKFont;
class ZKMaterial;
class ZKObject;
class ZKObjectX;
class ZKXFont;
class ZKMaterialEffect;
class ZKPixelShader;
class ZKSurface;
class ZKTexture;
class ZKVertexShader;
class ZKViewport;
struct ZK_DEFORMED_MESH;
struct ZK_FACE;
struct ZK_MATRIXPALETTE;
struct ZK_SEGMENTBUFFER;

// A preprocessor define passed to every effect compilation.
struct ZKEffectDefine {
    const char* Name;
    const char* Definition;
};

class ZKEngine {
public:
    using Callback = void (*)();
    using ErrorHandlerFunction = void (*)(const char* text, const char* caption);
    using DeviceSelectionFunction = void (*)(int* primary, int* secondary, int* driver);
    using RenderMethod = void (*)();
    using PixelShaderMethod = void (*)(long fixedFunction);

    static constexpr int MaxMonitors = 32;
    static constexpr int MaxAdapters = 10;
    static constexpr int MaxModes = 256;
    static constexpr int MaxDrivers = 10;
    static constexpr int NumRenderMethods = 256;
    static constexpr int MaxTextureFormats = 50;
    static constexpr int NumRenderStates = 512;
    static constexpr int NumStages = 16;
    static constexpr int NumStageStates = 64;
    static constexpr int TLVertexCount = 6144; // 2048 triangles
    static constexpr int AlphaCapacityStep = 100;

    ZKEngine();
    ~ZKEngine();
    ZKEngine(const ZKEngine&) = delete;
    ZKEngine& operator=(const ZKEngine&) = delete;

    // ---- Frame cycle ----
    void NewFrame();
    void RenderFrame();
    void Flip();
    void Shutdown();
    void SetDefaultRenderState();
    void InitializeDefaultRenderStyle();

    // ---- Overrides and effect defines ----
    void SetVertexShaderOverride(ZKVertexShader* shader) { VertexShaderOverride = shader; }
    void SetPixelShaderOverride(ZKPixelShader* shader) { PixelShaderOverride = shader; }
    void SetEffectOverride(ZKMaterialEffect* effect) { EffectOverride = effect; }
    void SetTechniqueOverride(int technique) { TechniqueOverride = technique; }
    void SetTechniqueOverrideName(const char* name) { TechniqueOverrideName = name ? name : ""; }
    ZKVertexShader* GetVertexShaderOverride() const { return VertexShaderOverride; }
    ZKPixelShader* GetPixelShaderOverride() const { return PixelShaderOverride; }
    ZKMaterialEffect* GetEffectOverride() const { return EffectOverride; }
    int GetTechniqueOverride() const { return TechniqueOverride; }
    const std::string& GetTechniqueOverrideName() const { return TechniqueOverrideName; }
    void AddEffectDefine(ZKEffectDefine define);
    ZKEffectDefine* GetEffectDefines() const { return EffectDefines; }
    void ClearEffectDefines();

    // ---- Small accessors ----
    int GetCurrentTextureLOD() const { return Settings.TextureLOD; }
    void SetTextureLOD(int lod) { Settings.TextureLOD = lod; }
    D3DPOOL GetTextureMemoryPool() const {
        return static_cast<D3DPOOL>(Settings.TextureMemoryPool);
    }
    void SetTextureMemoryPool(D3DPOOL pool) { Settings.TextureMemoryPool = static_cast<int>(pool); }
    void SetTextureFormat(int format) { TextureFormat = format; }
    void SetHardwareInstancing(int count, IDirect3DVertexBuffer9* buffer, int stride);
    void SetPixelShaderConstant(int firstRegister, const float* data, int count);
    void* malloc(std::size_t size);
    void free(void* block);
    // A new surface holder constructed with these values (null when it cannot be
    // allocated); DeleteSurface deletes it after the caller has released it.
    ZKSurface* CreateSurface(long width, long height, D3DFORMAT format);
    void DeleteSurface(ZKSurface* surface);
    int AddRef() { return ++RefCount; }
    int DecRef() { return --RefCount; }
    ZK_VERTEX* GetVertexPointer(ZK_VERTEX* vertex, int index) { return vertex + index; }
    int GetVertexNumber(ZK_VERTEX* first, ZK_VERTEX* second) {
        return static_cast<int>(second - first);
    }

    // ---- Resources ----
    ZKEngineResource* CreateResource(const char* name, int type);
    ZKEngineResource* FindResource(const char* name, int type);
    void DeleteResource(ZKEngineResource* resource);
    void DeleteAllResource(int type);
    ZKResourceList* GetResourceList(int type);

    // ---- Log and fatal errors ----
    void LogMessage(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void FatalError(const char* text, const char* caption);
    void RegisterErrorHandler(ErrorHandlerFunction handler) { ErrorHandler = handler; }
    int MessageBoxA(HWND window, const char* text, const char* caption, unsigned style);
    const char* GetErrorString(HRESULT result);

    // ---- Device creation and display modes ----
    void SetWindow(HWND window);
    void Initialize();
    void RegisterDeviceSelectionCallback(DeviceSelectionFunction callback);
    // 1 when the device was created, -1 when the full-screen mode does not
    // exist, 0 when a fatal report stopped the creation (no device).
    int SetMode(int width, int height);
    void SetMonitor(int index);
    void SetMultisampling(int state);
    void SetRenderTarget(ZKSurface* surface);
    int FindDepthStencilFormat(int adapter, D3DDEVTYPE type, int bits, int stencil,
                               D3DFORMAT display, D3DFORMAT* format);
    void FindMultisampleFormat(int adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                               D3DMULTISAMPLE_TYPE* sampleType, DWORD* quality);
    void GetDeviceStates(IDirect3DDevice9* device);
    int GetDXVersion(DWORD* version, char* text, int size);
    static DWORD DXVersionNumber(int major, int minor, char letter);
    int InitD3D();
    void DetectD3D();
    static void DefaultDeviceSelection(int* primary, int* secondary, int* driver);
    // The device type of a `Drivers` entry (the HAL for an unused entry).
    D3DDEVTYPE GetDriverType(int index) const;
    // How a Direct3D failure line starts: plain, with the texture modules'
    // leading blank, or with the result code (decimal or hexadecimal).
    enum class D3DFailurePrefix { None, Blank, DecimalCode, HexCode };
    // Logs a failed Direct3D call at level 3 while logging is on: the module's
    // source path, the number of the call site and the error text. Every
    // Direct3D failure line of the engine is written here.
    void LogD3DFailure(const char* module, int line, HRESULT result,
                       D3DFailurePrefix prefix = D3DFailurePrefix::None);

    // ---- Display enumeration ----
    void EnumerateMonitors();
    void EnumerateAdapters();
    // Returns 1 when the HAL became the first driver entry.
    int EnumerateDrivers(int adapter);
    void EnumerateDevices(int adapter);
    void EnumerateDisplayModes();
    void AddVideoMode(int index, int width, int height, int bits, D3DFORMAT format);
    void SortModes();
    int CountModes() const; // modes before the end marker
    static int GetModeBitDepth(D3DFORMAT format);
    void D3D_EnumTextureFormats();
    void D3D_EnumTextureFormatsCallback(D3DFORMAT format);

    // ---- Lost device ----
    int TestDeviceCooperativeLevel();
    void ReleaseEngineResources();
    void ResetEngineResources();
    void AddCustomD3DResource(IUnknown** resource);
    void FreeCustomD3DResource();

    // ---- Scissor ----
    void SetScissorRect(int x0, int y0, int x1, int y1);
    void SetScissorState(int state);

    // ---- Buffers, streams and pipeline state ----
    IDirect3DVertexBuffer9* MakeVertexBuffer(long format, long stride, long count, long software);
    IDirect3DIndexBuffer9* MakeIndexBuffer(long count, long software);
    void FreeVertexBuffer(IDirect3DVertexBuffer9* buffer);
    void FreeIndexBuffer(IDirect3DIndexBuffer9* buffer);
    void* LockVertexBuffer(IDirect3DVertexBuffer9* buffer);
    void* LockIndexBuffer(IDirect3DIndexBuffer9* buffer, long bytes);
    void UnlockVertexBuffer(IDirect3DVertexBuffer9* buffer);
    void UnlockIndexBuffer(IDirect3DIndexBuffer9* buffer);
    void InitializeStreams();
    void SetStreamSource(int stream, IDirect3DVertexBuffer9* buffer, int stride);
    void RestoreStreams();
    long SetVertexProcessing(long useShaders, long forceSoftware);
    void SetD3DMaterial(const ZKMaterial* material);
    void SetD3DPipeline(long hardware);
    void SetTessellationParameters(long segments, long positionDegree, long normalDegree);
    void CreateBasisVectors(IDirect3DVertexBuffer9* vertices, IDirect3DIndexBuffer9* indices);
    // Drawing a converted segment (ZK_EngineSegments.cpp).
    void SetMatrixPalette(ZK_MATRIXPALETTE* palette, ZKMaterialEffect* effect);
    void DrawSegmentBuffer(ZK_SEGMENTBUFFER* segment);
    void DrawSegmentBufferWithInstances(ZK_SEGMENTBUFFER* segment, D3DXMATRIX* matrices,
                                        long count);

    // ---- Meshes, entities and fonts ----
    // A one-quad sprite object of the material's stage-0 texture size.
    ZKObject* AllocSprite(ZKMaterial* material);
    // As AllocSprite with texture coordinates 0 and 1; null without a texture.
    ZKObject* AllocSpriteExact(ZKMaterial* material);
    ZKEntity* CreateEntity(ZKObject* object, const char* name);
    // A mesh hierarchy read from the .x file at the disk path: shared by path
    // unless bit 0 of the flags asks for a private copy; null on failure.
    ZKObjectX* LoadX(const char* path, int flags);
    // Null for a null object.
    ZKEntityX* CreateEntityX(ZKObjectX* object, const char* name);
    ZKFont* LoadFont(const char* path);
    // ZKO model files (Models/Formats): a new object, or null when the file is
    // missing, not a model or refused; SaveZKO returns 1 when the file was written.
    ZKObject* LoadZKO(const char* name, int flags);
    int SaveZKO(const char* name, ZKObject* object, int options);
    // Character types from "<name>.chr" (Models/Characters): the loaded type of
    // that name, or a new one; null when the archive holds no "<name>.scr".
    ZKCharacter* LoadCharacterType(const std::string& name);
    // A new entity of a loaded type; null when no type has that name.
    ZKCharacterEntity* CreateCharacterEntity(const std::string& name, const std::string& type);
    // Imported models (Models/Formats): a new object, or null when the file is
    // missing, not of its format or refused (one log line, nothing left behind).
    ZKObject* Load3DS(const char* name, float scale, int flags);
    ZKObject* LoadLWO(const char* name, float scale, int flags);
    ZKObject* LoadLWS(const char* name, float scale, int flags);
    ZKXFont* CreateXFont(int height, unsigned width, unsigned weight, unsigned mipLevels,
                         BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                         DWORD pitchAndFamily, const char* faceName);

    // ---- Software triangle pipeline (Core/Pipeline) ----
    // Draws or queues `count` faces; vertices and their data are reached
    // through the faces.
    void AddElement(ZK_FACE* faces, ZK_VERTEX* vertices, ZK_VERTEX_DATA* data, int count);
    void ClipAndRenderTri(ZK_VERTEX_DATA* a, ZK_VERTEX_DATA* b, ZK_VERTEX_DATA* c, int plane);
    void ClipAndRenderTriStaged(ZK_VERTEX_DATA_STAGED* a, ZK_VERTEX_DATA_STAGED* b,
                                ZK_VERTEX_DATA_STAGED* c, int plane);
    void ClipAndRenderTriStagedPass(ZK_VERTEX_DATA_STAGED* a, ZK_VERTEX_DATA_STAGED* b,
                                    ZK_VERTEX_DATA_STAGED* c, int plane, int pass);
    void ClipAndRenderWire(ZK_VERTEX_DATA* a, ZK_VERTEX_DATA* b, ZK_VERTEX_DATA* c, int plane);
    void TestWireCulling(ZK_VERTEX_DATA* a, ZK_VERTEX_DATA* b, ZK_VERTEX_DATA* c, int plane);
    void ClipAndRenderLine(ZK_VERTEX_DATA* p, ZK_VERTEX_DATA* q, int plane);
    void IntersectD3D(int plane, const ZK_VERTEX_DATA* p, const ZK_VERTEX_DATA* q,
                      ZK_VERTEX_DATA* result);
    void IntersectStagedD3D(int plane, const ZK_VERTEX_DATA_STAGED* p,
                            const ZK_VERTEX_DATA_STAGED* q, ZK_VERTEX_DATA_STAGED* result);
    // Weights (t, 1 - t): result = p * (1 - t) + q * t.
    void IntersectClip(const float* weights, const ZK_VERTEX_DATA* p, const ZK_VERTEX_DATA* q,
                       ZK_VERTEX_DATA* result);
    void ClipProjectD3D(ZK_VERTEX_DATA* result, const ZK_VERTEX_DATA* vertex);
    void ClipProjectStagedD3D(ZK_VERTEX_DATA_STAGED* result, const ZK_VERTEX_DATA_STAGED* vertex);
    void ConvertToStaged();
    // Grows the transparent store by AlphaCapacityStep; when the memory is
    // refused the store keeps its size and contents.
    void ExpandPolys();

    // ---- Pre-transformed vertex conversion (Core/Pipeline) ----
    void Graphics_LoadTriangle(const ZK_VERTEX_DATA* a, const ZK_VERTEX_DATA* b,
                               const ZK_VERTEX_DATA* c);
    void Graphics_LoadTriangleStaged(const ZK_VERTEX_DATA* a, const ZK_VERTEX_DATA* b,
                                     const ZK_VERTEX_DATA* c);
    void Graphics_LoadTriangleStored(const ZK_VERTEX_DATA_STAGED* a, const ZK_VERTEX_DATA_STAGED* b,
                                     const ZK_VERTEX_DATA_STAGED* c);
    void Graphics_LoadTriangleStagedPass(const ZK_VERTEX_DATA* a, const ZK_VERTEX_DATA* b,
                                         const ZK_VERTEX_DATA* c, int pass);
    void Graphics_LoadTriangleStoredPass(const ZK_VERTEX_DATA_STAGED* a,
                                         const ZK_VERTEX_DATA_STAGED* b,
                                         const ZK_VERTEX_DATA_STAGED* c, int pass);
    void AddFogVertex(D3DTLVERTEX_1* vertex, float z);

    // ---- Vertex lighting and the transparent pass (Rendering/Methods) ----
    long CalcVertexLighting(ZK_VERTEX* vertex, ZK_VERTEX_DATA* data);
    void CalcFaceLightingD3D(ZK_FACE* face);
    void LightTriangleVertices();
    void RenderAlphaPolys();

    // ---- The render-method table (Rendering/Methods) ----
    void InitializeRenderMethods();
    // Ids outside 0 to 255 are ignored; the pass count is left as it is.
    void RegisterRenderMethod(int id, RenderMethod method, long deferred);
    void RegisterPixelShaderRenderMethod(PixelShaderMethod method);
    void SaveRenderMethods();
    // Every id 0 to 255 gets the method with deferred flag 0.
    void ChangeRenderMethods(RenderMethod method);
    // Functions only: deferred flags and pass counts stay as they are.
    void RestoreRenderMethods();
    void SetFillMode(long mode);
    // How the hardware paths run a material's method for one batch: the draw
    // state of an immediate single pass with a forced material resend, then
    // the method of the material's id, or its textures when the id has none.
    void CallRenderMethod(ZKMaterial* material);
    static void RenderMethodPixelShader(long fixedFunction);
    // The shared parts of the render methods' frame.
    void MaterialBlock();
    void SetStageEnvironmentMapping(int stage);
    void SetMaterialCullMode();
    void SetVertexTexCoords();
    void SetUnlitTexturedVertices();
    void SetVerticesFromFaceColors(float alpha);
    void SetStageBumpEnvironment(int stage);

    // The built-in render methods (Rendering/Methods).
    static void LightFunc_WIRE();
    static void LightFunc_RENDERSTYLE();
    static void LightFunc_FLAT();
    static void LightFunc_CGOURAUD();
    static void LightFunc_GOURAUD();
    static void LightFunc_DECAL();
    static void LightFunc_XDECAL();
    static void LightFunc_CFLATTEXT();
    static void LightFunc_XCFLATTEXT();
    static void LightFunc_FLATTEXT();
    static void LightFunc_XFLATTEXT();
    static void LightFunc_CGOURAUDTEXT();
    static void LightFunc_XCGOURAUDTEXT();
    static void LightFunc_GOURAUDTEXT();
    static void LightFunc_XGOURAUDTEXT();
    static void LightFunc_TRANSTEXT();
    static void LightFunc_XTRANSTEXT();
    static void LightFunc_LIGHTMAPA();
    static void LightFunc_LIGHTMAPM();
    static void LightFunc_TRANSGOUR();
    static void LightFunc_TRANSGOURTEX();
    static void LightFunc_RGBGOUR();
    static void LightFunc_RGBTEX();
    static void LightFunc_RGBGOUR_DYN();
    static void LightFunc_RGBTEX_DYN();
    static void LightFunc_WATER_SPECIAL();
    static void LightFunc_GOURTEX_BUMP_ADD();
    static void LightFunc_GOURTEX_BUMP_MOD();
    static void LightFunc_GOURTEX_BUMP_MOD2X();
    static void LightFunc_GOURTEX_BUMP_MOD4X();
    static void LightFunc_RGBTEX_BUMP_ADD();
    static void LightFunc_RGBTEX_BUMP_MOD();
    static void LightFunc_RGBTEX_BUMP_MOD2X();
    static void LightFunc_RGBTEX_BUMP_MOD4X();
    static void LightFunc_TRANSTEX_BUMP_ADD();
    static void LightFunc_LIGHTMAP_ADD_BUMP_ADD();
    static void LightFunc_RIPPLE_BUMP();
    static void LightFunc_GOURTEX_SpecularADD();
    static void LightFunc_RGBTEX_SpecularADD();
    static void LightFunc_GOURAUD_SpecularADD();
    static void LightFunc_GOURTEX_MODULATE();
    static void LightFunc_RGBTEX_MODULATE();
    static void LightFunc_TEX_MODULATE();
    static void LightFunc_TEX_BUMP_MOD();
    static void LightFunc_TEX_BUMP_DOT3_MOD();
    static void LightFunc_TREES();
    static void LightFunc_TEX_BLEND();
    static void LightFunc_XLIGHTMAPA();
    static void LightFunc_XTRANSGOURTEX();
    // Replacements no table entry holds, each written for the slot of the
    // method it replaces (Rendering/Methods/ZK_RenderMethodsTwoTexture.cpp).
    static void LightFunc_GOURTEX_SpecularADD2pass();
    static void LightFunc_RGBTEX_SpecularADD2pass();
    static void LightFunc_GOURAUD_SpecularADD2pass();
    static void LightFunc_GOURAUD_SpecularADDfx();
    static void LightFunc_GOURTEX_MODULATE2pass();
    static void LightFunc_GOURTEX_MODULATEfx();
    static void LightFunc_RGBTEX_MODULATE2pass();
    static void LightFunc_RGBTEX_MODULATEfx();
    static void LightFunc_TEX_MODULATE2pass();

    // ---- Vertex formats and declarations (Rendering/Shaders) ----
    // The flexible-vertex-format code of a list of format words, one a line,
    // and the vertex size in bytes.
    long ParseFVF(const char* text, long* size);
    // Fills at most `capacity` elements (the end element included) from a
    // declaration written in words.
    void ParseVertexDecl(const char* text, D3DVERTEXELEMENT9* elements, int capacity);
    // The built-in declaration of the low 4 bits (1 to 8 texture sets), or null.
    const D3DVERTEXELEMENT9* GetVertexShaderDecl(long format);
    void SetVertexShaderConstant(int firstRegister, const float* data, int count);

    // ---- Texture filters, palette matching and screenshots ----
    void TexFilterMode(long mode, long magnification);
    float GetMaxAnisotropy();
    void SetMaxAnisotropy(float value);
    static unsigned char ClosestColor(unsigned char red, unsigned char green, unsigned char blue,
                                      const color* palette);
    void DumpScreenshot(const char* prefix);

    // ---- Device-state caches ----
    void SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    void SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    void SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);

    // ---- Matrices and transforms (ZK_EngineTransform.cpp) ----
    void MatrixIdentity(D3DXMATRIX* m);
    void MatrixTranslate(D3DXMATRIX* m, const D3DXVECTOR3& v);
    void MatrixScale(D3DXMATRIX* m, const D3DXVECTOR3& v);
    void MatrixRotate(D3DXMATRIX* m, const D3DXVECTOR3& degrees); // yaw y, pitch x, roll z
    void MatrixMultiply(const D3DXMATRIX* a, const D3DXMATRIX* b, D3DXMATRIX* out); // b x a
    void MatrixTranspose(const D3DXMATRIX* source, D3DXMATRIX* destination);
    void MatrixInvert(const D3DXMATRIX* source, D3DXMATRIX* destination);
    void MatrixOrthonormalize(D3DXMATRIX* m);
    void SetWorldTransform(const D3DXMATRIX* m);
    void SetViewTransform(const D3DXMATRIX* m);
    void SetProjectionTransform(const D3DXMATRIX* m);

    // ---- Textures: loading, binding and render textures (Rendering/Textures) ----
    ZKTexture* LoadTexture(const char* name, int useFolder = 1);
    // The effect of that ".fx" file, compiled with the effect defines into the
    // shared pool (a loaded one gains a reference); null with a message box
    // when the file is missing or does not compile.
    ZKMaterialEffect* LoadMaterialEffect(const char* name, int useFolder);
    int GetImageType(const char* name);
    ZKTexture* AddTexture(const char* name, ZKSurface* surface);
    ZKTexture* AddTexture32(const char* name, unsigned char* pixels, int width, int height);
    ZKTexture* AddTextureFloat(const char* name, std::uint16_t* pixels, int width, int height);
    ZKTexture* AddTextureDDS(const char* name, IDirect3DTexture9* texture, int width, int height,
                             D3DFORMAT format);
    void SelectTexture(long stage, ZKTexture* texture);
    void SelectTextureStages(ZKMaterial* material);
    ZKTexture* CreateRenderTexture(int width, int height, const char* name);
    ZKTexture* CreateRenderTextureFormat(int width, int height, const char* name, D3DFORMAT format);
    ZKTexture* CreateShadowMapTexture(int width, int height, const char* name);
    ZKTexture* CreateShadowMapPSTexture(int width, int height, const char* name);
    ZKTexture* CreateCubeMapTexture(int width, int height, const char* name);

    // ---- Scene colours (ZK_Light.cpp) ----
    void SetAmbientLight(float r, float g, float b);
    void SetShadowColor(float r, float g, float b);
    void SetSpecularColor(float r, float g, float b);

    // ---- Members (public: the host reads and writes them directly) ----
    Callback LostDeviceCallback = nullptr;
    Callback ResetDeviceCallback = nullptr;
    ZK_MONITORINFO Monitors[MaxMonitors] = {};
    int NumMonitors = 0;
    HWND WindowHandle = nullptr;
    HINSTANCE hInstance = nullptr;
    BYTE Active = 0;
    float Version = 6.0f;
    IDirect3D9* Direct3D = nullptr;
    IDirect3DDevice9* Device = nullptr;
    ZKRenderTarget BackBufferRenderTarget;
    D3DVIEWPORT9 Viewport = {};
    D3DMATERIAL9 DeviceMaterial = {};
    ZKSurface* CurrentRenderTarget = nullptr;
    RECT DestRect = {};
    RECT SourceRect = {};
    ZK_DISPLAYDEVICE DisplayDevices[MaxAdapters] = {};
    int NumAdapters = 0;
    int CurrentMonitor = 0;
    int PrimaryDevice = 0;
    int SecondaryDevice = 0;
    ZK_DEVICE OutputDevice = {};
    ZK_MODE_DESCRIPTION Modes[MaxModes] = {};
    ZK_D3DDRIVER Drivers[MaxDrivers] = {};
    int NumDrivers = 0;
    int CurrentDriver = 0;
    ErrorHandlerFunction ErrorHandler = nullptr;
    int RenderMethodDeferred[NumRenderMethods] = {};
    int RenderMethodPasses[NumRenderMethods] = {};
    ZKMaterial* LastMaterial = nullptr;
    int LastRenderMethod = -1;
    ZKViewport* CurrentViewport = nullptr;
    std::int32_t FrameNumber = 0;
    float ClearDepth = 1.0f;
    ZK_D3DTEXTUREFORMAT TextureFormats[MaxTextureFormats] = {};
    int NumTextureFormats = 0;
    // Default-format slots: palettised 8-bit, RGB565, RGB555, RGBA4444, RGBA8888,
    // A16B16G16R16, L6V5U5, X8L8V8U8, V8U8.
    int DefaultTextureFormats[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    DWORD RenderStates[NumRenderStates] = {};
    DWORD TextureStageStates[NumStages][NumStageStates] = {};
    DWORD SamplerStates[NumStages][NumStageStates] = {};
    IDirect3DBaseTexture9* BoundTextures[NumStages] = {};
    int LightEnabled[NumStages] = {};
    // The skinned layer a character entity is drawing and its bone entity
    // (null otherwise), and the bone palette the mesh conversion builds.
    ZK_DEFORMED_MESH* CurrentDeformedMesh = nullptr;
    ZKEntity* CurrentBoneEntity = nullptr;
    std::int32_t MatrixPaletteBones[256] = {};
    std::int32_t MatrixPaletteCount = 0;
    std::int32_t MatrixPaletteSlots[256] = {};
    D3DXMATRIX ScratchMatrix;
    D3DXMATRIX ScratchMatrix2;
    D3DRENDERSTRUCT* AlphaTriangles = nullptr;
    int NumTriangles = 0;
    int NumDrawCalls = 0;
    int NumAlphaTriangles = 0;
    char* TextureFolder = nullptr;
    char* EffectFolder = nullptr;
    int TextureFormat = 0;
    color Palette[256] = {}; // the engine palette, components 0 to 63
    ZKLightList SceneLights;
    ZKInput Input; // with the window-message mouse Input.Mouse
    ZKColor AmbientLight;
    ZKColor ShadowColor;
    ZKColor SpecularColor;
    ZKCamera* CurrentCamera = nullptr;
    D3DXMATRIX WorldMatrix;
    D3DXMATRIX ViewMatrix;
    D3DXMATRIX ProjectionMatrix;
    D3DXMATRIX ViewProjectionMatrix;
    DeviceSelectionFunction DeviceSelectionCallback = nullptr;
    ZKRenderStyle RenderStyles[3];
    ZKRenderStyle& DefaultRenderStyle = RenderStyles[0];
    ZKRenderStyle& AddRenderStyle = RenderStyles[1];
    ZKRenderStyle& SubtractRenderStyle = RenderStyles[2];
    float PixelShaderConstants[256][4] = {};
    float VertexShaderConstants[1024][4] = {};
    // Location of the segment being drawn, set by the software pipeline and
    // read by the vertex-shader constant of that kind.
    D3DXVECTOR3 SegmentLocation{0, 0, 0};
    ZKMaterial* CurrentMaterial = nullptr;
    int CurrentRenderMethod = 0;
    struct StreamSource {
        IDirect3DVertexBuffer9* Buffer;
        UINT Stride;
    } StreamSources[NumStages] = {};
    // The triangle being drawn and the state of the running render method.
    ZK_FACE* CurrentFace = nullptr;
    float* CurrentFaceTexCoords = nullptr; // the face's u of corners 0 to 2, then v
    ZK_VERTEX* CurrentVertices[3] = {};
    ZK_VERTEX_DATA* CurrentVertexData[3] = {};
    float LightAccumulator[4] = {};
    int CurrentPass = 0;
    int PassCount = 0;
    int DrawImmediate = 0;
    int ComputeVertices = 0;
    D3DXMATRIX CameraViewMatrix;
    D3DXMATRIX PerspectiveMatrix;
    D3DXMATRIX CameraMatrix;
    D3DXMATRIX CameraProjectionMatrix;
    D3DXMATRIX InverseViewProjectionMatrix;
    D3DXMATRIX InverseViewMatrix;
    D3DXMATRIX InverseProjectionMatrix;
    RenderMethod RenderMethods[NumRenderMethods] = {};
    RenderMethod SavedRenderMethods[NumRenderMethods] = {};
    PixelShaderMethod PixelShaderRenderMethod = nullptr;
    int TextureFormatConversion[256] = {};
    // The 22 resource lists, in member order (which differs from type order).
    ZKResourceList Textures;
    ZKResourceList Materials;
    ZKResourceList MaterialEffects;
    ZKResourceList VertexShaders;
    ZKResourceList PixelShaders;
    ZKResourceList Movies;
    ZKResourceList Sounds;
    ZKResourceList Meshes;
    ZKResourceList Entities;
    ZKResourceList Cameras;
    ZKResourceList Characters;
    ZKResourceList CharacterEntities;
    ZKResourceList Fonts;
    ZKResourceList XFonts;
    ZKResourceList PointSpriteLists;
    ZKResourceList Terrains;
    ZKResourceList ShadowMaps;
    ZKResourceList ParticleSystems;
    ZKResourceList LensFlares;
    ZKResourceList TerrainDecals;
    ZKResourceList OcclusionQueryBanks;
    ZKResourceList InstanceBuffers;
    ZKTimer Timer;
    ZKString String;
    ZKGraphics Graphics;
    ZKFontEngine Font;
    ZKFog Fog;
    int FogRed = 0, FogGreen = 0, FogBlue = 0; // fog colour, 0 to 255 each
    ZKDepthBuffer DepthBuffer;
    ZKStencilBuffer StencilBuffer;
    ZKSelectionTest Selection;
    ZKCapabilities Caps;
    ZKConfig Config;
    ZKSettings Settings;
    ZKVars Vars;
    ZKMath Math;
    ZKImage Image;
    ZKScript Script;
    ZKShadowEngine Shadows;
    ZKFileSystem FileSystem;
    ZKMedia Media;
    ZKLog Log;
    ZKCollision Collision;
    ZKParticleEngine ParticleEngine;
    ZKGUI GUI;
    ZKConsole Console;
    ZKProjectedShadowEngine ProjectedShadows;
    ZKShadowMapEngine ShadowMapEngine;
    ZKHighDynamicRange HDR;
    int RefCount = 0;
    D3DTLVERTEX_1 TLVertexTable[TLVertexCount] = {};
    int TLTriangleCount = 0;
    int RenderMethodsInitialized = 0;
    ZK_RGBINFO BackBufferRGBInfo = {};
    HMODULE D3DLibrary = nullptr;
    int SoftwareVertexProcessing = -1;
    // The software pipeline's working state.
    int TexCoordSetCount = 0;          // extra texture sets of the segment, at most 7
    float** TexCoordSets = nullptr;    // per set 6 floats per face: u of A, B, C, then v
    float* TexCoordSetCursors[8] = {}; // per set the current face's 6 floats
    int StageCount = 0;
    int OneSidedLighting = 1;
    ZK_VERTEX_DATA_STAGED StagedVertices[3] = {};
    float TLStageTriangles[8][TLStageTriangleFloats] = {};
    ZKMaterial* AlphaBatchMaterial = nullptr;
    int AlphaSortHistograms[4][256] = {};
    // The transparent-triangle store and its sort arrays, AlphaCapacity entries each.
    int* AlphaSortOrder = nullptr;
    int* AlphaSortKeys = nullptr;
    int* AlphaSortScratch = nullptr;
    int* AlphaSortScratch2 = nullptr;
    BYTE* AlphaTexCoordSetCounts = nullptr;
    int AlphaCapacity = AlphaCapacityStep;
    IDirect3DVertexBuffer9* InstanceVertexBuffer = nullptr;
    int InstanceCount = 0;
    int InstanceStride = 0;
    ZKVertexShader* VertexShaderOverride = nullptr;
    ZKPixelShader* PixelShaderOverride = nullptr;
    ZKMaterialEffect* EffectOverride = nullptr;
    int TechniqueOverride = 0;
    std::string TechniqueOverrideName;
    ZKEffectDefine* EffectDefines = nullptr;
    int NumEffectDefines = 0;
    std::vector<IUnknown**> CustomD3DResources;
    int DeviceLost = 0;
    // Set while the release pass of a loss has run and the reset has not yet
    // succeeded, so a retried reset does not release the resources twice.
    int DeviceReleased = 0;

private:
    friend class ZKRenderMethodInspector;
    friend class ZKPipelineInspector;

    // The transparent pass without the pipeline switch: sorts, runs the
    // methods and draws the batches; the queue is left as it is.
    void DrawAlphaTriangles();
    void DrawAlphaBatch();
    void RadixSort16(long count);
    void RadixSort(long count);
    // Calls the method of `id` and validates the device's states, falling back
    // to up to three other methods (the last one only registered).
    void ValidateRenderMethod(ZKMaterial* material, int id, RenderMethod fallback1,
                              RenderMethod fallback2, RenderMethod fallback3, int passes1,
                              int passes2, int passes3);
    void CopyRenderMethod(int destination, int source);
    static const char* ValidationResultText(HRESULT result);
};

extern ZKEngine ZK;

} // namespace Zelkor
