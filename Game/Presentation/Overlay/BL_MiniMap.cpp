/*
 * Draws the level's map picture in the lower left corner of the screen with unit, event and
 * objective markers on it and an outline of the ground the camera sees, and turns mouse points on
 * it back into world points. Place sets the rectangle that the conversions and the drawing share,
 * so it comes before them, and CreateResources loads the textures before the materials that point
 * at them. Unit sprites are queued for one frame and dropped once Render has drawn them; event
 * markers live until their pulses are done, objective markers until they are removed. The last
 * section reads terrain, camera and timer and falls back to zero or false where one is absent.
 */
#include "Presentation/Overlay/BL_MiniMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "World/Environment/BL_Terrain.h"

using Zelkor::ZK;

namespace {

// Opaque green as ARGB; the alpha byte is replaced when the marker is drawn, so only the colour
// part shows through.
constexpr D3DCOLOR PickMarkerColor = 0xFF00FF00;

// Swaps the top byte and keeps the colour: 0xFF00FF00 with alpha 127 gives 0x7F00FF00. The clamp
// comes before the shift, since 256 shifted by 24 bits would wrap round to a fully transparent 0.
D3DCOLOR WithAlpha(D3DCOLOR color, int alpha) {
    return (color & 0x00FFFFFF) | (D3DCOLOR(std::clamp(alpha, 0, 255)) << 24);
}

// The name becomes part of a file path in ImagePath, so only letters, digits, underscore and
// hyphen pass: without dots and slashes it cannot leave the minimap folder.
bool PlainLevelName(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    // Unsigned, so that bytes above 127 do not turn negative in the comparisons.
    for (unsigned char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    return true;
}

} // namespace

// The sprite slots are all made here and AddSprite only overwrites them. The 64 event markers are
// mere reserved capacity, not a limit.
BLMiniMap::BLMiniMap() {
    m_Sprites.resize(MaxSprites);
    m_EventMarkers.reserve(64);
}

BLMiniMap::~BLMiniMap() {
    if (m_pQuadBuffer) {
        m_pQuadBuffer->Release();
        m_pQuadBuffer = nullptr;
    }
    // Objective markers are not engine resources and are deleted separately below; pointers handed
    // out by AddMarker die with the map.
    ReleaseResources();
    for (Marker* marker : m_ObjectiveMarkers)
        delete marker;
}

// May be called repeatedly: released pointers are set to null, so a second call finds nothing to
// delete. The quad buffer is not touched here, only in the destructor.
void BLMiniMap::ReleaseResources() {
    auto release = [](auto*& resource) {
        if (resource && ZK.Device)
            ZK.DeleteResource(resource);
        resource = nullptr;
    };
    // The materials first: they point at the textures and the effect. After
    // the engine's shutdown (no device) it freed them all: none is read.
    Zelkor::ZKMaterialEffect* effect =
        m_pMapMaterial && ZK.Device ? m_pMapMaterial->Effect : nullptr;
    release(m_pMapMaterial);
    release(m_pEventMaterial);
    release(m_pUnitMaterial);
    // This nulls only the local copy; the material that held the effect is already gone, which is
    // why the pointer was fetched before the first release.
    release(effect);
    release(m_pImage);
    release(m_pAlphaMask);
    release(m_pUnitMarkerTexture);
    release(m_pObjectiveTexture);
    // The handle belongs to the effect just deleted and must not outlive it.
    m_hUVWrap = nullptr;
}

// ---- Scene file ----------------------------------------------------------------------------

TXMLNode* BLMiniMap::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("Minimap");
    node->AddChildInt("posLeft", int(m_fLeft));
    node->AddChildInt("posTop", int(m_fTop));
    // Both edge pixels count: 21.5 to 231.5 is saved as 231 - 21 + 1 = 211.
    node->AddChildInt("Width", int(m_fRight) - int(m_fLeft) + 1);
    node->AddChildInt("Height", int(m_fBottom) - int(m_fTop) + 1);
    node->AddChild("AlphaMask")->SetAttribute("file", m_strAlphaMaskFile);
    return node;
}

// Reads back only the mask's file name; the position and size that Save writes are not taken from
// the file, the rectangle comes from Place. The default is set before the null test, so a scene
// without this node still has a mask name.
void BLMiniMap::Load(TXMLNode* node) {
    m_strAlphaMaskFile = "MapAlphaMask.DDS";
    if (!node)
        return;
    if (TXMLNode* mask = node->FindChild("AlphaMask"))
        m_strAlphaMaskFile = mask->GetAttribute("file", "MapAlphaMask.DDS");
}

// A rectangle 210 pixels on a side, anchored to the bottom of the screen. The inner cast drops any
// fraction before the half is added: a height of 1080 gives 861.5 to 1071.5.
void BLMiniMap::Place(int screenHeight) {
    m_fLeft = 21.5f;
    m_fRight = 231.5f;
    m_fTop = float(int(float(screenHeight) - 219.0f)) + 0.5f;
    m_fBottom = float(int(float(screenHeight) - 9.0f)) + 0.5f;
}

// ---- Resources -----------------------------------------------------------------------------

std::string BLMiniMap::ImagePath(const std::string& level, bool forWriting) {
    // An empty result means there is no path at all, which callers have to test for.
    if (!PlainLevelName(level))
        return {};
    const std::string name = level + ".dds";
    const std::string tree =
        g_GameSettings.MakeRootPath("Media/Textures/Interface/HUD/Minimap/" + name);
    std::error_code error;
    // A picture in the game's own tree wins for reading. For writing, or when that file is absent,
    // the answer lies in the user's cache folder and need not exist yet.
    if (!forWriting && std::filesystem::is_regular_file(tree, error))
        return tree;
    std::string cache;
    // Only absolute folders count; a relative value would make the cache depend on the working
    // directory. An unusable XDG_CACHE_HOME falls through to HOME.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        cache = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        cache = std::string(home) + "/.cache";
    else
        return {};
    return cache + "/veltara/Minimap/" + name;
}

// Needs the level name and the mask's file name to be set beforehand. Leaves the engine's current
// directory changed, since the loads pass bare file names.
void BLMiniMap::CreateResources() {
    if (!ZK.Device)
        return;
    // A level loaded again gets its resources afresh.
    ReleaseResources();
    // A new level gets a new attempt at generating its picture, even if the last one failed.
    m_bImageFailed = false;
    // The texture format is a setting of the whole engine: it is changed for the mask alone and
    // put back before the other textures load.
    const int format = ZK.TextureFormat;
    ZK.SetTextureFormat(16);
    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/Textures"));
    m_pAlphaMask = ZK.LoadTexture(m_strAlphaMaskFile.c_str(), 0);
    ZK.SetTextureFormat(format);
    CreateQuadBuffer();
    // Missing until proven otherwise: no path, no file and a failed load all leave this at 1,
    // which makes Render call GenerateImage.
    m_bImageMissing = 1;
    const std::string image = ImagePath(g_GameSettings.LevelName, false);
    std::error_code error;
    if (!image.empty() && std::filesystem::is_regular_file(image, error)) {
        const std::filesystem::path path(image);
        ZK.FileSystem.ChangeDir(path.parent_path().string());
        m_pImage = ZK.LoadTexture(path.filename().string().c_str(), 0);
        m_bImageMissing = m_pImage ? 0 : 1;
    }
    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/Textures/Interface/HUD/Minimap"));
    m_pUnitMarkerTexture = ZK.LoadTexture("MiniMap_Marker.dds", 0);
    m_pObjectiveTexture = ZK.LoadTexture("Objectives_Marker.dds", 0);
    // Last, because the materials store the texture pointers loaded above.
    CreateMaterials();
}

void BLMiniMap::CreateMaterials() {
    using Zelkor::ZKMaterial;
    m_pMapMaterial = static_cast<ZKMaterial*>(ZK.CreateResource("AlphaMap4layersMeterial", 0));
    if (m_pMapMaterial) {
        ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/ShaderFX"));
        Zelkor::ZKMaterialEffect* effect = ZK.LoadMaterialEffect("MiniMap.fx", 1);
        m_pMapMaterial->SetEffect(effect);
        std::snprintf(m_pMapMaterial->EffectName, sizeof m_pMapMaterial->EffectName, "%s",
                      "MiniMap.fx");
        m_pMapMaterial->SetRenderMethod(2);
        m_pMapMaterial->SetSpecular(0, 0, 0, 0);
        m_pMapMaterial->SetColor(255, 255, 255);
        m_pMapMaterial->SetEnvironmentMap(0);
        m_pMapMaterial->SetAlpha(255);
        m_pMapMaterial->NumStages = 2;
        // Null when no picture was loaded above.
        m_pMapMaterial->SetTexture(0, m_pImage);
        m_pMapMaterial->SetTexture(1, m_pAlphaMask);
        if (effect && effect->D3DEffect)
            m_hUVWrap = effect->D3DEffect->GetParameterByName(nullptr, "g_vUVWrap");
    }

    // Both marker styles: blended over the frame, the texture modulated by the
    // vertex colour, clamped so a marker's edge does not bleed.
    auto style = [](ZKMaterial* material, const char* name, bool masked) {
        Zelkor::ZKRenderStyle& s = material->RenderStyle;
        s = ZK.DefaultRenderStyle;
        s.SetName(name);
        s.ZEnable = 0;
        s.ZWriteEnable = 0;
        s.Lighting = 0;
        s.AlphaBlendEnable = 1;
        s.SrcBlend = D3DBLEND_SRCALPHA;
        s.DestBlend = D3DBLEND_INVSRCALPHA;
        Zelkor::ZK_RENDERSTYLE_TEXTURESTAGE& first = s.Stages[0];
        first.ColorOp = first.AlphaOp = D3DTOP_MODULATE;
        first.ColorArg1 = first.AlphaArg1 = D3DTA_TEXTURE;
        first.ColorArg2 = first.AlphaArg2 = D3DTA_DIFFUSE;
        first.TexCoordIndex = 0;
        Zelkor::ZK_RENDERSTYLE_TEXTURESTAGE& second = s.Stages[1];
        if (masked) {
            // The mask's alpha cuts the marker off at the map's edge.
            second.ColorOp = D3DTOP_SELECTARG2;
            second.ColorArg2 = D3DTA_CURRENT;
            second.AlphaOp = D3DTOP_MODULATE;
            second.AlphaArg1 = D3DTA_TEXTURE;
            second.AlphaArg2 = D3DTA_CURRENT;
            second.TexCoordIndex = 1;
        } else {
            second.ColorOp = second.AlphaOp = D3DTOP_DISABLE;
        }
        // Mask coordinates of a marker that hangs over the map's edge fall outside 0 to 1;
        // clamping repeats the mask's border there instead of wrapping to the opposite side.
        for (int stage = 0; stage < 2; ++stage)
            s.Samplers[stage].AddressU = s.Samplers[stage].AddressV = D3DTADDRESS_CLAMP;
    };
    auto marker = [&](const char* name, const char* styleName, bool masked) {
        auto* material = static_cast<ZKMaterial*>(ZK.CreateResource(name, 0));
        if (!material)
            return material;
        material->SetRenderMethod(2);
        material->SetEnvironmentMap(0);
        material->SetAlpha(255);
        style(material, styleName, masked);
        return material;
    };
    // One masked material serves event and objective markers; Render only swaps the texture of
    // stage 0.
    m_pEventMaterial = marker("MinimapEventMarker", "MinimapEventMarkerRS", true);
    if (m_pEventMaterial) {
        m_pEventMaterial->NumStages = 2;
        m_pEventMaterial->SetTexture(0, m_pUnitMarkerTexture);
        m_pEventMaterial->SetTexture(1, m_pAlphaMask);
    }
    // Unit markers use no mask, so a sprite near the edge is drawn whole, even beyond the
    // rectangle.
    m_pUnitMaterial = marker("ChrMinimapMarker", "ChrMarkerRS", false);
    if (m_pUnitMaterial)
        m_pUnitMaterial->NumStages = 1;
}

// Makes the buffer on first need and returns at once when it exists. The drawing methods call it
// again, so a buffer that was lost is replaced at the next draw.
bool BLMiniMap::CreateQuadBuffer() {
    if (m_pQuadBuffer)
        return true;
    if (!ZK.Device || FAILED(ZK.Device->CreateVertexBuffer(
                          4 * sizeof(QuadVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, QuadFVF,
                          D3DPOOL_DEFAULT, &m_pQuadBuffer, nullptr))) {
        m_pQuadBuffer = nullptr;
        return false;
    }
    // Buffers in the default pool have to be released before a device reset. The engine gets the
    // address of the member rather than the buffer, so the member must stay where it is.
    ZK.AddCustomD3DResource(reinterpret_cast<IUnknown**>(&m_pQuadBuffer));
    return true;
}

// ---- Map and world -------------------------------------------------------------------------

D3DXVECTOR2 BLMiniMap::WorldToMap(const D3DXVECTOR3& p) const {
    float w = 0, h = 0;
    WorldSize(w, h);
    // Without a terrain there is nothing to divide by; the answer is then the map's lower left
    // corner, the place of world point 0, 0.
    if (w <= 0 || h <= 0)
        return D3DXVECTOR2(m_fLeft, m_fBottom);
    // World z grows upwards on the map while screen y grows downwards, hence the 1 - z / h. In a
    // world of 1000 by 1000 the point x 500, z 250 lands 105 pixels right of the left edge and
    // 157.5 below the top. Nothing is clamped: points off the terrain land off the map.
    return D3DXVECTOR2(m_fLeft + p.x / w * (m_fRight - m_fLeft),
                       m_fTop + (1.0f - p.z / h) * (m_fBottom - m_fTop));
}

// The inverse of WorldToMap, but x and y count from the map's upper left corner, not the screen's:
// 105, 157.5 gives back x 500, z 250. The height is always 0, and without a terrain the result is
// the origin.
D3DXVECTOR3 BLMiniMap::MapToWorld(float x, float y) const {
    float w = 0, h = 0;
    WorldSize(w, h);
    return D3DXVECTOR3(x / (m_fRight - m_fLeft) * w, 0.0f, (1.0f - y / (m_fBottom - m_fTop)) * h);
}

// Queues a picture for the next Render and returns its slot, or -1 when the slots are full or
// there is no texture. The slot number means nothing after that Render, which starts counting from
// 0 again.
int BLMiniMap::AddSprite(const D3DXVECTOR3& position, Zelkor::ZKTexture* texture, float scale,
                         D3DCOLOR color) {
    if (m_iSpriteCount >= MaxSprites || !texture)
        return -1;
    const D3DXVECTOR2 m = WorldToMap(position);
    // Half sizes are cut to whole pixels, so an odd size loses one: 16 pixels stay 16, 15 become
    // 14.
    const int hx = int(float(texture->Width) * scale * 0.5f);
    const int hy = int(float(texture->Height) * scale * 0.5f);
    Sprite& s = m_Sprites[std::size_t(m_iSpriteCount)];
    s.texture = texture;
    s.x0 = int(m.x - float(hx));
    s.y0 = int(m.y - float(hy));
    s.x1 = int(m.x + float(hx));
    s.y1 = int(m.y + float(hy));
    s.color = color;
    return m_iSpriteCount++;
}

// The marker grows to maxSize the given number of times and then removes itself; maxSize is half
// the side of the drawn square.
void BLMiniMap::AddEventMarker(const D3DXVECTOR3& position, float maxSize, float speed, int pulses,
                               D3DCOLOR color) {
    if (MainMenuLoaded())
        return;
    const D3DXVECTOR2 m = WorldToMap(position);
    Marker marker;
    marker.color = color;
    marker.maxSize = maxSize;
    marker.speed = speed;
    // Kept relative to the map's corner, so the marker follows when Place moves the rectangle.
    marker.x = int(m.x - m_fLeft);
    marker.y = int(m.y - m_fTop);
    marker.pulsesWanted = pulses;
    m_EventMarkers.push_back(marker);
}

// The map keeps ownership of the returned marker: it goes through RemoveMarker, never through a
// delete by the caller. Null while the main menu is loaded.
BLMiniMap::Marker* BLMiniMap::AddMarker(const D3DXVECTOR3& position, float size, D3DCOLOR color) {
    if (MainMenuLoaded())
        return nullptr;
    const D3DXVECTOR2 m = WorldToMap(position);
    auto* marker = new Marker;
    marker->color = color;
    // Objective markers do not grow, so the size is final from the start.
    marker->maxSize = marker->size = size;
    marker->x = int(m.x - m_fLeft);
    marker->y = int(m.y - m_fTop);
    m_ObjectiveMarkers.push_back(marker);
    return marker;
}

// The list is searched before anything is deleted, so null or a marker that is not in the list is
// ignored.
void BLMiniMap::RemoveMarker(Marker* marker) {
    auto it = std::find(m_ObjectiveMarkers.begin(), m_ObjectiveMarkers.end(), marker);
    if (it == m_ObjectiveMarkers.end())
        return;
    m_ObjectiveMarkers.erase(it);
    delete marker;
}

// More than a test: a point that hits the map also centres the camera on it. A held button counts
// only if the press began on the map, so a drag that started in the world and crosses the map does
// not move the camera.
bool BLMiniMap::IsPointInside(const D3DXVECTOR3& point, bool held) {
    if (held && !m_bPressedOnMap)
        return false;
    if (BlockingWindowShown())
        return false;
    // Cleared before the remaining tests, so a drag that leaves the map is over and does not
    // resume on re-entry. The blocking window returned earlier and leaves the mark as it was.
    m_bPressedOnMap = 0;
    if (GuiUnderMouse())
        return false;
    if (!(m_fLeft < point.x && point.x < m_fRight && m_fTop < point.y && point.y < m_fBottom))
        return false;
    CentreCamera(MapToWorld(point.x - m_fLeft, point.y - m_fTop));
    m_bPressedOnMap = 1;
    return true;
}

// Null means the point is not on the map. On the map but outside the camera's area the result is
// the origin, not null. The pointer leads to a member that the next pick overwrites.
const D3DXVECTOR3* BLMiniMap::PickWorldPointOrNull(const D3DXVECTOR3& point) {
    if (GuiUnderMouse())
        return nullptr;
    if (!(m_fLeft < point.x && point.x < m_fRight && m_fTop < point.y && point.y < m_fBottom))
        return nullptr;
    D3DXVECTOR3 world = MapToWorld(point.x - m_fLeft, point.y - m_fTop);
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    if (CameraArea(minX, maxX, minZ, maxZ) && world.x >= minX && world.x <= maxX &&
        world.z >= minZ && world.z <= maxZ) {
        world.y = GroundHeight(world.x, world.z);
        // Picking leaves a visible trace: a call that gets here adds a marker, also when it comes
        // from BLInput::GetCursorWorldPoint, so repeated queries pile markers up.
        AddEventMarker(world, 15.0f, 0.5f, 1, PickMarkerColor);
        m_vPicked = world;
    } else {
        m_vPicked = D3DXVECTOR3(0, 0, 0);
    }
    return &m_vPicked;
}

// A point off the map yields the previous pick instead of a failure; callers that need to tell the
// difference use PickWorldPointOrNull.
D3DXVECTOR3 BLMiniMap::PickWorldPoint(const D3DXVECTOR3& point) {
    const D3DXVECTOR3* picked = PickWorldPointOrNull(point);
    return picked ? *picked : m_vPicked;
}

// ---- Drawing -------------------------------------------------------------------------------

void BLMiniMap::AdvanceEventMarkers() {
    const float ticks = FrameTicks();
    for (auto it = m_EventMarkers.begin(); it != m_EventMarkers.end();) {
        // Tested before growing, so a marker that finished its last pulse is still in the list for
        // that frame, at size 0, and is erased in the next one.
        if (it->pulses >= it->pulsesWanted) {
            it = m_EventMarkers.erase(it);
            continue;
        }
        // Growth follows the frame's ticks. From 0 at speed 0.5 and one tick a frame, a maximum of
        // 15 is passed at the 31st step with 15.5, which ends the pulse.
        it->size += it->speed * ticks;
        if (it->size > it->maxSize) {
            it->size = 0.0f;
            ++it->pulses;
        }
        ++it;
    }
}

// Draws with whatever texture and stage states the caller has set; both shaders are cleared so
// that the fixed-function stages apply.
void BLMiniMap::DrawQuad(const QuadVertex (&vertices)[4]) {
    if (!CreateQuadBuffer())
        return;
    void* data = nullptr;
    if (FAILED(m_pQuadBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data)
        return;
    std::memcpy(data, vertices, sizeof vertices);
    m_pQuadBuffer->Unlock();
    ZK.Device->SetVertexShader(nullptr);
    ZK.Device->SetPixelShader(nullptr);
    ZK.Device->SetStreamSource(0, m_pQuadBuffer, 0, sizeof(QuadVertex));
    ZK.Device->SetFVF(QuadFVF);
    ZK.Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    ++ZK.NumDrawCalls;
}

void BLMiniMap::DrawQuads(const std::vector<QuadVertex>& corners) {
    const std::size_t quads = corners.size() / 4;
    if (!ZK.Device || quads == 0)
        return;
    // Each strip's two triangles with the strip's own corners and winding.
    std::vector<QuadVertex> list;
    list.reserve(quads * 6);
    for (std::size_t q = 0; q < quads; ++q) {
        const QuadVertex* c = &corners[q * 4];
        // Shared corners are written twice because a list, unlike a strip, can hold separate
        // quads: 30 markers, or 120 corners, become 180 vertices and 60 triangles in one call.
        list.insert(list.end(), {c[0], c[1], c[2], c[1], c[3], c[2]});
    }
    ZK.Device->SetVertexShader(nullptr);
    ZK.Device->SetPixelShader(nullptr);
    ZK.Device->SetFVF(QuadFVF);
    // DrawPrimitiveUP leaves stream 0 unbound, which is why the methods using the quad buffer set
    // their stream source anew before drawing.
    ZK.Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(quads * 2), list.data(),
                               sizeof(QuadVertex));
    ++ZK.NumDrawCalls;
}

// Both texture sets run turned by a quarter: u grows down the screen and v from b.x towards a.x.
void BLMiniMap::DrawScreenQuad(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    if (!ZK.Device)
        return;
    const QuadVertex quad[4] = {{b.x, a.y, 0.1f, 1.0f, 0xFFFFFFFF, 0, 0, 0, 0},
                                {b.x, b.y, 0.1f, 1.0f, 0xFFFFFFFF, 1, 0, 1, 0},
                                {a.x, a.y, 0.1f, 1.0f, 0xFFFFFFFF, 0, 1, 0, 1},
                                {a.x, b.y, 0.1f, 1.0f, 0xFFFFFFFF, 1, 1, 1, 1}};
    DrawQuad(quad);
}

// Appends four corners in strip order, the layout DrawQuads expects. The marker's size is half its
// side, so 15 covers 30 pixels.
void BLMiniMap::AddMarkerQuad(std::vector<QuadVertex>& out, const Marker& marker, D3DCOLOR color,
                              float angle) const {
    const float cx = m_fLeft + float(marker.x), cy = m_fTop + float(marker.y);
    const float s = marker.size, c = std::cos(angle), n = std::sin(angle);
    // The second texture set is the corner's place on the map, which lays the mask over the map
    // and not over the marker: 105 pixels from the left is 105 / 211, about 0.5. It is computed
    // after the rotation, so a turning marker is still cut at the right place.
    const float su = 1.0f / (m_fRight - m_fLeft + 1.0f), sv = 1.0f / (m_fBottom - m_fTop + 1.0f);
    const float corners[4][4] = {{-s, s, 0, 1}, {-s, -s, 0, 0}, {s, s, 1, 1}, {s, -s, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        const float x = cx + corners[i][0] * c - corners[i][1] * n;
        const float y = cy + corners[i][0] * n + corners[i][1] * c;
        out.push_back({x, y, 0.1f, 1.0f, color, corners[i][2], corners[i][3], (x - m_fLeft) * su,
                       (y - m_fTop) * sv});
    }
}

void BLMiniMap::DrawMap() {
    // The two texture sets differ: the picture is read turned by a quarter, with u running from
    // bottom to top, while the mask in the second set stands upright.
    const QuadVertex map[4] = {{m_fLeft, m_fBottom, 0.1f, 1.0f, 0xFFFFFFFF, 0, 0, 0, 1},
                               {m_fLeft, m_fTop, 0.1f, 1.0f, 0xFFFFFFFF, 1, 0, 0, 0},
                               {m_fRight, m_fBottom, 0.1f, 1.0f, 0xFFFFFFFF, 0, 1, 1, 1},
                               {m_fRight, m_fTop, 0.1f, 1.0f, 0xFFFFFFFF, 1, 1, 1, 0}};
    Zelkor::ZKMaterialEffect* effect = m_pMapMaterial ? m_pMapMaterial->Effect : nullptr;
    // Without the effect the map itself is not drawn; Render goes on to the markers all the same.
    if (!effect || !effect->D3DEffect || !CreateQuadBuffer())
        return;
    ID3DXEffect* fx = effect->D3DEffect;
    ZK.SelectTextureStages(m_pMapMaterial);
    effect->SetParams(false);
    if (m_hUVWrap) {
        // The terrain's four layers, two floats each, as the terrain sends them.
        float wraps[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        if (g_pBLTerrain)
            for (std::size_t i = 0; i < g_pBLTerrain->m_Layers.size() && i < 4; ++i) {
                wraps[2 * i] = g_pBLTerrain->m_Layers[i].vUVWrap.x;
                wraps[2 * i + 1] = g_pBLTerrain->m_Layers[i].vUVWrap.y;
            }
        fx->SetValue(m_hUVWrap, wraps, sizeof wraps);
    }
    if (!effect->SelectTechnique())
        return;
    void* data = nullptr;
    if (FAILED(m_pQuadBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data)
        return;
    std::memcpy(data, map, sizeof map);
    m_pQuadBuffer->Unlock();
    // The quad comes pretransformed: the effect's pixel stage only.
    ZK.Device->SetVertexShader(nullptr);
    ZK.Device->SetStreamSource(0, m_pQuadBuffer, 0, sizeof(QuadVertex));
    ZK.Device->SetFVF(QuadFVF);
    ZK.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    ZK.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    UINT passes = 0;
    fx->Begin(&passes, 0);
    for (UINT pass = 0; pass < passes; ++pass) {
        fx->BeginPass(pass);
        // Beginning a pass applies its states, which may include a vertex shader; it is cleared
        // again after that, or the pretransformed corners would not be used as they are.
        ZK.Device->SetVertexShader(nullptr);
        ZK.Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        ++ZK.NumDrawCalls;
        fx->EndPass();
    }
    fx->End();
    ZK.Device->SetPixelShader(nullptr);
}

// The texture is selected last, so that it replaces what the material's stages put into stage 0.
void BLMiniMap::UseMarkerMaterial(Zelkor::ZKMaterial* material, Zelkor::ZKTexture* texture) {
    if (material) {
        material->RenderStyle.SetActive();
        ZK.CurrentMaterial = material;
        ZK.SelectTextureStages(material);
    }
    ZK.SelectTexture(0, texture);
}

void BLMiniMap::Render() {
    if (!ZK.Device)
        return;
    CreateQuadBuffer();
    // A failed attempt is remembered, or the generation would run again in each frame;
    // CreateResources clears the mark.
    if (m_bImageMissing && !m_bImageFailed && !GenerateImage())
        m_bImageFailed = true;
    // Whatever the engine drew last, its cached material is not ours.
    ZK.LastMaterial = nullptr;
    ZK.LastRenderMethod = -1;

    DrawMap();

    // Unit markers of this frame: the markers of one picture in a row go in
    // one call, in their order.
    UseMarkerMaterial(m_pUnitMaterial, nullptr);
    std::vector<QuadVertex> run;
    Zelkor::ZKTexture* runTexture = nullptr;
    // Runs one step past the last sprite: the null there flushes the final run. Textures A, A, B
    // give a call with two quads at the third step and one with a single quad at the fourth. The
    // order A, B, A takes three calls, since sorting would change which marker lies on top.
    for (int i = 0; i <= m_iSpriteCount; ++i) {
        const Sprite* s = i < m_iSpriteCount ? &m_Sprites[std::size_t(i)] : nullptr;
        if (s && !s->texture)
            continue;
        if (!run.empty() && (!s || s->texture != runTexture)) {
            ZK.SelectTexture(0, runTexture);
            DrawQuads(run);
            run.clear();
        }
        if (!s)
            break;
        runTexture = s->texture;
        const float x0 = float(s->x0), y0 = float(s->y0), x1 = float(s->x1), y1 = float(s->y1);
        run.insert(run.end(), {{x0, y1, 0.1f, 1.0f, s->color, 0, 1, 0, 1},
                               {x0, y0, 0.1f, 1.0f, s->color, 0, 0, 0, 0},
                               {x1, y1, 0.1f, 1.0f, s->color, 1, 1, 1, 1},
                               {x1, y0, 0.1f, 1.0f, s->color, 1, 0, 1, 0}});
    }
    // Sprites last one frame; whoever wants them shown adds them again before the next Render.
    m_iSpriteCount = 0;

    // Event markers: grow, restart per pulse, fade as they grow. All of one
    // picture, they go in one call, in their order (a battle makes dozens).
    UseMarkerMaterial(m_pEventMaterial, m_pUnitMarkerTexture);
    AdvanceEventMarkers();
    run.clear();
    for (const Marker& marker : m_EventMarkers) {
        // Full at size 0 and gone at the maximum: 7.5 of 15 gives 127. A maximum of 0 is caught to
        // avoid dividing by it.
        const int alpha =
            marker.maxSize > 0 ? int((1.0f - marker.size / marker.maxSize) * 255.0f) : 0;
        AddMarkerQuad(run, marker, WithAlpha(marker.color, alpha), 0.0f);
    }
    DrawQuads(run);

    // Objective markers: one shared turning angle, a pulsing alpha.
    UseMarkerMaterial(m_pEventMaterial, m_pObjectiveTexture);
    // Half a turn per second; the remainder keeps the sum from growing until a frame's small step
    // is lost in the float's precision.
    m_fObjectiveAngle = std::fmod(m_fObjectiveAngle + FrameSeconds() * float(M_PI), 32000.0f);
    // Swings between about 51 and 255, so the marker never vanishes, with one beat in roughly 1.26
    // seconds of game time.
    const int alpha = int((std::sin(GameTime() * 5.0f) * 0.4f + 0.6f) * 255.0f);
    run.clear();
    for (const Marker* marker : m_ObjectiveMarkers)
        AddMarkerQuad(run, *marker, WithAlpha(marker->color, alpha), m_fObjectiveAngle);
    DrawQuads(run);

    ZK.SelectTexture(0, nullptr);
    ZK.SelectTexture(1, nullptr);
    // The masked style left stage 1 active; the outline below and later drawing must not be
    // multiplied by the mask.
    ZK.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    ZK.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    ZK.CurrentMaterial = nullptr;

    // The ground the camera sees.
    float height = 0.0f;
    if (!ViewHeight(height))
        return;
    D3DXMATRIX view, projection, both, inverse;
    ZK.Device->GetTransform(D3DTS_VIEW, &view);
    ZK.Device->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&both, &view, &projection);
    if (!D3DXMatrixInverse(&inverse, nullptr, &both))
        return;
    // Clockwise from the upper left, so that joining them in order gives the outline without
    // crossing lines.
    const float cornersX[4] = {-1, 1, 1, -1}, cornersY[4] = {1, 1, -1, -1};
    D3DXVECTOR2 ground[4];
    for (int i = 0; i < 4; ++i) {
        // Depth 0 and 1 are the near and far ends of the view in clip space; taken back through
        // the inverse they give the sight ray of this corner.
        D3DXVECTOR3 nearPoint(cornersX[i], cornersY[i], 0), farPoint(cornersX[i], cornersY[i], 1);
        D3DXVec3TransformCoord(&nearPoint, &nearPoint, &inverse);
        D3DXVec3TransformCoord(&farPoint, &farPoint, &inverse);
        D3DXVECTOR3 direction = farPoint - nearPoint;
        D3DXVec3Normalize(&direction, &direction);
        D3DXVECTOR3 hit = farPoint;
        // Only a ray that starts above the plane and points down meets it; corners that look at
        // the horizon or the sky use the far point instead. From 100 above the plane with a
        // direction y of -0.5 the hit is 200 along the ray.
        if (direction.y < 0.0f && nearPoint.y > height)
            hit = nearPoint + direction * ((nearPoint.y - height) / -direction.y);
        ground[i] = WorldToMap(hit);
    }
    // Four device lines cut to the map by the scissor rectangle: writing them
    // into the locked back buffer would read the whole frame back every frame.
    struct LineVertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
    };
    LineVertex strip[5];
    // The fifth point repeats the first and closes the outline: five points, four lines.
    for (int i = 0; i < 5; ++i)
        strip[i] = {float(long(ground[i % 4].x)), float(long(ground[i % 4].y)), 0.1f, 1.0f,
                    OutlineColor};
    RECT previous{};
    ZK.Device->GetScissorRect(&previous);
    // The right and bottom of a scissor rectangle are exclusive, hence the + 1: columns 21 to 231
    // are drawn, the same 211 that Save writes.
    const RECT map{LONG(m_fLeft), LONG(m_fTop), LONG(m_fRight) + 1, LONG(m_fBottom) + 1};
    ZK.Device->SetScissorRect(&map);
    ZK.SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    ZK.SetRenderState(D3DRS_ZENABLE, FALSE);
    ZK.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // The lines carry no texture coordinates, so stage 0 takes colour and alpha from the vertices
    // alone.
    ZK.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ZK.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    ZK.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ZK.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    ZK.Device->SetVertexShader(nullptr);
    ZK.Device->SetPixelShader(nullptr);
    ZK.Device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ZK.Device->DrawPrimitiveUP(D3DPT_LINESTRIP, 4, strip, sizeof(LineVertex));
    ++ZK.NumDrawCalls;
    // The scissor test and its rectangle are put back, or later drawing would be cut to the map.
    // Depth test, blending and stage 0 stay as set here.
    ZK.SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    ZK.Device->SetScissorRect(&previous);
}

// ---- The world, as the map sees it ---------------------------------------------------------

bool BLMiniMap::MainMenuLoaded() const {
    return g_GameSettings.IsMainMenu != 0;
}

bool BLMiniMap::GuiUnderMouse() const {
    return false;
}

bool BLMiniMap::BlockingWindowShown() const {
    return false;
}

// Zero in both means there is no terrain; WorldToMap relies on this to avoid a division by zero.
void BLMiniMap::WorldSize(float& width, float& height) const {
    width = height = 0.0f;
    if (!g_pBLTerrain)
        return;
    width = float(g_pBLTerrain->WorldScale()) * float(g_pBLTerrain->GridWidth());
    height = float(g_pBLTerrain->WorldScale()) * float(g_pBLTerrain->GridHeight());
}

void BLMiniMap::CentreCamera(const D3DXVECTOR3& point) {
    if (g_pWorldScene && g_pWorldScene->Camera())
        g_pWorldScene->Camera()->SetTarget(point);
}

// Only the strategic camera has such an area. With another camera this fails, and a pick on the
// map then gives the origin.
bool BLMiniMap::CameraArea(float& minX, float& maxX, float& minZ, float& maxZ) const {
    auto* camera =
        g_pWorldScene ? dynamic_cast<BLStrategicCamera*>(g_pWorldScene->Camera()) : nullptr;
    if (!camera)
        return false;
    minX = camera->MinX;
    maxX = camera->MaxX;
    // The camera's Y limits run along the world's z axis.
    minZ = camera->MinY;
    maxZ = camera->MaxY;
    return true;
}

// The height of the plane on which Render measures the visible ground: the strategic camera's
// target height, 0 for other cameras. False without an engine camera, and then no outline is
// drawn.
bool BLMiniMap::ViewHeight(float& height) const {
    Zelkor::ZKCamera* camera = g_pWorldScene && g_pWorldScene->Camera()
                                   ? g_pWorldScene->Camera()->GetEngineCamera()
                                   : nullptr;
    if (!camera)
        return false;
    height = 0.0f;
    if (auto* strategic = dynamic_cast<BLStrategicCamera*>(g_pWorldScene->Camera()))
        height = strategic->m_vCurrentTarget.y;
    return true;
}

float BLMiniMap::GroundHeight(float x, float z) const {
    return g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f;
}

// Without a timer this is 0: event markers then stop growing and stay in the list.
float BLMiniMap::FrameTicks() const {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameTicks : 0.0f;
}

float BLMiniMap::FrameSeconds() const {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
}

float BLMiniMap::GameTime() const {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}
