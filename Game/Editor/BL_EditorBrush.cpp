// The terrain brush: its outline, blend-texture painting and height sculpting,
// and the editor's per-frame work.
#include <algorithm>
#include <array>
#include <cmath>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Editor/BL_Editor.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Input/BL_Input.h"

using Zelkor::ZK;

namespace {

// The weight of a texel or cell at squared distance d from the centre, or a
// value of 0 or less to skip it.
float BrushWeight(const BLEditorBrush& brush, int r, int d) {
    // Only the round brush tests distance; a square brush keeps full weight over its whole
    // rectangle, corners included, and ignores fHardness as well.
    if (!brush.bSquare && d >= r * r)
        return 0.0f;
    float w = 1.0f;
    // Inside the core radius k the weight stays 1; from there it falls in a straight line to 0 at
    // r. With r = 10 and fHardness 0.5, k is 5, so a texel 7 away (d = 49) gets (10 - 7) / 5 =
    // 0.6. A hardness of 1 or more skips the falloff and gives a hard edge.
    if (!brush.bSquare && brush.fHardness < 1.0f) {
        const int k = static_cast<int>(static_cast<float>(r) * brush.fHardness);
        if (d > k * k)
            w = (static_cast<float>(r) - std::sqrt(static_cast<float>(d))) /
                static_cast<float>(r - k);
    }
    // Opacity scales the whole brush, so an opacity of 0 makes the callers skip every texel or
    // cell.
    return w * brush.fOpacity;
}

// The brush rectangle [c - r, c + r) clipped to [0, size) on both sides: a
// stroke near the first row or column paints the part that lies inside, as one
// near the last does.
void Span(int c, int r, int size, int* from, int* to) {
    *from = std::max(c - r, 0);
    *to = std::min(c + r, size);
}

// Byte / 255 for every byte, looked up rather than divided per texel.
const std::array<float, 256> kWeightOfByte = [] {
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = static_cast<float>(i) / 255.0f;
    return table;
}();

// A weight written back as a byte: clamped to 0..1, times 255, truncated.
inline std::uint32_t Byte(float v) {
    // The clamp lets PaintTexels add and subtract weights freely without a byte wrapping round.
    // Truncation means 0.5 becomes 127, not 128.
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

// An x of FLT_MAX marks that the cursor hits no ground. On false the output is left untouched, so
// the caller must not read it.
bool GroundPoint(D3DXVECTOR3* point) {
    if (!g_pBLInput || g_pBLInput->m_vGroundPoint.x == FLT_MAX)
        return false;
    *point = g_pBLInput->m_vGroundPoint;
    return true;
}

// The high bit tells whether the button is down at this moment; the low bit, about presses since
// an earlier call, is masked out.
bool LeftButtonHeld() {
    return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
}

} // namespace

// Works on plain memory in texel units, so the caller converts the pitch from bytes and supplies
// the scale. The same scale serves both axes.
void BLEditor::PaintTexels(const BLEditorBrush& brush, std::uint32_t* texels, int width, int height,
                           int pitchTexels, float texelsPerUnit) {
    if (!texels || width <= 0 || height <= 0 || pitchTexels < width)
        return;
    // Centre and radius are truncated to whole texels: x = 12.7 at 2 texels per unit gives column
    // 25. A radius that comes out below one texel paints nothing.
    const int cx = static_cast<int>(brush.vCentre.x * texelsPerUnit);
    const int cz = static_cast<int>(brush.vCentre.z * texelsPerUnit);
    const int r = static_cast<int>(brush.fRadius * texelsPerUnit);
    if (r <= 0)
        return;
    int x0, x1, z0, z1;
    Span(cx, r, width, &x0, &x1);
    Span(cz, r, height, &z0, &z1);
    // Only layer 4 uses this: the top byte of the paint colour is the alpha that the stroke moves
    // towards.
    const float paintAlpha = static_cast<float>(brush.dwPaintColor >> 24) / 255.0f;
    const int layer = brush.iLayer;
    if (layer < 0 || layer > 4)
        return;
    // The bits each layer must not touch, in ARGB order: layers 0 and 1 change all four channels,
    // 2 keeps red, 3 keeps red and green, 4 keeps all but alpha. The range check above must come
    // first, since layer is the index here.
    const std::uint32_t keeps[5] = {0u, 0u, 0x00FF0000u, 0x00FFFF00u, 0x00FFFFFFu};
    const std::uint32_t keep = keeps[layer];
    for (int z = z0; z < z1; ++z) {
        std::uint32_t* row = texels + static_cast<std::size_t>(z) * pitchTexels;
        for (int x = x0; x < x1; ++x) {
            const int d = (x - cx) * (x - cx) + (z - cz) * (z - cz);
            const float w = BrushWeight(brush, r, d);
            if (w <= 0.0f)
                continue;
            const std::uint32_t t = row[x];
            // From here r is the red weight and hides the brush radius, so BrushWeight has to be
            // called before this point.
            float r = kWeightOfByte[(t >> 16) & 0xFF];
            float g = kWeightOfByte[(t >> 8) & 0xFF];
            float b = kWeightOfByte[t & 0xFF];
            float a = kWeightOfByte[t >> 24];
            // Layer L raises its channel and lowers the ones after it (red 1,
            // green 2, blue 3, alpha 4); 0 lowers all; 4 moves alpha.
            switch (layer) {
            case 0:
                r -= w;
                g -= w;
                b -= w;
                a -= w;
                break;
            // With w = 0.25, a texel of red 0.5 and green 0.1 goes to red 0.75 and green -0.15,
            // which Byte then clamps to 0.
            case 1:
                r += w;
                g -= w;
                b -= w;
                a -= w;
                break;
            case 2:
                g += w;
                b -= w;
                a -= w;
                break;
            case 3:
                b += w;
                a -= w;
                break;
            default:
                // A blend rather than a sum: alpha covers the fraction w of the distance to
                // paintAlpha. From 0.2 towards 1.0 with w = 0.5 it becomes 0.6, and it does not
                // overshoot while w is at most 1.
                a += w * (paintAlpha - a);
                break;
            }
            const std::uint32_t painted =
                (Byte(a) << 24) | (Byte(r) << 16) | (Byte(g) << 8) | Byte(b);
            // Channels the stroke leaves alone keep their bytes exactly.
            row[x] = (t & keep) | (painted & ~keep);
        }
    }
}

// Reaches the grid only through the callbacks. get and put are required, while an empty mask
// simply leaves the weight unscaled. Mode 0 raises, 1 lowers and any other value smooths.
void BLEditor::EditHeights(const BLEditorBrush& brush, int mode, int gridWidth, int gridHeight,
                           float cellSize, const HeightGet& get, const HeightPut& put,
                           const MaskGet& mask) {
    if (gridWidth <= 0 || gridHeight <= 0 || cellSize <= 0.0f || !get || !put)
        return;
    // World units become whole cells by truncation, so a brush with a radius smaller than one cell
    // changes nothing.
    const int cx = static_cast<int>(brush.vCentre.x / cellSize);
    const int cz = static_cast<int>(brush.vCentre.z / cellSize);
    const int r = static_cast<int>(brush.fRadius / cellSize);
    if (r <= 0)
        return;
    int x0, x1, z0, z1;
    Span(cx, r, gridWidth, &x0, &x1);
    Span(cz, r, gridHeight, &z0, &z1);
    for (int x = x0; x < x1; ++x) {
        for (int z = z0; z < z1; ++z) {
            const int d = (x - cx) * (x - cx) + (z - cz) * (z - cz);
            float w = BrushWeight(brush, r, d);
            if (w <= 0.0f)
                continue;
            // For layers below 4 the edit is scaled by how strongly that layer is present in the
            // cell; layer 4 and above edit regardless of the mask.
            if (brush.iLayer < 4 && mask)
                w *= mask(x, z);
            int h = get(x, z);
            if (mode == 0) {
                // The step is truncated to a whole height unit: a speed of 5 with weight 0.5 adds
                // 2, and with weight 0.1 adds nothing.
                h += static_cast<int>(brush.fSpeed * w);
            } else if (mode == 1) {
                h -= static_cast<int>(brush.fSpeed * w);
            } else {
                // The cell itself counts as the first sample, so count is never 0. Neighbours
                // outside the grid are left out instead of being read as 0, which would drag the
                // border down: a corner of 100 with neighbours 130 and 160 becomes 390 / 3 = 130.
                int sum = h, count = 1;
                const int nx[4] = {x - 1, x + 1, x, x};
                const int nz[4] = {z, z, z - 1, z + 1};
                for (int i = 0; i < 4; ++i)
                    if (nx[i] >= 0 && nx[i] < gridWidth && nz[i] >= 0 && nz[i] < gridHeight) {
                        sum += get(nx[i], nz[i]);
                        ++count;
                    }
                h = sum / count;
            }
            // Heights are stored in 16 bits by EditTerrainHeight, so without the clamp 65540 would
            // wrap to 4 and a peak would turn into a pit.
            put(x, z, std::clamp(h, 0, 65535));
        }
    }
}

// Returns the number of pieces sent to line: 80 for a square, 60 for a circle. The y of point is
// not used, because each end takes its own height; line must be callable.
int BLEditor::OutlineBrush(const BLEditorBrush& brush, const D3DXVECTOR3& point, float radius,
                           const HeightAt& height, const LineSink& line) {
    // Each end is lifted 10 units above the sampled height to keep the outline clear of the
    // ground. Without a height callback the outline lies flat at 10.
    auto at = [&](float x, float z) {
        return D3DXVECTOR3(x, (height ? height(x, z) : 0.0f) + 10.0f, z);
    };
    int pieces = 0;
    if (brush.bSquare) {
        const float r = brush.fRadius;
        // The first corner is repeated at the end so that edge + 1 closes the square without a
        // wrap-around.
        const D3DXVECTOR3 corners[5] = {{point.x - r, 0, point.z - r},
                                        {point.x + r, 0, point.z - r},
                                        {point.x + r, 0, point.z + r},
                                        {point.x - r, 0, point.z + r},
                                        {point.x - r, 0, point.z - r}};
        for (int edge = 0; edge < 4; ++edge) {
            const D3DXVECTOR3& a = corners[edge];
            const D3DXVECTOR3& b = corners[edge + 1];
            // Cutting each side into short pieces lets the outline follow the terrain, as heights
            // are sampled only at the ends of a piece.
            for (int step = 0; step < 20; ++step) { // 20 pieces of r / 10 each
                const float t0 = static_cast<float>(step) * 0.05f;
                const float t1 = static_cast<float>(step + 1) * 0.05f;
                line(at(a.x + (b.x - a.x) * t0, a.z + (b.z - a.z) * t0),
                     at(a.x + (b.x - a.x) * t1, a.z + (b.z - a.z) * t1));
                ++pieces;
            }
        }
        return pieces;
    }
    const float r = radius > 0.0f ? radius : brush.fRadius;
    constexpr int Segments = 60;
    constexpr float Step = 6.283185307179586f / Segments;
    // Counted, not accumulated: the circle always has its 60 pieces and closes.
    for (int k = 0; k < Segments; ++k) {
        const float a0 = Step * static_cast<float>(k);
        // The last piece ends at angle 0 itself, not at a rounded full turn, so it meets the start
        // of the first piece exactly.
        const float a1 = k + 1 == Segments ? 0.0f : Step * static_cast<float>(k + 1);
        line(at(point.x + r * std::cos(a0), point.z + r * std::sin(a0)),
             at(point.x + r * std::cos(a1), point.z + r * std::sin(a1)));
        ++pieces;
    }
    return pieces;
}

// Besides drawing, this moves the brush: painting and height editing take their position from
// m_Brush.vCentre, so it must run before them in the frame.
void BLEditor::DrawBrushCircle(const D3DXVECTOR3& point, float radius) {
    m_Brush.vCentre = point;
    ZK.Graphics.Color = m_Brush.dwOutlineColor;
    BLTerrain* terrain = g_pBLTerrain;
    OutlineBrush(
        m_Brush, point, radius,
        [terrain](float x, float z) { return terrain ? terrain->GetHeight(x, z) : 0.0f; },
        [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) { ZK.Graphics.Line3D(a, b); });
}

void BLEditor::PaintTerrainTexture() {
    BLTerrain* terrain = g_pBLTerrain;
    if (!terrain || !terrain->m_pTerrain || !terrain->m_pLayerMask ||
        !terrain->m_pLayerMask->D3DTexture)
        return;
    IDirect3DTexture9* texture = terrain->m_pLayerMask->D3DTexture;
    D3DSURFACE_DESC desc{};
    if (FAILED(texture->GetLevelDesc(0, &desc)))
        return;
    // The world width the mask texture is spread over. It is the divisor for the texel scale, so
    // zero is turned away before anything is locked.
    const float across =
        static_cast<float>(terrain->WorldScale()) * static_cast<float>(terrain->GridWidth());
    if (across <= 0.0f)
        return;
    D3DLOCKED_RECT locked{};
    // A null rectangle locks the whole of level 0. Any return added after this point has to unlock
    // the texture first.
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0)))
        return;
    // Pitch is in bytes and the texels are 32 bits wide, hence the division by 4. A 1024-texel
    // mask across 2048 units gives 0.5 texels per unit, so a radius of 20 paints 10 texels out.
    PaintTexels(m_Brush, static_cast<std::uint32_t*>(locked.pBits), static_cast<int>(desc.Width),
                static_cast<int>(desc.Height), locked.Pitch / 4,
                static_cast<float>(desc.Width) / across);
    texture->UnlockRect(0);
}

// The channel is passed straight to the heightmap: Update uses 0 for the height edit and 1 for the
// height alpha edit.
void BLEditor::EditTerrainHeight(int channel) {
    BLTerrain* terrain = g_pBLTerrain;
    if (!terrain || !terrain->m_pTerrain || !terrain->m_pTerrain->IsLoaded())
        return;
    Zelkor::ZKTerrain* grid = terrain->m_pTerrain;
    const float cell = static_cast<float>(terrain->WorldScale());
    EditHeights(
        m_Brush, m_iHeightEditMode, terrain->GridWidth(), terrain->GridHeight(), cell,
        [grid, channel](int x, int z) { return int(grid->GetHeightmap(x, z, channel, 0)); },
        [grid, channel](int x, int z, int v) {
            // The narrowing loses nothing, because EditHeights has already clamped the value to
            // 0..65535.
            grid->PutHeightmap(x, z, static_cast<std::uint16_t>(v), channel);
        },
        [terrain, cell, this](int x, int z) {
            // The mask is looked up by world position, so the cell index is scaled back: cell 12
            // at a size of 100 samples x = 1200.
            return terrain->GetMaskValueAt(
                D3DXVECTOR3(static_cast<float>(x) * cell, 0.0f, static_cast<float>(z) * cell),
                m_Brush.iLayer);
        });
    // Restarts the one-second countdown in Update, so the decals are refreshed once after the last
    // edit rather than on every stroke.
    m_fDecalRefresh = 1.0f;
}

void BLEditor::Update(float frameTime) {
    DrawOverlay();
    D3DXVECTOR3 ground;
    // ground holds a value only when onGround is true, so every use below depends on that flag.
    const bool onGround = GroundPoint(&ground);
    if (m_iCurrentPage == 2) {
        if (onGround)
            DrawBrushCircle(ground, m_Brush.fRadius);
        if (LeftButtonHeld()) {
            const D3DXVECTOR3 mouse = onGround ? ground : m_vLastStroke;
            // A stroke falls when the timer is at 0 or the cursor has moved. Held still with 0.03
            // s frames, the timer runs 0.03, 0.06, 0.09, 0.12 and resets, so the brush acts on
            // every fourth frame. The exact comparison works because the timer is reset by
            // assigning 0.
            if (onGround && (m_fStrokeTimer == 0.0f || mouse != m_vLastStroke)) {
                // With both flags set one stroke edits both channels; the blend texture is painted
                // only when neither is set.
                if (m_bEditHeight) {
                    EditTerrainHeight(0);
                    if (m_bEditHeightAlpha)
                        EditTerrainHeight(1);
                } else if (m_bEditHeightAlpha) {
                    EditTerrainHeight(1);
                } else {
                    PaintTerrainTexture();
                }
                m_vLastStroke = mouse;
            }
            m_fStrokeTimer += frameTime;
            if (m_fStrokeTimer > 0.1f)
                m_fStrokeTimer = 0.0f;
        } else {
            // Releasing the button clears the timer, so the next press acts at once even on the
            // same spot.
            m_vLastStroke = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            m_fStrokeTimer = 0.0f;
        }
        // This countdown runs only while page 2 is open; on another page a pending decal refresh
        // waits.
        if (m_fDecalRefresh > 0.0f) {
            m_fDecalRefresh -= frameTime;
            if (m_fDecalRefresh <= 0.0f) {
                if (g_pBLTerrain)
                    g_pBLTerrain->UpdateDecals(1);
                m_fDecalRefresh = 0.0f;
            }
        }
    } else if (m_iCurrentPage == 3) {
        // The request is cleared before rendering, so one request gives one thumbnail.
        if (m_bThumbnailRequest) {
            m_bThumbnailRequest = 0;
            RenderThumbnail();
        }
        if (m_bGenerationBrush && onGround)
            DrawBrushCircle(ground, m_fGenerationRadius);
        // The brush scatters or erases only while it is switched on: a plain
        // click on this page places one object (PlaceAtCursor).
        if (m_bGenerationBrush && LeftButtonHeld()) {
            const D3DXVECTOR3 mouse = onGround ? ground : m_vLastStroke;
            // The same gate as on page 2 but with a limit of 0.01 s: frames longer than that reset
            // the timer each time, so a still cursor acts on every frame.
            if (onGround && (m_fStrokeTimer == 0.0f || mouse != m_vLastStroke)) {
                if (m_bGenerate)
                    GenerateObjects();
                else
                    RemoveObjects();
                m_vLastStroke = mouse;
            }
            m_fStrokeTimer += frameTime;
            if (m_fStrokeTimer > 0.01f)
                m_fStrokeTimer = 0.0f;
        } else {
            m_vLastStroke = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            m_fStrokeTimer = 0.0f;
        }
    } else if (m_iCurrentPage == 4 && m_bDecalPathTool) {
        DrawDecalPath();
    }
}
