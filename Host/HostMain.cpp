// The engine host program: opens a window (headless through the offscreen video
// driver where there is no display), brings the engine up at a given size, then
// each frame clears, draws, optionally writes a numbered screenshot and flips;
// stops after N frames or when the window is closed. A script file's "main"
// can run once the engine is up, its log lines shown on the standard output; a demonstration
// scene (the HDR post-process, the shadow map) can be drawn each frame. SIGINT and SIGTERM
// close the window like the user would, and the engine shuts down in order. Pixels come from the
// device's OpenGL back end (the recording one where no OpenGL can be had).
#include <cfloat>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Engine/ZK_EngineEvents.h"
#include "Core/Fonts/ZK_Font.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/State/ZK_Viewport.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/Script/ZK_Script.h"
#include "Services/Script/ZK_ScriptFunction.h"
#include "Services/Script/ZK_ScriptWatch.h"
#include "Services/Video/ZK_Movie.h"
#include "Window/Window.h"

// The terrain demonstration (HostTerrain.cpp): a generated terrain with two
// ground materials and two decals under a panning camera.
void SetUpTerrainScene(Zelkor::ZKViewport* viewport);
void DrawTerrainScene(Zelkor::ZKViewport* viewport);

// The particle demonstration (HostParticles.cpp): one emitter of each of the
// game's particle render methods.
void SetUpParticleScene(Zelkor::ZKViewport* viewport);
void DrawParticleScene(Zelkor::ZKViewport* viewport);

using namespace Zelkor;

// The "shadows" scene (HostShadows.cpp): set up once, then drawn into each open
// frame; headless, a new technique every frame.
namespace HostShadows {
void SetUp(ZKViewport* viewport, const char* effectFile, bool headless);
void Draw(ZKViewport* viewport);
} // namespace HostShadows

// The host's console (HostConsole.cpp): the engine's drop-down console over the
// frames (the tilde key opens and closes it) and the lines given with --exec.
namespace HostConsole {

// Loads the console's font and images from Media/Console of the game root
// (the parent of the program's folder); without them the console still
// interprets lines but draws only its text.
void Start();
// Interprets the line as if typed into the console; the log lines it adds are
// written to the standard output.
void Exec(const std::string& line);
// Once a frame inside the scene: the GUI mouse, the GUI (menus start here)
// and the console.
void Frame(float ticks);

} // namespace HostConsole

// The "slide" scene (HostSlide.cpp): an ellipsoid camera walking a generated level.
namespace HostSlide {
void SetUp(ZKViewport* viewport);
void Draw(ZKViewport* viewport);
} // namespace HostSlide

// The "character" scene (HostCharacter.cpp): the generated tube character walking.
namespace HostCharacter {
bool SetUp(ZKViewport* viewport);
void Draw(long frame);
void Stop();
} // namespace HostCharacter

// The engine model view (HostModelZKO.cpp): ZKO, 3DS, LWO and LWS files.
namespace HostModelZKO {
bool Handles(const std::string& file); // ".zko", ".3ds", ".lwo" or ".lws"
bool Start(const std::string& file, bool octree, int width, int height);
void Draw(long frame);
void Stop();
} // namespace HostModelZKO

// The .x model view (HostModelX.cpp).
namespace HostModelX {
bool Handles(const std::string& file); // the name ends in ".x"
bool Start(const std::string& file, int width, int height);
void Draw(long frame);
void Stop();
} // namespace HostModelX

namespace {

struct Options {
    int Width = 800;
    int Height = 600;
    long Frames = 0; // 0: run until stopped
    std::string ScreenshotPrefix;
    std::string Wav;    // a sound to play
    std::string Movie;  // a video to play into a texture
    std::string Script; // a script file whose main runs at start
    bool LastFrameScreenshot = false;
    std::string Scene; // "hdr", "shadowmap", "shadows", "terrain", "slide" or "particles"
    std::vector<std::string> Exec; // console lines interpreted at start
    std::string Model;             // a model file shown turning instead of the cubes
    bool Octree = false;
};

void Usage() {
    std::fprintf(
        stderr,
        "usage: orvane-host [--width N] [--height N] [--frames N] "
        "[--screenshots PREFIX] [--screenshot] [--wav FILE] [--movie FILE] [--script FILE]\n"
        "       [--scene hdr|shadowmap|shadows|terrain|slide|particles|character] [--exec "
        "LINE]...\n"
        "       [--model FILE [--octree]]\n"
        "  --width N, --height N  the window's size (800 x 600)\n"
        "  --frames N            stop after N frames (0, the default, runs until the\n"
        "                        window is closed, Ctrl-C or SIGTERM)\n"
        "  --screenshots PREFIX  write PREFIXnnnn.bmp of every frame\n"
        "  --screenshot          write screenshotnnnn.bmp of the last frame into the\n"
        "                        current folder (at exit when run until stopped)\n"
        "  --wav FILE            play a WAV file while the frames run\n"
        "  --movie FILE          play a video (looping) into a texture\n"
        "  --script FILE         run the script file's main at start (exit status 1\n"
        "                        when it cannot be run), and its frame() every frame\n"
        "  --scene hdr           bright shapes through the high-dynamic-range post-process\n"
        "  --scene shadowmap     a box's shadow on the ground, the map in the top-left quarter\n"
        "  --scene shadows       the box's shadow by each other shadow technique in turn (a\n"
        "                        new one every frame when headless: --frames 5 --screenshots\n"
        "                        PREFIX writes one picture of each)\n"
        "  --scene terrain       a generated terrain with decals; logs the patches drawn\n"
        "  --scene slide         an ellipsoid camera walking a generated level, sliding along\n"
        "                        slopes and pillars; logs where it is\n"
        "  --scene particles     alpha, additive and refracting particle emitters side by side\n"
        "  --scene character     the generated tube character walking back and forth\n"
        "  --exec LINE           interpret a console line at start (\"help\", \"run FILE\",\n"
        "                        \"'code\"); the tilde key opens the console\n"
        "  --model FILE.zko      a ZKO model turning before the camera (also .3ds, .lwo, .lws)\n"
        "  --model FILE.x        an .x model turning before the camera (the effects and\n"
        "                        textures it names are looked up beside it)\n"
        "  --octree              with --model: its collision octree as wire boxes\n");
}

bool ParseNumber(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (!text[0] || *end || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

bool Parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        long value = 0;
        if (!std::strcmp(arg, "--help"))
            return false;
        if (!std::strcmp(arg, "--screenshot")) {
            options->LastFrameScreenshot = true;
            continue;
        }
        if (!std::strcmp(arg, "--octree")) {
            options->Octree = true;
            continue;
        }
        if (!next) {
            std::fprintf(stderr, "orvane-host: %s needs a value\n", arg);
            return false;
        }
        if (!std::strcmp(arg, "--width") && ParseNumber(next, 1, 16384, &value))
            options->Width = static_cast<int>(value);
        else if (!std::strcmp(arg, "--height") && ParseNumber(next, 1, 16384, &value))
            options->Height = static_cast<int>(value);
        else if (!std::strcmp(arg, "--frames") && ParseNumber(next, 0, 1L << 30, &value))
            options->Frames = value;
        else if (!std::strcmp(arg, "--screenshots"))
            options->ScreenshotPrefix = next;
        else if (!std::strcmp(arg, "--wav"))
            options->Wav = next;
        else if (!std::strcmp(arg, "--movie"))
            options->Movie = next;
        else if (!std::strcmp(arg, "--script"))
            options->Script = next;
        else if (!std::strcmp(arg, "--exec"))
            options->Exec.push_back(next);
        else if (!std::strcmp(arg, "--model") &&
                 (HostModelZKO::Handles(next) || HostModelX::Handles(next)))
            options->Model = next;
        else if (!std::strcmp(arg, "--scene") &&
                 (!std::strcmp(next, "hdr") || !std::strcmp(next, "shadowmap") ||
                  !std::strcmp(next, "shadows") || !std::strcmp(next, "terrain") ||
                  !std::strcmp(next, "slide") || !std::strcmp(next, "particles") ||
                  !std::strcmp(next, "character")))
            options->Scene = next;
        else {
            std::fprintf(stderr, "orvane-host: bad argument %s %s\n", arg, next);
            return false;
        }
        ++i;
    }
    return true;
}

bool g_quit = false;
volatile std::sig_atomic_t g_signalled = 0;

// A first SIGINT or SIGTERM asks for a close, and stops a running script
// (which no frame would end, whatever its time limit); a second one ends the
// program as it would have without this handler.
void OnSignal(int) {
    g_signalled = 1;
    Zelkor::ScriptWatch::RequestStop();
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ZK.Input.Mouse.HandleMessages(window, message, wParam, lParam);
    switch (message) {
    case WM_ACTIVATE:
        return ZKEventHandlers::Activate(window, message, wParam, lParam);
    case WM_SIZE:
        return ZKEventHandlers::Resize(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
        return ZKEventHandlers::MouseMove(window, message, wParam, lParam);
    case WM_SETCURSOR:
        return ZKEventHandlers::SetCursor(window, message, wParam, lParam);
    case WM_CLOSE:
        g_quit = true;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND OpenWindow(int width, int height) {
    // Without a display the window lives in SDL's offscreen video driver.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.lpszClassName = "OrvaneHostClass";
    if (!RegisterClassA(&windowClass))
        return nullptr;
    return CreateWindowA("OrvaneHostClass", "Orvane", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr, nullptr, nullptr,
                         nullptr);
}

void PumpMessages() {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::vector<std::string>* g_scriptLines = nullptr;

// Runs the file's main through the script host and shows the log lines the
// run added, whole, one per line.
int RunScript(const std::string& file) {
    std::vector<std::string> lines;
    g_scriptLines = &lines;
    const int debugOutput = ZK.Log.DebugOutput;
    ZK.Log.DebugOutput = 0;
    ZK.Log.SetCallback([](const std::string& line) { g_scriptLines->push_back(line); });
    ZK.Script.InitializeCommonClasses();
    const int result = ZK.Script.Run(file.c_str());
    ZK.Log.SetCallback(nullptr);
    ZK.Log.DebugOutput = debugOutput;
    g_scriptLines = nullptr;
    for (std::string& line : lines) {
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::printf("script: %s\n", Platform::Cp1251ToUtf8(line).c_str());
    }
    std::fflush(stdout);
    if (result < 0)
        ZK.LogMessage(2, "Script %s could not be run (%i)", file.c_str(), result);
    else
        ZK.LogMessage(0, "Script %s ran", file.c_str());
    return result;
}

// ---- Demonstration scenes ------------------------------------------------------------

struct SceneVertex {
    float x, y, z, nx, ny, nz, u, v, u2, v2;
};
constexpr DWORD kSceneFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2;

struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// The shadow effect ships beside the data (build/Media) or in the source tree.
std::string FindShadowEffect() {
    const std::string relative = "Media/ShaderFX/ShadowMapTechniques.fx";
    std::vector<std::string> candidates = {relative};
    char exe[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length > 0) {
        std::string folder(exe, static_cast<size_t>(length));
        for (int up = 0; up < 3 && folder.rfind('/') != std::string::npos; ++up) {
            folder.erase(folder.rfind('/'));
            candidates.push_back(folder + "/" + relative);
        }
    }
    for (const std::string& candidate : candidates)
        if (FILE* file = std::fopen(candidate.c_str(), "rb")) {
            std::fclose(file);
            return candidate;
        }
    return relative;
}

void DrawWithShadowEffect(const char* technique, const SceneVertex* vertices, UINT triangles) {
    ZKShadowMapEngine& shadows = ZK.ShadowMapEngine;
    ID3DXEffect* effect = shadows.EffectInterface;
    D3DXMATRIX viewProjection, world;
    D3DXMatrixMultiply(&viewProjection, &ZK.ViewMatrix, &ZK.ProjectionMatrix);
    D3DXMatrixIdentity(&world);
    effect->SetTechnique(effect->GetTechniqueByName(technique));
    effect->SetMatrix("g_mViewProj", &viewProjection);
    effect->SetMatrix("g_mWorld", &world);
    effect->SetMatrix("g_mShadowMap", shadows.GetShadowmapMatrixPtr());
    effect->SetVector("g_vAmbient", &shadows.Ambient);
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    ZK.Device->SetFVF(kSceneFvf);
    ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, vertices, sizeof(SceneVertex));
    effect->EndPass();
    effect->End();
}

std::vector<SceneVertex> ShadowBox() {
    const float h = 3.0f, bottom = 4.0f, top = 8.0f;
    const float c[8][3] = {{-h, bottom, -h}, {h, bottom, -h}, {h, top, -h}, {-h, top, -h},
                           {-h, bottom, h},  {h, bottom, h},  {h, top, h},  {-h, top, h}};
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                             {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    std::vector<SceneVertex> out;
    for (const auto& f : faces)
        for (int i : {0, 1, 2, 0, 2, 3})
            out.push_back({c[f[i]][0], c[f[i]][1], c[f[i]][2], 0, 1, 0, 0, 0, 0, 0});
    return out;
}

void ShadowCasters(int) {
    const std::vector<SceneVertex> box = ShadowBox();
    DrawWithShadowEffect("RenderShadowMap", box.data(), static_cast<UINT>(box.size() / 3));
}

void SetUpScene(const std::string& scene, ZKViewport* viewport) {
    if (scene == "hdr") {
        ZK.HDR.Initialize(viewport);
        // Adaptation from black takes minutes to settle, and the bright pass
        // scales by the adapted value (0 at first): a small middle grey keeps
        // only the white shapes over the bright-pass threshold, and a fixed
        // exposure to match gives the final image its brightness.
        ZK.HDR.MiddleGray = 0.01f;
        ZK.HDR.EnableManualExposure = 1;
        ZK.HDR.ManualExposure = 0.005f;
        ZK.HDR.SetGlareType(ZK_GLARE_CAMERA);
        if (!ZK.HDR.IsInitialized())
            ZK.LogMessage(2, "The HDR post-process could not be set up");
    } else if (scene == "terrain") {
        SetUpTerrainScene(viewport);
    } else if (scene == "slide") {
        HostSlide::SetUp(viewport);
    } else if (scene == "particles") {
        SetUpParticleScene(viewport);
    } else if (scene == "character") {
        HostCharacter::SetUp(viewport);
    } else if (scene == "shadowmap") {
        ZKShadowMapEngine& shadows = ZK.ShadowMapEngine;
        shadows.Initialize(FindShadowEffect().c_str(), 512, 512, 1);
        shadows.SetLightPosition(D3DXVECTOR3(-20.0f, 60.0f, -10.0f));
        shadows.SetLightTarget(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        shadows.SetLightRange(1.0f, 200.0f);
        shadows.SetFOV(20.0f);
        shadows.SetCasterCallback(ShadowCasters);
        if (!shadows.IsEnabled())
            ZK.LogMessage(2, "The shadow map could not be set up");
    } else if (scene == "shadows") {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        HostShadows::SetUp(viewport, FindShadowEffect().c_str(),
                           driver && !std::strcmp(driver, "offscreen"));
    }
}

// Draws the scene into the cleared frame.
void DrawScene(const std::string& scene, ZKViewport* viewport) {
    if (scene == "hdr" && ZK.HDR.IsInitialized()) {
        ZK.HDR.BeginFrame();
        ZK.SetRenderState(D3DRS_LIGHTING, FALSE);
        ZK.SetRenderState(D3DRS_ZENABLE, FALSE);
        ZK.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ZK.Device->SetTexture(0, nullptr);
        ZK.BoundTextures[0] = nullptr;
        ZK.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        ZK.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        ZK.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        ZK.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        const float w = viewport->Width, h = viewport->Height;
        auto rect = [](float l, float t, float r, float b, D3DCOLOR c) {
            const ScreenVertex quad[4] = {
                {l, t, 0.5f, 1, c}, {r, t, 0.5f, 1, c}, {l, b, 0.5f, 1, c}, {r, b, 0.5f, 1, c}};
            ZK.Device->SetFVF(kScreenFvf);
            ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
        };
        rect(0, h * 0.6f, w, h, 0xFF203040);
        rect(w * 0.2f, h * 0.3f, w * 0.35f, h * 0.6f, 0xFF806040);
        rect(w * 0.6f, h * 0.2f, w * 0.62f, h * 0.22f, 0xFFFFFFFF);
        rect(w * 0.75f, h * 0.4f, w * 0.8f, h * 0.45f, 0xFFFFFFC0);
        ZK.HDR.EndFrame();
    } else if (scene == "terrain") {
        DrawTerrainScene(viewport);
    } else if (scene == "slide") {
        HostSlide::Draw(viewport);
    } else if (scene == "particles") {
        DrawParticleScene(viewport);
    } else if (scene == "character") {
        HostCharacter::Draw(ZK.FrameNumber);
    } else if (scene == "shadowmap" && ZK.ShadowMapEngine.IsEnabled()) {
        ZKShadowMapEngine& shadows = ZK.ShadowMapEngine;
        ZK.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        shadows.RenderShadowMap();
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0.0f, 30.0f, -35.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.8f, viewport->Width / viewport->Height, 1.0f,
                                   200.0f);
        ZK.SetViewTransform(&view);
        ZK.SetProjectionTransform(&projection);
        const float g = 20.0f;
        const SceneVertex ground[6] = {
            {-g, 0, -g, 0, 1, 0, 0, 0, 0, 0}, {g, 0, -g, 0, 1, 0, 1, 0, 1, 0},
            {g, 0, g, 0, 1, 0, 1, 1, 1, 1},   {-g, 0, -g, 0, 1, 0, 0, 0, 0, 0},
            {g, 0, g, 0, 1, 0, 1, 1, 1, 1},   {-g, 0, g, 0, 1, 0, 0, 1, 0, 1}};
        ZK.Device->SetTexture(1, shadows.GetDepthTexture());
        DrawWithShadowEffect("Shadowed_NoTex", ground, 2);
        // The box in a warm light of its own, lit all over.
        const D3DXVECTOR4 warm(1.0f, 0.6f, 0.3f, 1.0f), white(1.0f, 1.0f, 1.0f, 1.0f);
        shadows.EffectInterface->SetVector("g_vLightColor", &warm);
        const std::vector<SceneVertex> box = ShadowBox();
        DrawWithShadowEffect("ShadowedHWDS_NoTex", box.data(), static_cast<UINT>(box.size() / 3));
        shadows.EffectInterface->SetVector("g_vLightColor", &white);
        ZK.Device->SetTexture(1, nullptr);
        ZK.BoundTextures[1] = nullptr;
        shadows.DisplayEndResult();
    } else if (scene == "shadows") {
        HostShadows::Draw(viewport);
    }
}

// An 8 x 8 checker of two colours, so that the texture shows on the turning cube.
ZKTexture* MakeCheckerTexture() {
    auto* texture = static_cast<ZKTexture*>(ZK.CreateResource("checker", ZK_RESOURCE_TEXTURE));
    if (!ZK.Device || FAILED(ZK.Device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                      &texture->D3DTexture, nullptr)))
        return texture;
    texture->Width = texture->Height = 8;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->D3DTexture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const std::uint32_t c = ((x ^ y) & 1) ? 0xFFE0A020u : 0xFF2050C0u;
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &c, 4);
            }
        texture->D3DTexture->UnlockRect(0);
    }
    return texture;
}

// A cube of half size h with four vertices of its own per side, so that every
// side keeps its own normal and texture corners.
ZKObject* MakeCube(const char* name, ZKMaterial* material, float h) {
    auto* object = static_cast<ZKObject*>(ZK.CreateResource(name, ZK_RESOURCE_OBJECT));
    ZKSegment* segment = object->AddSegment("Body");
    // Sides -z, +z, -x, +x, -y, +y as corner numbers (x bit 0, y bit 1, z bit
    // 2), clockwise from outside.
    const int quads[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {4, 6, 2, 0},
                             {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}};
    const float u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 0, 1};
    segment->NumVertices = 24;
    segment->NumFaces = 12;
    segment->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX) * 24));
    segment->VertexData = static_cast<ZK_VERTEX_DATA*>(ZK.malloc(sizeof(ZK_VERTEX_DATA) * 24));
    segment->Faces = static_cast<ZK_FACE*>(ZK.malloc(sizeof(ZK_FACE) * 12));
    if (!segment->Vertices || !segment->VertexData || !segment->Faces)
        return object;
    for (int side = 0; side < 6; ++side)
        for (int k = 0; k < 4; ++k) {
            const int corner = quads[side][k];
            ZK_VERTEX& vertex = segment->Vertices[side * 4 + k];
            vertex.x = corner & 1 ? h : -h;
            vertex.y = corner & 2 ? h : -h;
            vertex.z = corner & 4 ? h : -h;
            vertex.Data = &segment->VertexData[side * 4 + k];
        }
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int k = 0; k < 12; ++k) {
        ZK_FACE& face = segment->Faces[k];
        face.Material = face.Material2 = material;
        for (int c = 0; c < 3; ++c) {
            const int index = (k / 2) * 4 + corners[k % 2][c];
            face.Vertices[c] = &segment->Vertices[index];
            face.Indices[c] = index;
            face.NormalX[c] = face.NormalY[c] = face.NormalZ[c] = FLT_MAX; // the vertex's
            face.Colors[c] = 0xFFFFFF;
            face.u[c] = u[corners[k % 2][c]];
            face.v[c] = v[corners[k % 2][c]];
        }
    }
    object->InitializeFaceNormals();
    object->InitializeVertexNormals();
    object->CalculateBoundingBox();
    return object;
}

// The bitmap font the build puts next to the program; null when it is not there.
ZKFont* LoadHostFont() {
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return nullptr;
    std::string file(path, std::size_t(length));
    file = file.substr(0, file.find_last_of('/') + 1) + "host-font.lib";
    if (access(file.c_str(), R_OK) != 0)
        return nullptr;
    return ZK.LoadFont(file.c_str());
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, &options)) {
        Usage();
        return 2;
    }
    // Before the window layer starts, so that the signals come here rather than
    // to its own quit event (which closes the window the same way).
    CatchStopSignals();
    ZK.Settings.LogEnabled = 1;
    ZK.LogMessage(0, "Orvane engine %.1f started", ZK.Version);
    ZK.Timer.Initialize(60);

    HWND window = OpenWindow(options.Width, options.Height);
    if (!window) {
        ZK.LogMessage(2, "The window could not be opened");
        return 1;
    }
    ZK.SetWindow(window);
    ZK.Active = 1;
    ZK.Config.Windowed = 1;
    // For the stencil shadow volumes.
    ZK.Config.Stencil = options.Scene == "shadows" || options.Scene == "character";
    ZK.Initialize();
    // OpenGL first; a machine without it still runs the frames, drawing nothing.
    Platform::D3D9::SetBackend(Platform::D3D9::BackendKind::OpenGL);
    const auto errorHandler = ZK.ErrorHandler;
    ZK.ErrorHandler = [](const char*, const char*) {};
    int mode = ZK.SetMode(options.Width, options.Height);
    ZK.ErrorHandler = errorHandler;
    if (mode != 1) {
        ZK.LogMessage(1, "No OpenGL device: frames are not drawn");
        Platform::D3D9::SetBackend(Platform::D3D9::BackendKind::Recording);
        mode = ZK.SetMode(options.Width, options.Height);
    }
    if (mode != 1) {
        ZK.LogMessage(2, "The display mode %ix%i could not be set", options.Width, options.Height);
        ZK.Shutdown();
        DestroyWindow(window);
        return 1;
    }
    ZKViewport viewport;
    viewport.Resize(0, 0, ZK.OutputDevice.Width - 1, ZK.OutputDevice.Height - 1);
    ZK.Graphics.SetColor(ZKGraphics::MakeColor(32, 48, 96));
    ZK.Graphics.SetTextForeground(ZKGraphics::MakeColor(255, 255, 255));
    if (!options.Wav.empty() && ZK.Media.SoundEngine.Initialize()) {
        ZKSound* sound = ZK.Media.SoundEngine.Initialize2DSound(
            ZK.Media.SoundEngine.LoadWAV(options.Wav), false);
        if (sound)
            sound->Play(false);
        else
            ZK.LogMessage(2, "%s could not be played", options.Wav.c_str());
    }
    ZKMovie* movie = nullptr;
    if (!options.Movie.empty()) {
        movie = static_cast<ZKMovie*>(ZK.CreateResource("movie", ZK_RESOURCE_MOVIE));
        movie->Initialize(options.Movie, true, true);
        if (movie->Texture)
            ZK.LogMessage(0, "Movie %s: %gx%g", options.Movie.c_str(), movie->PictureWidth,
                          movie->PictureHeight);
        else
            ZK.LogMessage(2, "%s could not be played", options.Movie.c_str());
    }
    SetUpScene(options.Scene, &viewport);
    // Without a named scene: a textured cube turning under a directional light, drawn
    // through the software pipeline on the left and from its segment buffers
    // on the right, with a line of X-font text.
    const bool showModel = !options.Model.empty();
    const bool xModel = HostModelX::Handles(options.Model);
    if (showModel &&
        !(xModel ? HostModelX::Start(options.Model, ZK.OutputDevice.Width, ZK.OutputDevice.Height)
                 : HostModelZKO::Start(options.Model, options.Octree, ZK.OutputDevice.Width,
                                       ZK.OutputDevice.Height))) {
        ZK.Shutdown();
        DestroyWindow(window);
        return 1;
    }
    const bool showCubes = options.Scene.empty() && !showModel;
    ZKEntity* softwareCube = nullptr;
    ZKEntity* bufferCube = nullptr;
    ZKCamera camera;
    ZKLight light;
    ZKXFont* xFont = nullptr;
    ZKFont* bitmapFont = nullptr;
    if (showCubes) {
        ZKMaterial* material =
            static_cast<ZKMaterial*>(ZK.CreateResource("checker", ZK_RESOURCE_MATERIAL));
        material->SetColor(255, 255, 255);
        material->Power = 0;
        material->SetTexture(0, MakeCheckerTexture());
        material->SetRenderMethod(32); // Gouraud-shaded texture
        softwareCube = ZK.CreateEntity(MakeCube("cube", material, 1.0f), "software cube");
        ZKObject* bufferObject = MakeCube("buffer cube", material, 1.0f);
        bufferObject->ConvertToTnL();
        bufferCube = ZK.CreateEntity(bufferObject, "buffer cube");
        softwareCube->SetPosition({-1.6f, 0, 0});
        bufferCube->SetPosition({1.6f, 0, 0});
        camera.SetPosition({0, 0, -7});
        camera.SetTarget({0, 0, 0});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(float(ZK.OutputDevice.Width) / float(ZK.OutputDevice.Height));
        camera.NearClip = 1, camera.FarClip = 100;
        light.Type = 3;
        light.Direction = {0.3f, -0.5f, 0.8f};
        D3DXVec3Normalize(&light.Direction, &light.Direction);
        ZK.SetAmbientLight(50, 50, 50);
        xFont = ZK.CreateXFont(20, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                               ANTIALIASED_QUALITY, DEFAULT_PITCH, "DejaVu Sans");

        bitmapFont = LoadHostFont();
        if (!bitmapFont)
            ZK.LogMessage(1, "host-font.lib not found: no bitmap-font line");
    }

    ZK.Input.InitializeDevices(0);
    viewport.SetActive();
    HostConsole::Start();
    int scriptResult = options.Script.empty() ? 0 : RunScript(options.Script);
    // Stopped because the program is asked to end: not the script's failure.
    if (scriptResult < 0 && Zelkor::ScriptWatch::StopRequested())
        scriptResult = 0;
    // A script that defines "void frame()" draws and answers keys every frame.
    ZKScriptFunction scriptFrame;
    if (!options.Script.empty() && scriptResult >= 0 && ZK.Script.FunctionExists("frame"))
        scriptFrame.Initialize("frame");
    for (const std::string& line : options.Exec)
        HostConsole::Exec(line);
    int lastKey = 0; // DirectInput key code of the last key held

    // One frame: cleared, drawn, written as asked, flipped; false when the
    // device was not ready to draw.
    auto drawFrame = [&](bool numbered, bool lastShot) {
        if (!ZK.TestDeviceCooperativeLevel())
            return false;
        ZK.NewFrame();
        viewport.Clear();
        DrawScene(options.Scene, &viewport);
        if (showModel && xModel)
            HostModelX::Draw(ZK.FrameNumber);
        else if (showModel)
            HostModelZKO::Draw(ZK.FrameNumber);
        if (showCubes) {
            camera.SetActive();
            ZK.SceneLights.Lights.push_back(&light);
            const float turn = float(ZK.FrameNumber % 360);
            softwareCube->SetRotation({30, turn, 0});
            bufferCube->SetRotation({30, turn, 0});
            ZK.SetD3DPipeline(0);
            softwareCube->Transform();
            softwareCube->Render();
            ZK.SetD3DPipeline(1);
            bufferCube->Transform();
            bufferCube->Render();
            // Inside the scene, which RenderFrame closes.
            if (bitmapFont) {
                ZK.SetD3DPipeline(0); // the page overlays go through the software pipeline
                ZK.Font.SetFont(bitmapFont);
                ZK.Font.SetScale(1);
                ZK.Font.SetDepth(2); // beyond the near plane
                ZK.Font.SetColor(255, 230, 120);
                ZK.Font.Print(4, ZK.OutputDevice.Height - 56, "bitmap font");
                ZK.Font.SetFont(nullptr);
            }
            RECT line{0, ZK.OutputDevice.Height - 32, ZK.OutputDevice.Width,
                      ZK.OutputDevice.Height};
            xFont->DrawTextWithShadow(nullptr, "software  |  buffers", -1, &line,
                                      DT_CENTER | DT_SINGLELINE, 0xFFFFFFFF, 0xFF000000, 2);
        }
        HostConsole::Frame(1.0f);
        ZK.RenderFrame();
        ZK.SceneLights.Clear();
        ZK.Graphics.printf(4, 4, "Frame %d  key %d", ZK.FrameNumber, lastKey);
        if (scriptFrame.FunctionID >= 0)
            scriptFrame.Execute();
        if (numbered && !options.ScreenshotPrefix.empty())
            ZK.DumpScreenshot(options.ScreenshotPrefix.c_str());
        if (lastShot)
            ZK.DumpScreenshot("screenshot");
        ZK.Flip();
        return true;
    };
    bool lastShotTaken = false;
    for (long frame = 0; (options.Frames == 0 || frame < options.Frames) && !g_quit; ++frame) {
        if (g_signalled) {
            g_signalled = 0;
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        PumpMessages();
        if (g_quit)
            break;
        ZK.Input.ReadDevices();
        for (int key = 1; key < 256; ++key)
            if (ZK.Input.IsKeyPressed(static_cast<std::uint8_t>(key)))
                lastKey = key;
        ZK.Media.SoundEngine.Update();
        if (movie)
            movie->Update();
        const bool last = options.LastFrameScreenshot && frame + 1 == options.Frames;
        if (drawFrame(true, last) && last)
            lastShotTaken = true;
    }
    // Stopped before a last frame was written (closed, or run until stopped):
    // the picture the user saw last is drawn once more for the screenshot.
    if (options.LastFrameScreenshot && !lastShotTaken)
        drawFrame(false, true);
    ZK.LogMessage(0, g_quit ? "Closed: shutting down" : "Done: shutting down");
    ZK.CurrentViewport = nullptr;
    ZK.CurrentCamera = nullptr; // the scene's camera lives on this stack
    HostModelZKO::Stop();
    HostCharacter::Stop();
    HostModelX::Stop();
    ZK.LogMessage(0, "%i frames drawn, last key %i", ZK.FrameNumber, lastKey);
    ZK.Shutdown();
    DestroyWindow(window);
    return scriptResult < 0 ? 1 : 0;
}
