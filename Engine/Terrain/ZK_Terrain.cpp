// The terrain's height field: loading the grids from "height.dat" or a
// heightfield image and the colour-map file, saving them, heights over the
// wrapping world, single-sample edits and the per-sample normals (a D3DX
// normal map of the heights' high bytes, box-filtered). The patches drawn
// from the grids are built at the end of LoadTerrain (ZK_TerrainPatches.cpp).
#include "Terrain/ZK_Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"
#include "Core/Scene/ZK_Camera.h"
#include "D3DX/Tex/D3DX9SaveDDS.h"
#include "D3DX/Tex/D3DX9TexCreate.h"
#include "System/Win32.h"

namespace Zelkor {

namespace {

// "height.dat": int32 width, int32 height, then width * height uint16
// heights row after row, all little-endian.
constexpr int kHeightHeaderBytes = 8;
// Colour-map file: uint16 magic 0x230F, uint16 width, uint16 height, the
// width * height uint16 cells, a reserved block of 256 uint16, uint16 2.
constexpr int kColorMapHeaderBytes = 6;
constexpr int kColorMapReservedBytes = 512;
constexpr std::uint16_t kColorMapTrailer = 2;

// Each byte is widened to 32 bits before its shift, so the top byte cannot run into the sign bit
// of an int. Bytes are joined one by one, so the result depends neither on the host's byte order
// nor on the alignment of `p`.
std::uint32_t Get32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The low byte comes first: the bytes 0F 23 read as 0x230F.
std::uint16_t Get16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

// Writes the low byte first whatever the host's order, so that Get16 reads the same value back.
void Put16(FILE* stream, std::uint16_t value) {
    const unsigned char bytes[2] = {std::uint8_t(value), std::uint8_t(value >> 8)};
    std::fwrite(bytes, 1, 2, stream);
}

// The low half goes first, which together with Put16 gives the byte order Get32 expects.
void Put32(FILE* stream, std::uint32_t value) {
    Put16(stream, std::uint16_t(value));
    Put16(stream, std::uint16_t(value >> 16));
}

// Returns null when the allocation fails, so callers test the pointer before use. The block comes
// from the engine's allocator and is given back with ZK.free.
template <typename T> T* AllocateZeroed(std::size_t count) {
    auto* block = static_cast<T*>(ZK.malloc(count * sizeof(T)));
    if (block)
        std::memset(block, 0, count * sizeof(T));
    return block;
}

// The whole file through the engine's file object (archive or disk).
class WholeFile {
public:
    // A null name leaves Open false without touching the file object. Callers must test Open
    // before they read File.Data or File.Size.
    explicit WholeFile(const char* name) { Open = name && File.fopen(name); }
    // Closes on every way out of a loader, including the early returns for refused files. The
    // loaders copy their samples into blocks of their own before this runs.
    ~WholeFile() {
        if (Open)
            File.fclose();
    }
    // A copy would close the same file a second time.
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    bool Open = false;
    ZKFile File;
};

} // namespace

ZKTerrain::~ZKTerrain() {
    // Decals keep a pointer to their terrain: they lose it rather than dangle.
    ZK.TerrainDecals.Iterate([this](ZKEngineResource* resource) {
        auto* decal = static_cast<ZKTerrainDecal*>(resource);
        if (decal->Terrain == this)
            decal->Terrain = nullptr;
    });
    FreePatches();
    FreeGrids();
}

// Width, Height and the colour map's size keep their old values here. The null pointers are what
// tell the other methods that a grid is gone, so they have to be reset together with the frees.
void ZKTerrain::FreeGrids() {
    ZK.free(ColorMap);
    ZK.free(HeightMap);
    ZK.free(SecondHeightMap);
    ZK.free(Normals);
    ZK.free(SecondNormals);
    ColorMap = nullptr;
    HeightMap = SecondHeightMap = nullptr;
    Normals = SecondNormals = nullptr;
}

// Only square grids pass. With TextureSize 2048 and PatchSize 32 the lower limit is max(16, 32, 1)
// = 32, so sides from 32 to 2048 are accepted. The limit of 1 also refuses zero and negative sizes
// read from a file. Other code leans on the square shape: ExtentX comes from Width, while
// GetHeight turns x into a row, and rows run to Height.
bool ZKTerrain::GridAllowed(long long width, long long height) const {
    const long long smallest = std::max<long long>({TextureSize / 128, PatchSize, 1});
    return width == height && width >= smallest && width <= TextureSize;
}

// Has to run before LoadTerrain, which takes the scale and the flags from here and checks grid
// sizes against PatchSize. No grid is loaded or freed.
void ZKTerrain::Initialize(int radius, int flags, int worldScale, int heightScale) {
    Radius = radius;
    Flags = flags;
    WorldScale = worldScale;
    HeightScale = float(heightScale);
    PatchSize = ZK.Settings.TerrainPatchSize;
    // Forgotten, not freed, as a fresh start expects; a terrain that already
    // holds patches gives them back first so nothing leaks.
    FreePatches();
}

// Returns true only once the new heights are in place. Each failure returns before a member is
// changed, so the earlier grid survives a missing, short or refused file.
bool ZKTerrain::LoadHeightmap(const char* name) {
    WholeFile in(name);
    if (!in.Open)
        return false;
    const unsigned char* data = in.File.Data;
    const long long size = in.File.Size;
    if (!data || size < kHeightHeaderBytes) {
        ZK.LogMessage(2, "Heightfield %s is too short", name);
        return false;
    }
    // The sizes are read as signed numbers, so a value with the top bit set turns negative and
    // GridAllowed refuses it.
    const long long width = std::int32_t(Get32(data)), height = std::int32_t(Get32(data + 4));
    // GridAllowed has to come first: it bounds both sides, which keeps the product in the size
    // test small. A 256 x 256 grid needs 8 + 2 * 65536 = 131080 bytes; a longer file is accepted
    // and its tail ignored.
    if (!GridAllowed(width, height) || kHeightHeaderBytes + 2 * width * height > size) {
        ZK.LogMessage(2, "Heightfield %s refused: %lld x %lld samples in %lld bytes", name, width,
                      height, size);
        return false;
    }
    // The new block is filled before the old one is freed, so running out of memory leaves the
    // terrain as it was.
    auto* heights = static_cast<std::uint16_t*>(ZK.malloc(std::size_t(2 * width * height)));
    if (!heights)
        return false;
    for (long long i = 0; i < width * height; ++i)
        heights[i] = Get16(data + kHeightHeaderBytes + 2 * i);
    // A grid of another size makes the second map and the normals stale.
    if (width != Width || height != Height) {
        ZK.free(SecondHeightMap);
        ZK.free(Normals);
        ZK.free(SecondNormals);
        SecondHeightMap = nullptr;
        Normals = SecondNormals = nullptr;
    }
    ZK.free(HeightMap);
    HeightMap = heights;
    Width = std::int32_t(width);
    Height = std::int32_t(height);
    return true;
}

// Reports nothing to the caller: on failure the previous map stays. LoadTerrain finds out by
// comparing ColorMapWidth and ColorMapHeight with the height grid, so a valid file of another size
// is stored here and replaced there.
void ZKTerrain::LoadColormap(const char* name) {
    WholeFile in(name);
    if (!in.Open)
        return;
    const unsigned char* data = in.File.Data;
    const long long size = in.File.Size;
    // A file of another kind counts as missing: the caller's zeros stand in.
    if (!data || size < kColorMapHeaderBytes || Get16(data) != ColorMapMagic) {
        ZK.LogMessage(2, "Colour map %s is not a colour-map file", name);
        return;
    }
    const long long width = Get16(data + 2), height = Get16(data + 4);
    if (!GridAllowed(width, height)) {
        ZK.LogMessage(2, "Colour map %s refused: %lld x %lld cells", name, width, height);
        return;
    }
    // Only the header and the cells must be present; the reserved block and the trailer after them
    // are not checked.
    if (kColorMapHeaderBytes + 2 * width * height > size) {
        ZK.LogMessage(2, "Colour map %s is shorter than its %lld x %lld cells", name, width,
                      height);
        return;
    }
    auto* cells = static_cast<std::uint16_t*>(ZK.malloc(std::size_t(2 * width * height + 2)));
    if (!cells)
        return;
    for (long long i = 0; i < width * height; ++i)
        cells[i] = Get16(data + kColorMapHeaderBytes + 2 * i);
    ZK.free(ColorMap);
    ColorMap = cells;
    ColorMapWidth = std::int32_t(width);
    ColorMapHeight = std::int32_t(height);
}

// Heights come first, because the colour map must match their size and the patches are built from
// both. A null or empty `heightfield` skips the first stage and rebuilds from the heights already
// held; a null or empty `colormap` keeps the present map if its size still fits.
void ZKTerrain::LoadTerrain(const char* heightfield, const char* colormap) {
    if (heightfield && *heightfield) {
        if (ZK.Settings.LogEnabled)
            ZK.LogMessage(1, "Loading heightfield %s", heightfield);
        // The name is fixed, so `heightfield` is read only when "height.dat" is missing or
        // refused.
        if (!LoadHeightmap("height.dat")) {
            int w = 0, h = 0;
            unsigned char* pixels = ZK.Image.LoadTGA(heightfield, &w, &h);
            // The size is checked before FreeGrids runs, so a refused image does not cost the
            // terrain its present grids.
            if (pixels && !GridAllowed(w, h)) {
                ZK.LogMessage(2, "Heightfield image %s refused: %d x %d", heightfield, w, h);
                ZK.free(pixels);
                pixels = nullptr;
            }
            if (!pixels) {
                ZK.FatalError("Cannot open heightfield TGA", " ");
                return; // nothing to build on: the terrain stays unloaded
            }
            // The arrays replaced are given back (the colour map stays for
            // the step below to keep or replace).
            std::uint16_t* colours = ColorMap;
            ColorMap = nullptr;
            FreeGrids();
            ColorMap = colours;
            // Both factors are widened before the multiplication, so the product is not formed in
            // int.
            const std::size_t count = std::size_t(w) * std::size_t(h);
            HeightMap = AllocateZeroed<std::uint16_t>(count);
            if (!(Flags & 2)) // bit 1: no second surface from the image
                SecondHeightMap = AllocateZeroed<std::uint16_t>(count);
            // The test of HeightMap sits in the loop condition so that a failed allocation still
            // reaches the free of `pixels` below.
            for (std::size_t i = 0; HeightMap && i < count; ++i) {
                // An 8-bit sample becomes the high byte of the height: 0x40 gives 0x4000. The
                // fourth byte gives the second surface, raised to the main one where it is lower:
                // 0x50 gives 0x5000, but 0x30 gives 0x4000.
                const std::uint16_t main = std::uint16_t(pixels[4 * i] << 8);
                HeightMap[i] = main;
                if (SecondHeightMap)
                    SecondHeightMap[i] = std::max(main, std::uint16_t(pixels[4 * i + 3] << 8));
            }
            ZK.free(pixels);
            if (!HeightMap)
                return;
            // Set only now that the heights exist, since the other methods use these sizes as the
            // bounds of the array.
            Width = w;
            Height = h;
        }
        // The extents are the periods after which the world repeats: 256 samples at a WorldScale
        // of 10 give 2560 units.
        ExtentX = float(Width * WorldScale);
        ExtentZ = float(WorldScale * Height);
    }
    // GetHeight divides by WorldScale, and the patches need heights, so nothing is built without
    // both.
    if (!HeightMap || WorldScale < 1)
        return;

    const std::size_t cells = std::size_t(Width) * std::size_t(Height);
    if (colormap && *colormap)
        LoadColormap(colormap);
    // GetTexture and PutTexture check their indices against the height grid's size, so a colour
    // map of another size must not stay.
    if (!ColorMap || ColorMapWidth != Width || ColorMapHeight != Height) {
        ZK.free(ColorMap);
        ColorMap = AllocateZeroed<std::uint16_t>(cells);
        ColorMapWidth = Width;
        ColorMapHeight = Height;
    }
    BuildPatches();
}

// The image holds only each height's high byte, so the full heights also go
// to "height.dat" beside it, which LoadTerrain prefers; a folder saved before
// that has only the image and still loads from it. A terrain with a second
// surface writes no "height.dat": that file has no room for the second
// heights and would hide the image's.
void ZKTerrain::SaveHeightmap(const char* name) {
    if (!HeightMap || !name)
        return;
    // Written before the device is tested, so the full heights are saved even when the image
    // cannot be.
    if (!SecondHeightMap)
        SaveHeightDat(name);
    if (!ZK.Device)
        return;
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(D3DXCreateTexture(ZK.Device, UINT(Width), UINT(Height), 1, 0, D3DFMT_A8R8G8B8,
                                 D3DPOOL_MANAGED, &texture)))
        return;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < Height; ++y) {
            // Rows are stepped by Pitch, which may be larger than 4 * Width.
            auto* row = static_cast<std::uint8_t*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch;
            for (int x = 0; x < Width; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(Width) + std::size_t(x);
                const std::uint8_t main = std::uint8_t(HeightMap[i] >> 8);
                // The main height goes into all three colour bytes and the second into alpha,
                // matching the bytes 0 and 3 that LoadTerrain reads. An alpha of 0 is harmless on
                // loading, because the second surface is raised to the main one there.
                row[4 * x + 0] = row[4 * x + 1] = row[4 * x + 2] = main;
                row[4 * x + 3] = SecondHeightMap ? std::uint8_t(SecondHeightMap[i] >> 8) : 0;
            }
        }
        // The lock has to end before D3DX reads the texture to save it.
        texture->UnlockRect(0);
        D3DXSaveTextureToFileA(name, D3DXIFF_TGA, texture, nullptr);
    }
    texture->Release();
}

// Expects HeightMap to be present, which SaveHeightmap has checked. The layout must stay in step
// with LoadHeightmap.
void ZKTerrain::SaveHeightDat(const char* imageName) const {
    const std::string image(imageName);
    // Either kind of slash ends the folder: "maps/a/field.tga" gives "maps/a/height.dat". A bare
    // file name gives plain "height.dat" in the current folder.
    const std::size_t slash = image.find_last_of("/\\");
    const std::string name =
        (slash == std::string::npos ? std::string() : image.substr(0, slash + 1)) + "height.dat";
    FILE* stream = Platform::OpenFile(name.c_str(), "wb");
    if (!stream)
        return;
    Put32(stream, std::uint32_t(Width));
    Put32(stream, std::uint32_t(Height));
    const std::size_t cells = std::size_t(Width) * std::size_t(Height);
    for (std::size_t i = 0; i < cells; ++i)
        Put16(stream, HeightMap[i]);
    std::fclose(stream);
}

void ZKTerrain::SaveColormap(const char* name) {
    // The header holds 16-bit sizes, so a larger grid could not be described and is not written.
    if (!ColorMap || !name || Width > 0xFFFF || Height > 0xFFFF)
        return;
    FILE* stream = Platform::OpenFile(name, "wb");
    if (!stream)
        return;
    Put16(stream, ColorMapMagic);
    Put16(stream, std::uint16_t(Width));
    Put16(stream, std::uint16_t(Height));
    // The cells are counted by the height grid's size, which relies on LoadTerrain having matched
    // the colour map to it.
    const std::size_t cells = std::size_t(Width) * std::size_t(Height);
    for (std::size_t i = 0; i < cells; ++i)
        Put16(stream, ColorMap[i]);
    // One 16-bit zero per pass, so the byte count is halved: 256 passes write 512 bytes.
    for (int i = 0; i < kColorMapReservedBytes / 2; ++i)
        Put16(stream, 0);
    Put16(stream, kColorMapTrailer);
    std::fclose(stream);
}

// Takes any row and column, negative ones too, and wraps them. HeightMap must exist and the size
// must not be zero; GetHeight checks the map before it calls. Where there are two surfaces the
// higher one counts.
float ZKTerrain::SampleHeight(int row, int column) const {
    WrapHeightfieldCoordinate(row, column);
    const std::size_t i = std::size_t(row) * std::size_t(Width) + std::size_t(column);
    std::uint16_t h = HeightMap[i];
    if (SecondHeightMap)
        h = std::max(h, SecondHeightMap[i]);
    // 256 raw steps make one HeightScale, so the low byte adds fractions: 0x4080 is 16512, or 64.5
    // times HeightScale.
    return HeightScale * float(h) * (1.0f / 256.0f);
}

// Wraps the position into one period, finds its grid cell and interpolates over one of the cell's
// two triangles, which meet along the diagonal from h00 to h11. `wx` runs along the rows' index
// and `wy`, the world's z, along the columns'.
float ZKTerrain::GetHeight(float wx, float wy) {
    // The negated comparisons also turn away an extent that is not a number.
    if (!HeightMap || WorldScale < 1 || !(ExtentX > 0.0f) || !(ExtentZ > 0.0f))
        return 0.0f;
    // Subtracting a period from infinity leaves infinity, so the loops below would never end.
    if (!std::isfinite(wx) || !std::isfinite(wy))
        return 0.0f;
    // Far-away positions are brought in by whole periods at once; the loops
    // below then settle the boundary cases as the plain subtraction does.
    if (std::fabs(wx) > 4.0f * ExtentX)
        wx = std::fmod(wx, ExtentX);
    if (std::fabs(wy) > 4.0f * ExtentZ)
        wy = std::fmod(wy, ExtentZ);
    // fmod keeps the sign of its argument, so a negative position still needs this step.
    while (wx < 0.0f)
        wx += ExtentX;
    while (wy < 0.0f)
        wy += ExtentZ;
    // A position exactly on the extent stays there. It gives a row equal to Height, which
    // SampleHeight wraps to row 0.
    while (wx > ExtentX)
        wx -= ExtentX;
    while (wy > ExtentZ)
        wy -= ExtentZ;
    // The nearest whole world unit, ties to even (the processor's rounding).
    const int ix = int(std::nearbyint(wx)), iz = int(std::nearbyint(wy));
    const int s = WorldScale;
    // With s = 10, ix = 27 and iz = 34 this gives row 2, fx 7, column 3 and fz 4. As fx > fz, the
    // triangle h00, h10, h11 is used: heights of 10, 20 and 30 give slopes of 1 and 1, so the
    // result is 10 + 7 + 4 = 21.
    const int row = ix / s, fx = ix % s;
    const int column = iz / s, fz = iz % s;
    const float inverse = 1.0f / float(s);
    const float h00 = SampleHeight(row, column);
    const float h11 = SampleHeight(row + 1, column + 1);
    // On the diagonal itself both formulas reduce to h00 + fx * (h11 - h00) / s, so there is no
    // step between the triangles.
    if (fx <= fz) {
        const float h01 = SampleHeight(row, column + 1);
        const float a = (h11 - h01) * inverse, b = (h01 - h00) * inverse;
        return h00 + float(fx) * a + float(fz) * b;
    }
    const float h10 = SampleHeight(row + 1, column);
    const float a = (h10 - h00) * inverse, b = (h11 - h10) * inverse;
    return h00 + float(fx) * a + float(fz) * b;
}

// Here `x` is the row and `y` the column. Unlike SampleHeight this does not wrap: a sample outside
// the grid reads as 0. The result is the raw 16-bit height, without HeightScale.
std::uint16_t ZKTerrain::GetHeightmap(int x, int y, int second, int highest) const {
    if (!HeightMap || x < 0 || y < 0 || x >= Height || y >= Width)
        return 0;
    const std::size_t i = std::size_t(x) * std::size_t(Width) + std::size_t(y);
    if (!SecondHeightMap)
        return HeightMap[i];
    // `highest` takes precedence over `second`, and both count only when exactly 1.
    if (highest == 1)
        return std::max(HeightMap[i], SecondHeightMap[i]);
    return second == 1 ? SecondHeightMap[i] : HeightMap[i];
}

void ZKTerrain::PutHeightmap(int x, int y, std::uint16_t value, int which) {
    if (!HeightMap || x < 0 || y < 0 || x >= Height || y >= Width)
        return;
    // Any nonzero `which` selects the second map. If that map does not exist the edit is dropped
    // before a patch or dirty flag is touched.
    std::uint16_t* map = which ? SecondHeightMap : HeightMap;
    if (!map)
        return;
    map[std::size_t(x) * std::size_t(Width) + std::size_t(y)] = value;
    // The patches of the last row and column show the first samples again
    // (they wrap): the same sample one period on marks them too, or the seam
    // would keep the old height.
    const float periodX = float(Height * WorldScale), periodZ = float(Width * WorldScale);
    // Up to four positions are visited. For sample 0, 0 of a 256 grid at scale 10 they are 0 and
    // 2560 on each axis, so the patches at the far edges are marked as well.
    for (float dx : {0.0f, periodX})
        for (float dz : {0.0f, periodZ})
            ForPatchesAt(float(x * WorldScale) + dx, float(y * WorldScale) + dz,
                         [this](int index) { Patches[index].Rebuild = 1; });
    (which ? SecondHeightsDirty : HeightsDirty) = 1;
}

std::uint16_t ZKTerrain::GetTexture(int x, int y) const {
    if (!ColorMap || x < 0 || y < 0 || x >= Height || y >= Width)
        return 0;
    return ColorMap[std::size_t(x) * std::size_t(Width) + std::size_t(y)];
}

// Changes the low byte of the cell and keeps the high one: 0x1234 with a value of 0x1FF becomes
// 0x12FF.
void ZKTerrain::PutTexture(int x, int y, int value) {
    if (!ColorMap || x < 0 || y < 0 || x >= Height || y >= Width)
        return;
    std::uint16_t& cell = ColorMap[std::size_t(x) * std::size_t(Width) + std::size_t(y)];
    cell = std::uint16_t((cell & 0xFF00) | (value & 0xFF));
}

// The remainder takes the sign of the dividend, so -1 on a side of 256 stays -1 and is then lifted
// to 255. A side of zero is skipped, as the division would fail.
void ZKTerrain::WrapHeightfieldCoordinate(int& row, int& column) const {
    if (Height > 0) {
        row %= Height;
        if (row < 0)
            row += Height;
    }
    if (Width > 0) {
        column %= Width;
        if (column < 0)
            column += Width;
    }
}

// Moves the point to the copy of the world nearer the camera, by one period at most on each axis.
// With 256 samples at scale 10 the half is 1280 and the period 2560: for a camera at x = 100, a
// point at x = 2400 is 2300 away and moves to -160.
void ZKTerrain::PointCoordinateFix(D3DXVECTOR3& point) const {
    const ZKCamera* camera = ZK.CurrentCamera;
    if (NoPointWrap || !camera)
        return;
    const int dx = int(point.x - camera->Position.x);
    const int dz = int(point.z - camera->Position.z);
    const int hx = (Width / 2) * WorldScale, hz = (Height / 2) * WorldScale;
    const float periodX = float(WorldScale * Width), periodZ = float(WorldScale * Height);
    if (dx >= hx)
        point.x -= periodX;
    else if (dx <= -hx)
        point.x += periodX;
    if (dz >= hz)
        point.z -= periodZ;
    else if (dz <= -hz)
        point.z += periodZ;
}

// Here `x` counts along a stored row and `y` picks the row, the reverse of GetHeightmap. The
// reference points into the normals array, so it must not be kept past FreeGrids or a load that
// drops the normals.
D3DXVECTOR3& ZKTerrain::GetNormal(int x, int y, int which) {
    static D3DXVECTOR3 up;
    float* normals = which ? SecondNormals : Normals;
    if (!normals || Width <= 0 || Height <= 0) {
        // The fallback vector is shared by all calls, so it is set anew each time in case a caller
        // wrote through an earlier reference.
        up = {0, 1, 0};
        return up;
    }
    x %= Height;
    if (x < 0)
        x += Height;
    y %= Width;
    if (y < 0)
        y += Width;
    // The normals are packed as three floats each, the same layout as D3DXVECTOR3.
    return *reinterpret_cast<D3DXVECTOR3*>(
        normals + 3 * (std::size_t(Width) * std::size_t(y) + std::size_t(x)));
}

// Uses the same index order as GetNormal, but ignores a position outside the grid instead of
// wrapping it.
void ZKTerrain::SetNormal(int x, int y, const D3DXVECTOR3& normal, int which) {
    float* normals = which ? SecondNormals : Normals;
    if (!normals || x < 0 || y < 0 || x >= Width || y >= Height)
        return;
    float* entry = normals + 3 * (std::size_t(x) + std::size_t(y) * std::size_t(Width));
    entry[0] = normal.x, entry[1] = normal.y, entry[2] = normal.z;
}

void ZKTerrain::CalculateNormals(int which) {
    std::uint16_t* heights = which ? SecondHeightMap : HeightMap;
    if (!heights)
        return;
    const std::size_t cells = std::size_t(Width) * std::size_t(Height);
    // A reference to the member pointer, so the allocation below is stored in the terrain itself.
    float*& normals = which ? SecondNormals : Normals;
    // Allocated before the textures, so the patches always find normals.
    if (!normals)
        normals = AllocateZeroed<float>(3 * cells);
    // Without a device the array keeps what it held, which is zeros if it was just allocated.
    if (!normals || !ZK.Device)
        return;

    IDirect3DTexture9 *source = nullptr, *normalMap = nullptr;
    if (FAILED(D3DXCreateTexture(ZK.Device, UINT(Width), UINT(Height), 1, 0, D3DFMT_A8R8G8B8,
                                 D3DPOOL_MANAGED, &source)) ||
        FAILED(D3DXCreateTexture(ZK.Device, UINT(Width), UINT(Height), 1, 0, D3DFMT_A8R8G8B8,
                                 D3DPOOL_MANAGED, &normalMap))) {
        // The second texture is not attempted once the first fails, so `source` is the one that
        // may need releasing here.
        if (source)
            source->Release();
        return;
    }
    // Texel number i * Height + j holds sample i * Height + j: on a square
    // grid, texture row i is grid row i.
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(source->LockRect(0, &locked, nullptr, 0))) {
        for (int i = 0; i < Height; ++i) {
            auto* row = static_cast<std::uint8_t*>(locked.pBits) + std::ptrdiff_t(i) * locked.Pitch;
            for (int j = 0; j < Width; ++j) {
                const std::uint16_t h = heights[std::size_t(i) * std::size_t(Width) + j];
                row[4 * j + 0] = row[4 * j + 1] = row[4 * j + 3] = 0;
                // The height goes into red alone, the channel D3DXComputeNormalMap is told to
                // read. The low byte is dropped, so height differences under 256 raw steps can
                // vanish from these normals.
                row[4 * j + 2] = std::uint8_t(h >> 8); // red
            }
        }
        source->UnlockRect(0);
    }
    D3DXComputeNormalMap(normalMap, source, nullptr, 0, D3DX_CHANNEL_RED, HeightScale);

    D3DXMATRIX rotation;
    ZK.MatrixRotate(&rotation, D3DXVECTOR3(0, 90, 0));
    if (SUCCEEDED(normalMap->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
        auto texel = [&](int i, int j) {
            return static_cast<const std::uint8_t*>(locked.pBits) +
                   std::ptrdiff_t(i) * locked.Pitch + 4 * j;
        };
        for (int i = 0; i < Height; ++i) {
            for (int j = 0; j < Width; ++j) {
                D3DXVECTOR3 n(0, 1, 0);
                // Border samples keep the straight-up normal. This also keeps the 3 x 3
                // neighbourhood below inside the locked texture.
                if (i != 0 && j != 0 && i != Height - 1 && j != Width - 1) {
                    D3DXVECTOR3 sum(0, 0, 0);
                    for (int a = -1; a <= 1; ++a)
                        for (int b = -1; b <= 1; ++b) {
                            const std::uint8_t* t = texel(i + a, j + b);
                            const float red = t[2], green = t[1], blue = t[0];
                            // Maps a byte to -1..1: 0 gives -1, 128 gives 0 and 255 gives about
                            // 0.99. The map's blue, its outward axis, becomes y and green becomes
                            // z, so a flat texel of red 128, green 128 and blue 255 points up
                            // before the rotation.
                            D3DXVECTOR3 v(-(2.0f * red / 256.0f - 1.0f),
                                          2.0f * blue / 256.0f - 1.0f,
                                          2.0f * green / 256.0f - 1.0f);
                            D3DXVec3Normalize(&v, &v);
                            D3DXVECTOR3 turned;
                            D3DXVec3TransformNormal(&turned, &v, &rotation);
                            sum += turned;
                        }
                    // The mean of nine unit vectors is generally shorter than 1, hence the
                    // normalising that follows.
                    sum *= 0.11111111f;
                    D3DXVec3Normalize(&n, &sum);
                }
                float* entry = normals + 3 * (std::size_t(Width) * std::size_t(i) + j);
                entry[0] = n.x, entry[1] = n.y, entry[2] = n.z;
            }
        }
        normalMap->UnlockRect(0);
    }
    normalMap->Release();
    source->Release();
}

// Recomputes one entry straight from the heights, without textures or a device, and does nothing
// until the normals array exists. It reads the higher of the two surfaces but stores into the main
// normals. Neighbouring samples' normals also depend on this height and are not updated here.
void ZKTerrain::CalculateNormal(int x, int y) {
    if (!HeightMap || !Normals || x < 0 || y < 0 || x >= Width || y >= Height)
        return;
    auto stored = [&](int c, int r) {
        const std::size_t i = std::size_t(r) * std::size_t(Width) + std::size_t(c);
        return float(SecondHeightMap ? std::max(HeightMap[i], SecondHeightMap[i]) : HeightMap[i]);
    };
    const float centre = stored(x, y);
    // A neighbour beyond the edge takes the centre's height, so it adds no slope of its own; the
    // lookup does not wrap.
    auto h = [&](int c, int r) {
        if (c < 0 || r < 0 || c >= Width || r >= Height)
            return centre;
        return stored(c, r);
    };
    const float r = h(x + 1, y), l = h(x - 1, y), d = h(x, y + 1), u = h(x, y - 1);
    const float ul = h(x - 1, y - 1), dr = h(x + 1, y + 1);
    // On level ground the differences cancel in x and z and the normal points straight up. A
    // larger NormalSteepness outweighs the differences and flattens the shading.
    D3DXVECTOR3 n(ul - dr - d + u, NormalSteepness * 256.0f, dr - ul - r + l);
    D3DXVec3Normalize(&n, &n);
    // Keeps the normal on the upper side even if NormalSteepness is negative.
    n.y = std::fabs(n.y);
    SetNormal(x, y, n, 0);
}

} // namespace Zelkor
