// The fog of war: one visibility byte per terrain cell, marked from the local
// side's viewers and the revealed areas, drawn into the 128 x 128 texture the
// world effect darkens with; the visibility queries; the saved mask
// ("fow.tga") and the mission's "VisibleAreas" element.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_WorldUnits.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Tex/D3DX9Tex.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "System/Win32.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Terrain.h"

using Zelkor::ZK;

// Keeps a visibility byte per grid cell in m_FogCells and paints a blurred picture of those cells
// into the fog texture. UpdateFogOfWar collects the viewers and hands them to MarkFogOfWar, which
// resets the cells, marks each circle through MarkCircle and ends with DrawFogTexture. The
// visibility queries read the cells and not the texture, so they find nothing until a first
// marking has sized the cells, and a mask read from disk changes only the picture. While the fog
// is switched off the queries answer as if everything were seen.
void BLTerrain::CreateFogOfWar() {
    if (m_pFogOfWarTexture || !ZK.Device)
        return;
    // The engine takes the zero-filled block (its own allocation) and frees it.
    const std::size_t bytes = FogOfWarSize * FogOfWarSize * 4;
    auto* pixels = static_cast<unsigned char*>(ZK.malloc(bytes));
    if (!pixels)
        return;
    std::memset(pixels, 0, bytes);
    // The texture format is a setting of the engine rather than an argument of AddTexture32, so it
    // is kept here and put back after the call; otherwise this texture's format would stay in
    // force.
    const int format = ZK.TextureFormat;
    ZK.SetTextureFormat(16);
    m_pFogOfWarTexture = ZK.AddTexture32("FogOfWar.tga", pixels, FogOfWarSize, FogOfWarSize);
    ZK.SetTextureFormat(format);
}

bool BLTerrain::IsFogOfWarOff() {
    return (g_pGameState && g_pGameState->Editing()) || g_GameSettings.FogOfWarEnabled == 0 ||
           g_GameSettings.IsMainMenu != 0;
}

bool BLTerrain::CellOf(float x, float z, int* cx, int* cz) const {
    const int width = GridWidth(), height = GridHeight(), scale = WorldScale();
    if (width <= 0 || height <= 0 || scale <= 0 || !std::isfinite(x) || !std::isfinite(z))
        return false;
    // The width cancels out, on the z axis as well, so both results are simply the coordinate
    // divided by the scale. With 64 units per cell, x = 160 gives 2.5 and so cell 2.
    const float inverse = 1.0f / float(scale * width);
    const float fx = x * inverse * float(width), fz = z * inverse * float(width);
    // Any negative coordinate lies outside (x = -1 is cell -1, not cell 0),
    // and a far one must not reach an integer conversion.
    if (!(fx >= 0.0f) || !(fz >= 0.0f) || fx >= float(width) || fz >= float(height))
        return false;
    *cx = int(fx);
    *cz = int(fz);
    return *cx >= 0 && *cz >= 0 && *cx < width && *cz < height;
}

// Cells closer than `radius` become CellSeen; the rest of the square that `reach` spans, corners
// included, becomes CellNear. m_FogCells must already have the size of the grid, which
// MarkFogOfWar sees to.
void BLTerrain::MarkCircle(float x, float z, float radius, float reach) {
    const int width = GridWidth(), height = GridHeight(), scale = WorldScale();
    if (scale <= 0 || !(radius > 0.0f) || !std::isfinite(x) || !std::isfinite(z))
        return;
    // Clamping happens in float, before the conversion, because a far coordinate would not fit an
    // int. The limit itself is a valid result, since the loops below treat the upper bound as
    // exclusive.
    auto cell = [scale](float value, int limit) {
        const float c = std::trunc(value / float(scale));
        return int(std::clamp(c, 0.0f, float(limit)));
    };
    const int x0 = cell(x - reach, width), x1 = cell(x + reach, width);
    const int z0 = cell(z - reach, height), z1 = cell(z + reach, height);
    const float r2 = radius * radius;
    for (int i = x0; i < x1; ++i)
        for (int j = z0; j < z1; ++j) {
            std::uint8_t& value = m_FogCells[std::size_t(i) * std::size_t(height) + std::size_t(j)];
            // A seen cell is final, so an overlapping circle cannot lower it to CellNear. A near
            // cell can still be raised by a later circle.
            if (value == CellSeen)
                continue;
            // Distance is measured to the cell's low corner, not its middle. With scale 10, centre
            // 500 and radius 100 along one axis, cell 41 lies 90 away and is seen, while cell 40
            // lies exactly 100 away and is only near.
            const float dx = x - float(i * scale), dz = z - float(j * scale);
            value = dx * dx + dz * dz < r2 ? CellSeen : CellNear;
        }
}

void BLTerrain::DrawFogTexture() {
    const int width = GridWidth(), height = GridHeight();
    if (!m_pFogOfWarTexture || width <= 0 || height <= 0 ||
        m_FogCells.size() != std::size_t(width) * std::size_t(height))
        return;
    long pitch = 0;
    auto* bits = static_cast<unsigned char*>(m_pFogOfWarTexture->Lock(&pitch));
    if (!bits)
        return;
    // Texture rows follow the x cells, columns the z cells; each axis steps by
    // its own grid size, so any grid maps onto the 128 texels.
    auto sample = [&](int t, int u) {
        const int cx = std::min(t * width / FogOfWarSize, width - 1);
        const int cz = std::min(u * height / FogOfWarSize, height - 1);
        // The picture knows two levels only: hidden and near cells give the same share, so
        // CellNear matters to the queries but not to the texture.
        return m_FogCells[std::size_t(cx) * std::size_t(height) + std::size_t(cz)] == CellSeen
                   ? 0.2f
                   : 0.15f;
    };
    // The outermost texels are left out because the diagonal samples reach one texel further each
    // way and would index outside the cells. That border keeps whatever was last written to it.
    for (int t = 1; t < FogOfWarSize - 1; ++t)
        for (int u = 1; u < FogOfWarSize - 1; ++u) {
            float sum = sample(t, u);
            sum += sample(t - 1, u - 1);
            sum += sample(t - 1, u + 1);
            sum += sample(t + 1, u - 1);
            sum += sample(t + 1, u + 1);
            // Five seen samples add up to 1.0 and give 255, five unseen ones to 0.75 and give 191;
            // two seen and three unseen make 0.85, hence 216. This softens the edge of a circle.
            const int value = std::min(255, int(sum * 255.0f));
            std::memset(bits + std::size_t(t) * std::size_t(pitch) + std::size_t(u) * 4, value, 4);
        }
    m_pFogOfWarTexture->Unlock();
}

void BLTerrain::MarkFogOfWar(const std::vector<BLFogViewer>& viewers) {
    const std::size_t cells =
        std::size_t(std::max(GridWidth(), 0)) * std::size_t(std::max(GridHeight(), 0));
    // Every marking starts from hidden cells, so ground that was seen earlier is not remembered.
    m_FogCells.assign(cells, CellHidden);
    if (cells == 0)
        return;
    // The extra fifth forms the near zone: a sight of 100 marks seen cells within 100 and near
    // cells out to 120 along each axis.
    for (const BLFogViewer& viewer : viewers)
        MarkCircle(viewer.x, viewer.z, viewer.fSight, 1.2f * viewer.fSight);
    for (const BLRevealedArea& area : m_RevealedAreas)
        MarkCircle(area.x, area.z, area.fRadius, area.fRadius);
    DrawFogTexture();
}

void BLTerrain::UpdateFogOfWar() {
    if (IsFogOfWarOff()) {
        // The flag makes the switch to "off" whiten the texture once, instead of locking it on
        // each call while the fog stays off.
        if (s_bFogTextureDirty == 1 && m_pFogOfWarTexture) {
            long pitch = 0;
            if (auto* bits = static_cast<unsigned char*>(m_pFogOfWarTexture->Lock(&pitch))) {
                for (int row = 0; row < FogOfWarSize; ++row)
                    std::memset(bits + std::size_t(row) * std::size_t(pitch), 0xFF,
                                FogOfWarSize * 4);
                m_pFogOfWarTexture->Unlock();
            }
            s_bFogTextureDirty = 0;
        }
        return;
    }
    s_bFogTextureDirty = 1;
    const int localSide = g_pWorldUnits ? g_pWorldUnits->LocalCombatSide() : 0;
    int range = localSide;
    // Between these full passes only the local side's range is asked for. The timer is rearmed
    // here but not counted down here.
    if (!(m_fFogTimer > 0.0f)) {
        m_fFogTimer = 1.5f;
        range = 2; // the whole list: enemies that attack reveal themselves
    }
    std::vector<BLFogViewer> viewers;
    if (g_pWorldUnits)
        g_pWorldUnits->CollectFogViewers(range, localSide, viewers, m_RevealedAreas);
    MarkFogOfWar(viewers);
}

// Returns the raw cell value. Zero is none of the three cell values and means the point is off the
// grid or nothing has been marked yet.
std::uint8_t BLTerrain::IsPointVisible(const D3DXVECTOR3& point) {
    if (IsFogOfWarOff())
        return CellSeen;
    int cx = 0, cz = 0;
    if (!CellOf(point.x, point.z, &cx, &cz) || m_FogCells.empty())
        return 0;
    return m_FogCells[std::size_t(cx) * std::size_t(GridHeight()) + std::size_t(cz)];
}

bool BLTerrain::IsPointRevealed(const D3DXVECTOR3& point, bool strict) {
    if (IsFogOfWarOff())
        return true;
    int cx = 0, cz = 0;
    if (!CellOf(point.x, point.z, &cx, &cz) || m_FogCells.empty())
        return false;
    const std::uint8_t value =
        m_FogCells[std::size_t(cx) * std::size_t(GridHeight()) + std::size_t(cz)];
    // Hidden cells hold 64, not 0, so the loose test accepts any point on the grid once cells
    // exist; the strict one needs a near or seen cell.
    return strict ? value >= CellNear : value != 0;
}

std::uint8_t BLTerrain::IsObjectVisible(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax) {
    if (IsFogOfWarOff())
        return CellSeen;
    const int width = GridWidth(), height = GridHeight(), scale = WorldScale();
    if (scale <= 0 || m_FogCells.empty())
        return 0;
    // Cell ranges in float first: a box far away must not overflow an int.
    auto range = [scale](float low, float high, int limit, int* first, int* end) {
        // The end is exclusive and takes in the cell the high side falls in: at scale 10, a box
        // from 23 to 47 gives first 2 and end 5, so cells 2 to 4. The negated tests also turn away
        // NaN.
        const float a = std::trunc(low / float(scale));
        const float b = std::trunc(high / float(scale) + 1.0f);
        if (!(a <= float(limit)) || !(b >= 0.0f))
            return false;
        *first = int(std::max(a, 0.0f));
        *end = int(std::min(b, float(limit)));
        return true;
    };
    int x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    if (!range(boxMin.x, boxMax.x, width, &x0, &x1) || !range(boxMin.z, boxMax.z, height, &z0, &z1))
        return 0;
    std::uint8_t best = 0;
    for (int i = x0; i < x1; ++i)
        for (int j = z0; j < z1; ++j) {
            const std::uint8_t value =
                m_FogCells[std::size_t(i) * std::size_t(height) + std::size_t(j)];
            // No value is higher than CellSeen, so the search can stop at the first one.
            if (value == CellSeen)
                return CellSeen;
            best = std::max(best, value);
        }
    return best;
}

void BLTerrain::LoadFogOfWarMask(const std::string& file) {
    if (!m_pFogOfWarTexture)
        return;
    // Only a 128 x 128 A8R8G8B8 image of one level (as saved with a game) fits.
    D3DXIMAGE_INFO info{};
    if (FAILED(D3DXGetImageInfoFromFileA(file.c_str(), &info)) || info.Width != FogOfWarSize ||
        info.Height != FogOfWarSize || info.Format != D3DFMT_A8R8G8B8 || info.MipLevels != 1 ||
        info.ImageFileFormat != D3DXIFF_TGA)
        return;
    std::ifstream in(Platform::ResolvePath(file), std::ios::binary);
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    constexpr std::size_t header = 18, texels = FogOfWarSize * FogOfWarSize * 4;
    if (data.size() < header)
        return;
    const std::size_t idLength = data[0];
    const int width = data[12] | (data[13] << 8), height = data[14] | (data[15] << 8);
    // The pixels are copied raw, so only an uncompressed 32-bit TGA without a colour map will do,
    // and the file must be long enough: 18 + 65536 bytes plus the optional id field.
    if (data[1] != 0 || data[2] != 2 || data[16] != 32 || width != FogOfWarSize ||
        height != FogOfWarSize || data.size() < header + idLength + texels)
        return;
    const bool topDown = (data[17] & 0x20) != 0;
    long pitch = 0;
    auto* bits = static_cast<unsigned char*>(m_pFogOfWarTexture->Lock(&pitch));
    if (!bits)
        return;
    const unsigned char* source = data.data() + header + idLength;
    for (int row = 0; row < FogOfWarSize; ++row) {
        // A TGA is stored bottom row first unless bit 5 of its descriptor is set, so texture row 0
        // then comes from file row 127.
        const int from = topDown ? row : FogOfWarSize - 1 - row;
        // Rows are copied one at a time because the locked pitch may be larger than the 512 bytes
        // of a row.
        std::memcpy(bits + std::size_t(row) * std::size_t(pitch),
                    source + std::size_t(from) * FogOfWarSize * 4, FogOfWarSize * 4);
    }
    m_pFogOfWarTexture->Unlock();
}

void BLTerrain::SaveVisibleAreas(TXMLNode* root) {
    if (!root)
        return;
    TXMLNode* areas = root->AddChild("VisibleAreas");
    // The order x, z, radius, time is what LoadVisibleAreas expects; a negative time, which never
    // expires, is written as it is.
    for (const BLRevealedArea& area : m_RevealedAreas)
        areas->AddChildVector4("VisibleArea", area.x, area.z, area.fRadius, area.fTime);
}

void BLTerrain::LoadVisibleAreas(TXMLNode* root) {
    TXMLNode* areas = root ? root->FindChild("VisibleAreas") : nullptr;
    if (!areas)
        return;
    for (TXMLNode* child : TXMLGetChildren(areas)) {
        if (child->GetName() != "VisibleArea")
            continue;
        const D3DXVECTOR4 v = child->GetVector4(0, 0, 0, 0);
        // All zeros is also the default handed to GetVector4, so an element without a usable value
        // adds no area.
        if (v.x == 0 && v.y == 0 && v.z == 0 && v.w == 0)
            continue;
        // Areas are appended to those already held; the list is not cleared first.
        m_RevealedAreas.push_back({v.x, v.y, v.z, v.w});
    }
}
