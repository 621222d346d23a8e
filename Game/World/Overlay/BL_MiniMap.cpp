/*
 * Draws the map in the lower left of the screen with its markers and the outline of the ground in
 * view, and turns points on it into world positions. Place fixes the screen rectangle that
 * WorldToMap, MapToWorld and the hit tests share, so it has to follow the screen's height. Markers
 * live for different spans: sprites are added anew for each Render, event markers end after their
 * pulses, and objective markers stay until removed. Terrain, camera and timer are reached through
 * the small methods at the end, which give neutral values when one is absent.
 */
#include "World/Overlay/BL_MiniMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "App/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "UI/Frame/BL_GameUI.h"
#include "World/Camera/BL_StrategicCamera.h"
#include "World/Environment/BL_Terrain.h"

using Zelkor::ZK;

namespace {

constexpr D3DCOLOR PickMarkerColor = 0xFF00FF00;

// Replaces the top byte and keeps the colour: 0xFF00FF00 with alpha 128 becomes 0x8000FF00. The
// clamp turns 300 into 255 instead of letting it wrap to 44.
D3DCOLOR WithAlpha(D3DCOLOR color, int alpha) {
    return (color & 0x00FFFFFF) | (D3DCOLOR(std::clamp(alpha, 0, 255)) << 24);
}

// The name becomes part of a file path, so dots, slashes and spaces are refused; "../x" cannot
// lead out of the map folder.
bool PlainLevelName(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    for (unsigned char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    return true;
}

} // namespace

BLMiniMap::BLMiniMap() {
    // All slots exist from the start, and m_iSpriteCount says how many are in use, so AddSprite
    // allocates nothing during a frame.
    m_Sprites.resize(MaxSprites);
    m_EventMarkers.reserve(64);
}

BLMiniMap::~BLMiniMap() {
    if (m_pQuadBuffer) {
        m_pQuadBuffer->Release();
        m_pQuadBuffer = nullptr;
    }
    // The map owns the objective markers; pointers handed out by AddMarker end with it.
    for (Marker* marker : m_ObjectiveMarkers)
        delete marker;
}

// ---- Scene file ----------------------------------------------------------------------------

TXMLNode* BLMiniMap::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("Minimap");
    node->AddChildInt("posLeft", int(m_fLeft));
    node->AddChildInt("posTop", int(m_fTop));
    // Both edge pixels count: from 21.5 to 231.5 the whole numbers are 21 and 231, which gives a
    // width of 211.
    node->AddChildInt("Width", int(m_fRight) - int(m_fLeft) + 1);
    node->AddChildInt("Height", int(m_fBottom) - int(m_fTop) + 1);
    node->AddChild("AlphaMask")->SetAttribute("file", m_strAlphaMaskFile);
    return node;
}

// The default is set first so that a null node or a missing element still leaves a mask name. The
// saved position and size are not read back; Place works them out from the screen.
void BLMiniMap::Load(TXMLNode* node) {
    m_strAlphaMaskFile = "MapAlphaMask.DDS";
    if (!node)
        return;
    if (TXMLNode* mask = node->FindChild("AlphaMask"))
        m_strAlphaMaskFile = mask->GetAttribute("file", "MapAlphaMask.DDS");
}

// A square of 210 pixels a side, tied to the lower edge of the screen: at a height of 768 the top
// is 549.5 and the bottom 759.5.
void BLMiniMap::Place(int screenHeight) {
    m_fLeft = 21.5f;
    m_fRight = 231.5f;
    m_fTop = float(int(float(screenHeight) - 219.0f)) + 0.5f;
    m_fBottom = float(int(float(screenHeight) - 9.0f)) + 0.5f;
}

// ---- Resources -----------------------------------------------------------------------------

std::string BLMiniMap::ImagePath(const std::string& level, bool forWriting) {
    // An empty result means there is no path, for a refused name or an unusable environment. For
    // reading, an image in the game's own folder wins over the cache; for writing, the cache is
    // used in either case. The cache path is returned without a test that the file exists, so a
    // reader has to check.
    if (!PlainLevelName(level))
        return {};
    const std::string name = level + ".dds";
    const std::string tree =
        g_GameSettings.MakeRootPath("Media/Textures/Interface/HUD/Minimap/" + name);
    // With an error code the file test returns false on failure instead of throwing.
    std::error_code error;
    if (!forWriting && std::filesystem::is_regular_file(tree, error))
        return tree;
    std::string cache;
    // Only absolute paths are taken, since a relative one would depend on the current directory.
    // An unset or relative XDG_CACHE_HOME falls through to HOME.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        cache = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        cache = std::string(home) + "/.cache";
    else
        return {};
    return cache + "/veltara/Minimap/" + name;
}

// Needs the device and the level's name in the settings. The current folder is changed before each
// group of loads because the textures are named relative to it.
void BLMiniMap::CreateResources() {
    if (!ZK.Device)
        return;
    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/Textures"));
    m_pAlphaMask = ZK.LoadTexture(m_strAlphaMaskFile.c_str());
    CreateQuadBuffer();
    // Counts as missing until the texture has really loaded, so an absent file and an unreadable
    // one end the same way. Render then fills the map with the plain vertex colour.
    m_bImageMissing = 1;
    m_pImage = nullptr;
    const std::string image = ImagePath(g_GameSettings.LevelName, false);
    std::error_code error;
    if (!image.empty() && std::filesystem::is_regular_file(image, error)) {
        const std::filesystem::path path(image);
        ZK.FileSystem.ChangeDir(path.parent_path().string());
        m_pImage = ZK.LoadTexture(path.filename().string().c_str());
        m_bImageMissing = m_pImage ? 0 : 1;
    }
    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/Textures/Interface/HUD/Minimap"));
    m_pUnitMarkerTexture = ZK.LoadTexture("MiniMap_Marker.dds");
    m_pObjectiveTexture = ZK.LoadTexture("Objectives_Marker.dds");
}

// Can be called at each draw: an existing buffer is kept, and a null pointer, after a failure or a
// release, makes a new one.
bool BLMiniMap::CreateQuadBuffer() {
    if (m_pQuadBuffer)
        return true;
    if (!ZK.Device || FAILED(ZK.Device->CreateVertexBuffer(
                          4 * sizeof(QuadVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, QuadFVF,
                          D3DPOOL_DEFAULT, &m_pQuadBuffer, nullptr))) {
        m_pQuadBuffer = nullptr;
        return false;
    }
    // Direct3D requires buffers in the default pool to be released before a device reset. The
    // engine gets the address of the pointer, not its value, so it can reach whichever buffer is
    // current.
    ZK.AddCustomD3DResource(reinterpret_cast<IUnknown**>(&m_pQuadBuffer));
    return true;
}

// ---- Map and world -------------------------------------------------------------------------

D3DXVECTOR2 BLMiniMap::WorldToMap(const D3DXVECTOR3& p) const {
    // World z runs up the map while screen y runs down, hence the 1 minus. In a 1000 by 1000
    // world, with the map's corner at 21.5, 549.5 and 210 pixels a side, x 250 and z 750 land at
    // 74, 602. Points off the terrain are not clamped and fall outside the rectangle. Without a
    // terrain the lower left corner is returned instead of dividing by zero.
    float w = 0, h = 0;
    WorldSize(w, h);
    if (w <= 0 || h <= 0)
        return D3DXVECTOR2(m_fLeft, m_fBottom);
    return D3DXVECTOR2(m_fLeft + p.x / w * (m_fRight - m_fLeft),
                       m_fTop + (1.0f - p.z / h) * (m_fBottom - m_fTop));
}

// Takes offsets from the map's upper left corner, not screen positions, so callers subtract the
// corner first. In the same 1000 by 1000 world, 52.5 and 52.5 give x 250 and z 750. The height is
// left 0 for the caller to fill in.
D3DXVECTOR3 BLMiniMap::MapToWorld(float x, float y) const {
    float w = 0, h = 0;
    WorldSize(w, h);
    return D3DXVECTOR3(x / (m_fRight - m_fLeft) * w, 0.0f, (1.0f - y / (m_fBottom - m_fTop)) * h);
}

// Queues one marker for the next Render and returns its slot, or -1 when the slots are full or
// there is no texture. The slot number holds until Render empties the queue. The marker is centred
// on its place: a 32 pixel texture at scale 0.5 reaches 8 pixels to each side.
int BLMiniMap::AddSprite(const D3DXVECTOR3& position, Zelkor::ZKTexture* texture, float scale,
                         D3DCOLOR color) {
    if (m_iSpriteCount >= MaxSprites || !texture)
        return -1;
    const D3DXVECTOR2 m = WorldToMap(position);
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

void BLMiniMap::AddEventMarker(const D3DXVECTOR3& position, float maxSize, float speed, int pulses,
                               D3DCOLOR color) {
    if (MainMenuLoaded())
        return;
    const D3DXVECTOR2 m = WorldToMap(position);
    Marker marker;
    marker.color = color;
    marker.maxSize = maxSize;
    marker.speed = speed;
    // Kept relative to the map's corner, so the marker moves along when Place moves the map.
    marker.x = int(m.x - m_fLeft);
    marker.y = int(m.y - m_fTop);
    marker.pulsesWanted = pulses;
    m_EventMarkers.push_back(marker);
}

// The marker stays the map's property: the caller may change it, but hands it to RemoveMarker
// instead of deleting it. Each is allocated on its own, so the pointer stays good while the list
// grows. In the main menu the result is null.
BLMiniMap::Marker* BLMiniMap::AddMarker(const D3DXVECTOR3& position, float size, D3DCOLOR color) {
    if (MainMenuLoaded())
        return nullptr;
    const D3DXVECTOR2 m = WorldToMap(position);
    auto* marker = new Marker;
    marker->color = color;
    marker->maxSize = marker->size = size;
    marker->x = int(m.x - m_fLeft);
    marker->y = int(m.y - m_fTop);
    m_ObjectiveMarkers.push_back(marker);
    return marker;
}

// A pointer that is not in the list, null included, changes nothing.
void BLMiniMap::RemoveMarker(Marker* marker) {
    auto it = std::find(m_ObjectiveMarkers.begin(), m_ObjectiveMarkers.end(), marker);
    if (it == m_ObjectiveMarkers.end())
        return;
    m_ObjectiveMarkers.erase(it);
    delete marker;
}

// A hit also moves the camera there, so this is more than a test. A held call counts only if the
// call before it hit the map, so a drag that began elsewhere does not move the camera when it
// crosses the map.
bool BLMiniMap::IsPointInside(const D3DXVECTOR3& point, bool held) {
    if (held && !m_bPressedOnMap)
        return false;
    if (BlockingWindowShown())
        return false;
    // Cleared before the remaining tests, so a drag that leaves the map ends and needs a new
    // press. A blocking window returns earlier and leaves the state as it was.
    m_bPressedOnMap = 0;
    if (GuiUnderMouse())
        return false;
    if (!(m_fLeft < point.x && point.x < m_fRight && m_fTop < point.y && point.y < m_fBottom))
        return false;
    CentreCamera(MapToWorld(point.x - m_fLeft, point.y - m_fTop));
    m_bPressedOnMap = 1;
    return true;
}

// Null means the point is not on the map. Otherwise the result points to m_vPicked, which the next
// pick overwrites. It holds the ground point if that lies within the camera's limits, and (0, 0,
// 0) if it lies outside them or there is no strategic camera.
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
        // Shows the player the accepted point with a single green pulse.
        AddEventMarker(world, 15.0f, 0.5f, 1, PickMarkerColor);
        m_vPicked = world;
    } else {
        m_vPicked = D3DXVECTOR3(0, 0, 0);
    }
    return &m_vPicked;
}

// For a point off the map the previous pick is returned, so a caller that must tell the two apart
// uses PickWorldPointOrNull.
D3DXVECTOR3 BLMiniMap::PickWorldPoint(const D3DXVECTOR3& point) {
    const D3DXVECTOR3* picked = PickWorldPointOrNull(point);
    return picked ? *picked : m_vPicked;
}

// ---- Drawing -------------------------------------------------------------------------------

void BLMiniMap::AdvanceEventMarkers() {
    const float ticks = FrameTicks();
    for (auto it = m_EventMarkers.begin(); it != m_EventMarkers.end();) {
        // Tested before growing, so a marker whose last pulse has just ended is removed at the
        // next call. erase already returns the following element, which is why this branch skips
        // the increment.
        if (it->pulses >= it->pulsesWanted) {
            it = m_EventMarkers.erase(it);
            continue;
        }
        // With speed 0.5 and a maximum of 15, a pulse starting at 0 reaches 15 after 30 ticks and
        // restarts on the 31st, since the size must exceed the maximum.
        it->size += it->speed * ticks;
        if (it->size > it->maxSize) {
            it->size = 0.0f;
            ++it->pulses;
        }
        ++it;
    }
}

// One small buffer serves all quads of a frame. Discarding its contents at each lock lets the
// driver supply fresh memory instead of waiting until the previous quad is drawn. Texture and
// blend states are the caller's, and the device must exist.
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

// Takes two opposite corners and turns the texture a quarter, as Render does for the map: u runs
// from a.y to b.y and v from b.x to a.x. The caller selects the texture beforehand.
void BLMiniMap::DrawScreenQuad(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    if (!ZK.Device)
        return;
    const QuadVertex quad[4] = {{b.x, a.y, 0.1f, 1.0f, 0xFFFFFFFF, 0, 0, 0, 0},
                                {b.x, b.y, 0.1f, 1.0f, 0xFFFFFFFF, 1, 0, 1, 0},
                                {a.x, a.y, 0.1f, 1.0f, 0xFFFFFFFF, 0, 1, 0, 1},
                                {a.x, b.y, 0.1f, 1.0f, 0xFFFFFFFF, 1, 1, 1, 1}};
    DrawQuad(quad);
}

// The size is half the edge, so 15 draws a square of 30 pixels, turned about its centre. The first
// texture coordinates follow the marker's own corners. The second give each corner's place on the
// map, so the mask cuts off a marker that reaches over the edge.
void BLMiniMap::DrawMarker(const Marker& marker, D3DCOLOR color, float angle) {
    const float cx = m_fLeft + float(marker.x), cy = m_fTop + float(marker.y);
    const float s = marker.size, c = std::cos(angle), n = std::sin(angle);
    // The span counts both edge pixels, 211 for a width of 210, so a corner 105.5 pixels from the
    // left reads the mask at 0.5.
    const float su = 1.0f / (m_fRight - m_fLeft + 1.0f), sv = 1.0f / (m_fBottom - m_fTop + 1.0f);
    const float corners[4][4] = {{-s, s, 0, 1}, {-s, -s, 0, 0}, {s, s, 1, 1}, {s, -s, 1, 0}};
    QuadVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        const float x = cx + corners[i][0] * c - corners[i][1] * n;
        const float y = cy + corners[i][0] * n + corners[i][1] * c;
        quad[i] = {x,
                   y,
                   0.1f,
                   1.0f,
                   color,
                   corners[i][2],
                   corners[i][3],
                   (x - m_fLeft) * su,
                   (y - m_fTop) * sv};
    }
    DrawQuad(quad);
}

void BLMiniMap::Render() {
    if (!ZK.Device)
        return;
    CreateQuadBuffer();
    // Blended over the scene, without depth; texture modulated by the vertex colour.
    ZK.LastMaterial = nullptr;
    // The states below are set outside the engine's materials, so its record of the last material
    // and method is reset and the next material is not taken as already applied.
    ZK.LastRenderMethod = -1;
    ZK.SetRenderState(D3DRS_ZENABLE, FALSE);
    ZK.SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    ZK.SetRenderState(D3DRS_LIGHTING, FALSE);
    ZK.SetRenderState(D3DRS_FOGENABLE, FALSE);
    ZK.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    ZK.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    ZK.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Stage 0 multiplies the texture by the vertex colour, or passes the colour alone when there
    // is no texture. Stage 1 leaves the colour as it is and multiplies just the alpha by the mask,
    // read through the second texture coordinates; a null mask passes the alpha on unchanged.
    auto textured = [](Zelkor::ZKTexture* texture, Zelkor::ZKTexture* mask) {
        ZK.SelectTexture(0, texture);
        const DWORD op = texture ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
        ZK.SetTextureStageState(0, D3DTSS_COLOROP, op);
        ZK.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        ZK.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        ZK.SetTextureStageState(0, D3DTSS_ALPHAOP, op);
        ZK.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        ZK.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        ZK.SelectTexture(1, mask);
        ZK.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        ZK.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        ZK.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        ZK.SetTextureStageState(1, D3DTSS_ALPHAOP, mask ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
        ZK.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        ZK.SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    };

    // The map, its image turned a quarter.
    textured(m_pImage, m_pAlphaMask);
    // The first coordinates are turned, u running up the screen and v to the right, while the
    // second stay upright for the mask.
    const QuadVertex map[4] = {{m_fLeft, m_fBottom, 0.1f, 1.0f, 0xFFFFFFFF, 0, 0, 0, 1},
                               {m_fLeft, m_fTop, 0.1f, 1.0f, 0xFFFFFFFF, 1, 0, 0, 0},
                               {m_fRight, m_fBottom, 0.1f, 1.0f, 0xFFFFFFFF, 0, 1, 1, 1},
                               {m_fRight, m_fTop, 0.1f, 1.0f, 0xFFFFFFFF, 1, 1, 1, 0}};
    DrawQuad(map);

    // Unit markers of this frame.
    for (int i = 0; i < m_iSpriteCount; ++i) {
        const Sprite& s = m_Sprites[std::size_t(i)];
        if (!s.texture)
            continue;
        // No mask here, so a unit's marker at the border is drawn whole.
        textured(s.texture, nullptr);
        const float x0 = float(s.x0), y0 = float(s.y0), x1 = float(s.x1), y1 = float(s.y1);
        const QuadVertex quad[4] = {{x0, y1, 0.1f, 1.0f, s.color, 0, 1, 0, 1},
                                    {x0, y0, 0.1f, 1.0f, s.color, 0, 0, 0, 0},
                                    {x1, y1, 0.1f, 1.0f, s.color, 1, 1, 1, 1},
                                    {x1, y0, 0.1f, 1.0f, s.color, 1, 0, 1, 0}};
        DrawQuad(quad);
    }
    // Empties the queue for the next frame. Without a device Render returns before this line, and
    // AddSprite then refuses more once MaxSprites is reached.
    m_iSpriteCount = 0;

    // Event markers: grow, restart per pulse, fade as they grow.
    textured(m_pUnitMarkerTexture, m_pAlphaMask);
    AdvanceEventMarkers();
    for (const Marker& marker : m_EventMarkers) {
        // Half grown, 7.5 of 15, gives alpha 127. The test avoids a division by zero for a maximum
        // of 0.
        const int alpha =
            marker.maxSize > 0 ? int((1.0f - marker.size / marker.maxSize) * 255.0f) : 0;
        DrawMarker(marker, WithAlpha(marker.color, alpha), 0.0f);
    }

    // Objective markers: one shared turning angle, a pulsing alpha.
    textured(m_pObjectiveTexture, m_pAlphaMask);
    // Pi times the seconds passed makes half a turn a second.
    m_fObjectiveAngle = std::fmod(m_fObjectiveAngle + FrameSeconds() * float(M_PI), 32000.0f);
    // The sine is scaled to run from 0.2 to 1.0, so the alpha swings between about 51 and 255 and
    // the markers do not vanish. At 5 radians a second one swing takes about 1.26 seconds.
    const int alpha = int((std::sin(GameTime() * 5.0f) * 0.4f + 0.6f) * 255.0f);
    for (const Marker* marker : m_ObjectiveMarkers)
        DrawMarker(*marker, WithAlpha(marker->color, alpha), m_fObjectiveAngle);

    // Unbinds both textures and switches stage 1 off, or later drawing would still be multiplied
    // by the map's mask.
    ZK.SelectTexture(0, nullptr);
    ZK.SelectTexture(1, nullptr);
    ZK.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    ZK.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    ZK.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);

    // The ground the camera sees.
    Zelkor::ZKCamera* camera =
        g_pGameApp && g_pGameApp->m_pCamera ? g_pGameApp->m_pCamera->GetEngineCamera() : nullptr;
    if (!camera)
        return;
    D3DXMATRIX view, projection, both, inverse;
    ZK.Device->GetTransform(D3DTS_VIEW, &view);
    ZK.Device->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMatrixMultiply(&both, &view, &projection);
    // A matrix that cannot be inverted yields null, and the outline is left out for this frame.
    if (!D3DXMatrixInverse(&inverse, nullptr, &both))
        return;
    // The ground is taken as a flat plane at the height of the strategic camera's target, or at 0
    // for another kind of camera.
    float height = 0.0f;
    if (auto* strategic = dynamic_cast<BLStrategicCamera*>(g_pGameApp->m_pCamera))
        height = strategic->m_vCurrentTarget.y;
    // The screen's corners in clip coordinates, in order around the edge, so that joining
    // neighbours draws the outline without crossing lines.
    const float cornersX[4] = {-1, 1, 1, -1}, cornersY[4] = {1, 1, -1, -1};
    D3DXVECTOR2 ground[4];
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3 nearPoint(cornersX[i], cornersY[i], 0), farPoint(cornersX[i], cornersY[i], 1);
        D3DXVec3TransformCoord(&nearPoint, &nearPoint, &inverse);
        D3DXVec3TransformCoord(&farPoint, &farPoint, &inverse);
        D3DXVECTOR3 direction = farPoint - nearPoint;
        D3DXVec3Normalize(&direction, &direction);
        D3DXVECTOR3 hit = farPoint;
        // Follows the ray from the near plane down to the ground plane: from height 110 to a plane
        // at 10 with a direction y of -0.5, the distance is 200. A ray that does not point down,
        // or starts below the plane, keeps its far point, so a view over the horizon still closes
        // its outline.
        if (direction.y < 0.0f && nearPoint.y > height)
            hit = nearPoint + direction * ((nearPoint.y - height) / -direction.y);
        ground[i] = WorldToMap(hit);
    }
    Zelkor::ZKGraphics& g = ZK.Graphics;
    // The clip rectangle belongs to the shared graphics object, so it is saved here and put back
    // after the lines. Ground points may lie far outside the map, and the clip keeps the outline
    // within it.
    const float clip[4] = {g.ClipMinX, g.ClipMinY, g.ClipMaxX, g.ClipMaxY};
    g.SetClip(long(m_fLeft), long(m_fTop), long(m_fRight), long(m_fBottom));
    g.SetColor(OutlineColor);
    for (int i = 0; i < 4; ++i)
        g.Line(long(ground[i].x), long(ground[i].y), long(ground[(i + 1) % 4].x),
               long(ground[(i + 1) % 4].y));
    g.SetClip(long(clip[0]), long(clip[1]), long(clip[2]), long(clip[3]));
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

// Both stay 0 without a terrain, which WorldToMap tests for. A scale of 10 with a grid 256 wide
// gives 2560 world units.
void BLMiniMap::WorldSize(float& width, float& height) const {
    width = height = 0.0f;
    if (!g_pBLTerrain)
        return;
    width = float(g_pBLTerrain->WorldScale()) * float(g_pBLTerrain->GridWidth());
    height = float(g_pBLTerrain->WorldScale()) * float(g_pBLTerrain->GridHeight());
}

void BLMiniMap::CentreCamera(const D3DXVECTOR3& point) {
    if (g_pGameApp && g_pGameApp->m_pCamera)
        g_pGameApp->m_pCamera->SetTarget(point);
}

// The camera's Y limits run along the world's z axis. When it returns false, the four values are
// left untouched.
bool BLMiniMap::CameraArea(float& minX, float& maxX, float& minZ, float& maxZ) const {
    auto* camera = g_pGameApp ? dynamic_cast<BLStrategicCamera*>(g_pGameApp->m_pCamera) : nullptr;
    if (!camera)
        return false;
    minX = camera->MinX;
    maxX = camera->MaxX;
    minZ = camera->MinY;
    maxZ = camera->MaxY;
    return true;
}

float BLMiniMap::GroundHeight(float x, float z) const {
    return g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f;
}

// Without a timer no ticks pass, so event markers stop growing and stay.
float BLMiniMap::FrameTicks() const {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameTicks : 0.0f;
}

float BLMiniMap::FrameSeconds() const {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
}

float BLMiniMap::GameTime() const {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}
