/*
 * Turns placed scene entities into cells of the walkable map. Project looks up the entity's mask,
 * read from disk on first use and cached by object name, and projects it turned and scaled with
 * the entity; without a usable mask it shoots rays down at the mesh. Mask cells pass through Emit,
 * which hands them to the hook while one is set and otherwise to the map, and FindBrokenEntities
 * uses this to test a square of cells without changing the map. ProjectAllEntities is a separate
 * path that stamps the box outlines of static entities into the ground layer.
 */
#include "Simulation/Map/SE_EntitiesProjector.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Core/BL_GroundHeight.h"

namespace {

// A longer line is cut into pieces that each count as a row. A first line of 1500 characters gives
// widths 1022 and 478, so the file is refused as ragged.
constexpr std::size_t MaxLine = 1022;

// Truncation of a sample coordinate; false when it is not a number or far
// outside any grid.
bool Truncate(float value, int& out) {
    // Converting a float outside int's range is undefined, so the limits are tested before the
    // cast.
    if (!std::isfinite(value) || value <= -1.0e6f || value >= 1.0e6f)
        return false;
    // The cast cuts toward zero, so -0.3 becomes 0 and not -1. Callers clamp or test their ranges
    // with that in mind.
    out = static_cast<int>(value);
    return true;
}

// The comparison is exact, including case and forward slashes, so a path written with backslashes
// does not match.
bool IsOpenModel(const std::string& path) {
    static const char* const open[] = {"obj.bridge/bridge01.X",
                                       "obj.chigreatwall/chigreatwall03.X",
                                       "obj.chigreatwall/chigreatwall02.X",
                                       "obj.chigreatwall/chigreatwall08.X",
                                       "obj.panel/panel1.X",
                                       "obj.panel/panel2.X",
                                       "obj.signs/signs01_06.X"};
    return std::any_of(std::begin(open), std::end(open),
                       [&path](const char* name) { return path == name; });
}

// A mask path may only name a file below the game's Media folder.
bool IsSafeMaskPath(const std::string& path) {
    if (path.empty() || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    // Walks the path piece by piece between backslashes, which is enough because MaskPathFor has
    // already turned the forward slashes. Only a whole piece of two dots is refused: "a\..\b"
    // fails while "a..b" passes.
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return false;
        // For the last piece end equals the path's size, so start moves past it and the loop ends.
        start = end + 1;
    }
    return true;
}

// Tests on which side of each edge the point lies, ignoring height. Mixed signs mean outside, so
// either winding works. A zero counts for neither sign, so a point on an edge is inside and two
// triangles sharing an edge leave no gap between them.
bool InTriangleXZ(float px, float pz, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                  const D3DXVECTOR3& c) {
    const auto side = [](float x1, float z1, float x2, float z2, float x3, float z3) {
        return (x1 - x3) * (z2 - z3) - (x2 - x3) * (z1 - z3);
    };
    const float d1 = side(px, pz, a.x, a.z, b.x, b.z);
    const float d2 = side(px, pz, b.x, b.z, c.x, c.z);
    const float d3 = side(px, pz, c.x, c.z, a.x, a.z);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

} // namespace

double SEEntitiesProjector::GetTimeSeconds() {
    return BLPathFinder::Now();
}

std::string SEEntitiesProjector::MaskPathFor(const std::string& modelPath) {
    std::string path = modelPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        return {};
    // The extension is looked for only after the folder is cut off, because folder names hold dots
    // too: "obj.panel/panel1.X" gives "obj.panel\panel1_mask.txt".
    std::string file = path.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot != std::string::npos)
        file.erase(dot);
    return path.substr(0, slash + 1) + file + "_mask.txt";
}

// Failures are cached as well, so a missing file is not tried again on each call. Entities with
// the same object name share one mask, made from the model path of whichever came first. The
// pointer leads into the cache and its content changes if GetObjectMask_MaskPath is called again
// for that key.
const SEObjectMask* SEEntitiesProjector::GetObjectMask(const SEProjectedEntity& entity) {
    const std::string key = entity.ObjectName.empty() ? NoObjectKey : entity.ObjectName;
    auto it = m_Masks.find(key);
    const SEObjectMask& mask =
        it != m_Masks.end() ? it->second : GetObjectMask_MaskPath(key, entity);
    if (mask.Unusable || mask.Width <= 0 || mask.Rows <= 0)
        return nullptr;
    return &mask;
}

SEObjectMask& SEEntitiesProjector::GetObjectMask_MaskPath(const std::string& key,
                                                          const SEProjectedEntity& entity) {
    SEObjectMask& mask = m_Masks[key];
    // The parser resets the bits and sizes but not Unusable or Value, so a reload must start from
    // a fresh record.
    mask = SEObjectMask();
    if (key == NoObjectKey || entity.ModelPath.empty()) {
        mask.Unusable = true;
        return mask;
    }
    const std::string maskPath = MaskPathFor(entity.ModelPath);
    if (maskPath.empty()) {
        BL_Util::GetMainLog().Warning("empty path to BLObject, possible not initialized");
        // The record is not marked unusable here, but its zero width and rows make GetObjectMask
        // return null all the same.
        return mask;
    }
    std::string text;
    if (!IsSafeMaskPath(maskPath) ||
        !BL_Util::ReadTextFile(g_GameSettings.MakeRootPath("Media\\ZKO\\" + maskPath), text)) {
        mask.Unusable = true;
        return mask;
    }
    // The result can be ignored because a ragged file leaves Unusable set in the record.
    GetObjectMask_LoadMask(text, mask, maskPath);
    return mask;
}

bool SEEntitiesProjector::GetObjectMask_LoadMask(const std::string& text, SEObjectMask& mask,
                                                 const std::string& maskPath) {
    mask.Bits.clear();
    mask.Width = 0;
    mask.Rows = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        const bool broken = end == std::string::npos;
        if (broken)
            end = text.size();
        // Lines longer than the reader's buffer arrive in pieces.
        const std::size_t length = std::min(end - at, MaxLine);
        std::string line = text.substr(at, length);
        // After a whole line the position skips the line feed; after a cut piece it stays within
        // the line. A final line feed therefore adds no empty row, and a last line without one is
        // still read.
        at = at + length == end ? end + 1 : at + length;
        if (!line.empty() && line.back() == '\r')
            line.pop_back(); // a line end written on another system
        const auto width = static_cast<std::int32_t>(line.size());
        // The first row sets the width that the others must match. An empty line between rows has
        // width 0 and makes the file ragged.
        if (mask.Rows == 0)
            mask.Width = width;
        else if (width != mask.Width) {
            BL_Util::GetMainLog().Error("Mask %s has to few symbols in %d row", maskPath.c_str(),
                                        mask.Rows);
            Zelkor::ZK.FatalError(
                "SEEntitiesProjector::GetObjectMask_LoadMask see main_log.txt for more information",
                "Error");
            mask.Unusable = true;
            return false;
        }
        for (char c : line) {
            if (c == '-') {
                mask.Bits.push_back(false);
            } else if (c == 'x') {
                mask.Bits.push_back(true);
                // The value belongs to the whole mask, not to the single cell, so the last 'x' or
                // 'f' in the file decides it for all closed cells.
                mask.Value = 0;
            } else if (c == 'f') {
                mask.Bits.push_back(true);
                mask.Value = ClosedForGround;
            }
        }
        ++mask.Rows;
    }
    return true;
}

void SEEntitiesProjector::Emit(BLWalkableMap& map, int column, int row, std::uint32_t value) {
    if (m_pHook)
        m_pHook->OnCell(column, row, value);
    else
        map.SetEntitiesValue(column, row, value);
}

void SEEntitiesProjector::Project(const SEProjectedEntity& entity, BLWalkableMap& map) {
    if (const SEObjectMask* mask = GetObjectMask(entity))
        ProjectMask(entity, map, *mask);
    else
        ProjectEntity(entity, map);
}

// Works backwards: it walks sample points over the entity's world box, takes each back into the
// object's own space and looks up the mask bit there. Going from map to mask copes with any turn
// and scale.
void SEEntitiesProjector::ProjectMask(const SEProjectedEntity& entity, BLWalkableMap& map,
                                      const SEObjectMask& mask) {
    const float csx = map.m_fCellSizeX, csz = map.m_fCellSizeZ;
    if (!(csx > 0.0f) || !(csz > 0.0f) || mask.Width <= 0 || mask.Rows <= 0)
        return;
    const D3DXVECTOR3 low(std::min(entity.BoxMin.x, entity.BoxMax.x), 0.0f,
                          std::min(entity.BoxMin.z, entity.BoxMax.z));
    const D3DXVECTOR3 high(std::max(entity.BoxMin.x, entity.BoxMax.x), 0.0f,
                           std::max(entity.BoxMin.z, entity.BoxMax.z));
    const D3DXVECTOR3 centre = (low + high) * 0.5f;
    // The box is in world size, so dividing by the scale gives the unscaled extents that match the
    // points after the inverse transform.
    const float ex = (high.x - low.x) / entity.Scale.x;
    const float ez = (high.z - low.z) / entity.Scale.z;
    D3DXMATRIX scale, rotation, translation, m, inverse;
    D3DXMatrixScaling(&scale, entity.Scale.x, entity.Scale.y, entity.Scale.z);
    D3DXMatrixRotationY(&rotation, D3DXToRadian(entity.Yaw));
    D3DXMatrixTranslation(&translation, centre.x, centre.y, centre.z);
    // Scale first, then turn, then move to the box's centre; the inverse undoes these in reverse
    // and puts the centre at the origin.
    D3DXMatrixMultiply(&m, &scale, &rotation);
    D3DXMatrixMultiply(&m, &m, &translation);
    // A zero scale on an axis has no inverse, and nothing is projected then.
    if (!D3DXMatrixInverse(&inverse, nullptr, &m))
        return;
    const float side = static_cast<float>(map.m_iWidth - 1);
    // Samples are counted in cells with whole numbers at cell centres, hence the half. With cells
    // of 10, a box starting at 25 gives 2.0, the centre of cell 2. The clamp keeps the walk on the
    // map.
    const float x0 = std::max(low.x / csx - 0.5f, 0.0f), x1 = std::min(high.x / csx - 0.5f, side);
    const float z0 = std::max(low.z / csz - 0.5f, 0.0f), z1 = std::min(high.z / csz - 0.5f, side);
    D3DXVECTOR3 turned, extents;
    const D3DXVECTOR3 sizes(static_cast<float>(mask.Width), 0.0f, static_cast<float>(mask.Rows));
    const D3DXVECTOR3 object(ex, 0.0f, ez);
    D3DXVec3TransformNormal(&turned, &sizes, &rotation);
    D3DXVec3TransformNormal(&extents, &object, &rotation);
    // The step is kept finer than a mask column so that none is jumped over. An unturned mask 20
    // wide over 10 map cells gives 10 / 28.4, about 0.35 of a cell, where a mask column covers
    // 0.5.
    float stepX = (x1 - x0) / (turned.x * 1.42f);
    float stepZ = (z1 - z0) / (turned.z * 1.42f);
    // The turned size can be negative, and a step of zero or less would never finish the loop.
    // Written as a negation, the test catches a NaN too.
    if (!(stepX > 0.01f))
        stepX = 0.01f;
    if (!(stepZ > 0.01f))
        stepZ = 0.01f;
    for (float x = x0; x <= x1; x += stepX)
        for (float z = z0; z <= z1; z += stepZ) {
            const D3DXVECTOR3 p(x * csx + csx / 2.0f, 0.0f, z * csz + csz / 2.0f);
            D3DXVECTOR3 q;
            D3DXVec3TransformCoord(&q, &p, &inverse);
            // Maps the object's extent to 0 to 1 around its centre: with an extent of 40, a point
            // at 10 gives (10 / 20 + 1) / 2 = 0.75.
            const float u = (q.x / (extents.x / 2.0f) + 1.0f) / 2.0f;
            const float v = (q.z / (extents.z / 2.0f) + 1.0f) / 2.0f;
            const float column = u * static_cast<float>(mask.Width) + 0.5f;
            // Rows run against z, since the file's first line is the far edge: with 8 rows, v =
            // 0.75 gives 8 - 6 + 0.5 = 2.5, so row 2.
            const float row =
                static_cast<float>(mask.Rows) - v * static_cast<float>(mask.Rows) + 0.5f;
            int c = 0, r = 0;
            // Samples on the rim can fall outside the mask and are dropped. The negated form also
            // drops a NaN.
            if (!(column >= 0.0f && row >= 0.0f && column < mask.Width && row < mask.Rows) ||
                !Truncate(column, c) || !Truncate(row, r))
                continue;
            const std::size_t index =
                static_cast<std::size_t>(r) * static_cast<std::size_t>(mask.Width) +
                static_cast<std::size_t>(c);
            // Bits gets entries only for the three known characters while the width counts every
            // one, so the index is checked against the real size.
            if (index >= mask.Bits.size() || !mask.Bits[index])
                continue;
            int i = 0, j = 0;
            // Adding a half before the cut picks the nearest cell centre. Several samples may hit
            // one cell, which just repeats the same value.
            if (Truncate(x + 0.5f, i) && Truncate(z + 0.5f, j))
                Emit(map, i, j, mask.Value);
        }
}

// Used when there is no usable mask. It goes through the cells under the bounding radius and
// writes straight to the map, not through Emit, so a hook does not see these cells.
void SEEntitiesProjector::ProjectEntity(const SEProjectedEntity& entity, BLWalkableMap& map) {
    const float csx = map.m_fCellSizeX, csz = map.m_fCellSizeZ;
    if (!(csx > 0.0f) || !(csz > 0.0f) || !entity.RayHits || map.m_iWidth <= 0)
        return;
    const float r = entity.BoundingRadius;
    const float x = entity.Position.x, z = entity.Position.z;
    int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
    // With cells of 10, a centre at 25 and a radius of 10, the edges 1.5 and 3.5 give cells 1 to
    // 3.
    if (!Truncate((x - r) / csx, i0) || !Truncate((x + r) / csx, i1) ||
        !Truncate((z - r) / csz, j0) || !Truncate((z + r) / csz, j1))
        return;
    i0 = std::max(i0, 0);
    j0 = std::max(j0, 0);
    i1 = std::min(i1, map.m_iWidth - 1);
    j1 = std::min(j1, map.m_iHeight - 1);
    // Places four rays at the quarter points of a cell, at 2.5 and 7.5 for a cell of 10.
    const float q = csx / 4.0f, h = csx / 2.0f;
    const D3DXVECTOR3 down(0.0f, -1.0f, 0.0f);
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const float px = static_cast<float>(i) * csx + q;
            const float pz = static_cast<float>(j) * csz + q;
            // The ground height is taken once per cell, at the first ray, and all four start at
            // that same height.
            const float top = BLGroundHeight::At(px, pz) + 4000.0f;
            const D3DXVECTOR3 origins[4] = {
                {px, top, pz}, {px + h, top, pz}, {px + h, top, pz + h}, {px, top, pz + h}};
            int hits = 0;
            for (const D3DXVECTOR3& origin : origins)
                hits += entity.RayHits(origin, down) ? 1 : 0;
            // Half of the rays must hit, so a mesh that barely touches a cell leaves it open.
            // Other cells keep what they held, so entities projected one after another add up.
            if (hits >= 2)
                map.SetEntitiesValue(i, j, 0);
        }
}

void SEEntitiesProjector::ProjectAllEntities(const std::vector<SEProjectedEntity>& entities,
                                             BLWalkableMap& map) {
    const float csx = map.m_fCellSizeX, csz = map.m_fCellSizeZ;
    if (!(csx > 0.0f) || !(csz > 0.0f) || !map.m_pGround)
        return;
    for (const SEProjectedEntity& e : entities) {
        if (!e.Static)
            continue;
        const D3DXVECTOR3& a = e.LocalMin;
        const D3DXVECTOR3& b = e.LocalMax;
        // The first four points go round the bottom of the box in order, which the two triangles
        // below rely on. The rest only widen the range of cells to visit.
        const D3DXVECTOR3 points[9] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z},
                                       {a.x, a.y, b.z}, {a.x, b.y, a.z}, {b.x, b.y, a.z},
                                       {b.x, b.y, b.z}, {a.x, b.y, b.z}, (a + b) * 0.5f};
        D3DXVECTOR3 world[9];
        float lx = 1e30f, lz = 1e30f, hx = -1e30f, hz = -1e30f;
        for (int n = 0; n < 9; ++n) {
            D3DXVec3TransformCoord(&world[n], &points[n], &e.World);
            lx = std::min(lx, world[n].x);
            lz = std::min(lz, world[n].z);
            hx = std::max(hx, world[n].x);
            hz = std::max(hz, world[n].z);
        }
        int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
        if (!Truncate(lx / csx, i0) || !Truncate(hx / csx, i1) || !Truncate(lz / csz, j0) ||
            !Truncate(hz / csz, j1))
            continue;
        i0 = std::max(i0, 0);
        j0 = std::max(j0, 0);
        i1 = std::min(i1, map.m_iWidth - 1);
        j1 = std::min(j1, map.m_iHeight - 1);
        // The listed models are stamped open instead of closed. Where outlines overlap, the entity
        // later in the list wins.
        const std::uint32_t value =
            IsOpenModel(e.ModelPath) ? BLWalkableMap::PixelOpen : BLWalkableMap::PixelClosed;
        for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j) {
                const float cx = (static_cast<float>(i) + 0.5f) * csx;
                const float cz = (static_cast<float>(j) + 0.5f) * csz;
                // The triangles 0-1-2 and 0-2-3 together make the turned bottom face, so a cell is
                // stamped when its centre lies in the real outline and not just in the range
                // around it.
                if (InTriangleXZ(cx, cz, world[0], world[1], world[2]) ||
                    InTriangleXZ(cx, cz, world[0], world[2], world[3]))
                    map.SetGroundPixel(i, j, value);
            }
    }
}

SEEntitiesProjector& SEEntitiesProjector::Game() {
    // Made on the first call and kept until the program ends, so its mask cache is shared by all
    // who use it.
    static SEEntitiesProjector projector;
    return projector;
}

namespace {

// Notes whether a projected cell closed for ground units falls in a square.
class SquareHook : public SEIEntitiesProjectorHook {
public:
    SquareHook(int column0, int row0, int column1, int row1)
        : m_iColumn0(column0), m_iRow0(row0), m_iColumn1(column1), m_iRow1(row1) {}
    void OnCell(int column, int row, std::uint32_t value) override {
        // The square's bounds are inclusive, and cells carrying another value are passed over. One
        // match is enough, and the flag is not reset, so each candidate needs a new hook.
        if (value == BLWalkableMap::EntitiesClosedGround && column >= m_iColumn0 &&
            column <= m_iColumn1 && row >= m_iRow0 && row <= m_iRow1)
            m_bHit = true;
    }
    bool m_bHit = false;

private:
    int m_iColumn0, m_iRow0, m_iColumn1, m_iRow1;
};

} // namespace

// Only collects the entities, in the order of the list given, and destroys nothing itself.
std::vector<void*> SEEntitiesProjector::FindBrokenEntities(
    const std::vector<SEBreakableEntity>& near, const D3DXVECTOR3& position, float reach,
    BLWalkableMap& map, int column0, int row0, int column1, int row1, bool quickTest) {
    std::vector<void*> broken;
    // Reading the map's cells is cheaper than projecting masks, so one look at the square can
    // spare all the work below. It trusts the entities layer to be up to date.
    if (quickTest) {
        bool any = false;
        for (int j = std::max(row0, 0); j <= std::min(row1, map.m_iWidth - 1) && !any; ++j)
            for (int i = std::max(column0, 0); i <= std::min(column1, map.m_iWidth - 1); ++i)
                if (map.EntitiesValue(i, j) == BLWalkableMap::EntitiesClosedGround) {
                    any = true;
                    break;
                }
        if (!any)
            return broken;
    }
    for (const SEBreakableEntity& candidate : near) {
        const SEProjectedEntity& e = candidate.Projected;
        const float dx = e.Position.x - position.x, dz = e.Position.z - position.z;
        const float limit = reach + e.BoundingRadius;
        // Compares squares to avoid a root. With a reach of 5 and a radius of 10 the limit is 15,
        // and an entity at exactly 15 is out.
        if (dx * dx + dz * dz >= limit * limit)
            continue;
        const SEObjectMask* mask = GetObjectMask(e);
        // Without a mask there are no cells to compare, so being within reach is enough.
        if (!mask) {
            broken.push_back(candidate.Entity);
            continue;
        }
        SquareHook hook(column0, row0, column1, row1);
        // The hook lives on the stack, so the previous one must be back in place before this pass
        // of the loop ends, or m_pHook would point at a dead object.
        SEIEntitiesProjectorHook* previous = m_pHook;
        m_pHook = &hook;
        ProjectMask(e, map, *mask);
        m_pHook = previous;
        if (hook.m_bHit)
            broken.push_back(candidate.Entity);
    }
    return broken;
}
