// Model import beside assimp: the same large files, written once into a
// temporary folder, loaded from disk by the engine (LoadLWO and Load3DS on the
// recording device with the hardware pipeline on, as the game loads them, and
// the .x hierarchy loader LoadX calls) and by assimp in alternate turns within
// each iteration, each turn timed in processor time. The files: a 250 x 200
// quad grid (100,000 triangles) with texture coordinates, as LWO quads, as four
// 3DS objects of 25,000 triangles (3DS counts are 16-bit), and as .x binary
// (the tests' writer) and text (as exporters write it) with normals.
// `ratio` is engine / assimp doing the engine importers' work (triangulate,
// join identical vertices, smooth normals where the file has none);
// `ratio_read` is engine / assimp's bare read, which does neither.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "D3DX/Mesh/D3DX9Anim.h"
#include "Platform/D3DX/Mesh/TestAllocator.h"
#include "Platform/D3DX/Mesh/XFileWriter.h"
#include "Support/Import3DS.h"
#include "Support/ImportLWO.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"

namespace {

using namespace Zelkor;

constexpr std::uint32_t kQuadsX = 250, kQuadsY = 200;

// Headless however it is started, as the tests run.
const bool g_headless = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();

std::vector<std::uint8_t> GridLWO() {
    using namespace ImportLWO;
    const std::uint32_t columns = kQuadsX + 1, rows = kQuadsY + 1;
    std::vector<std::array<float, 3>> points;
    std::vector<UV> uv;
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < columns; ++x) {
            points.push_back({{float(x), 0, float(y)}});
            uv.push_back({y * columns + x, float(x) / kQuadsX, float(y) / kQuadsY});
        }
    std::vector<std::vector<std::uint32_t>> quads;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> tags;
    for (std::uint32_t y = 0; y < kQuadsY; ++y)
        for (std::uint32_t x = 0; x < kQuadsX; ++x) {
            const std::uint32_t a = y * columns + x;
            tags.emplace_back(std::uint32_t(quads.size()), 0);
            quads.push_back({a, a + columns, a + columns + 1, a + 1});
        }
    // A layer header: assimp builds its node graph from layers.
    const Bytes layer = Chunk("LAYR", Data().U16(0).U16(0).Raw(Vec(0, 0, 0).B).Str("grid"));
    return Form({Tags({"Ground"}), layer, Pnts(points), Pols(quads), Ptag(tags), Vmap(uv),
                 Surf("Ground", {Colr(0.5f, 0.5f, 0.5f)})});
}

// Four objects of a quarter of the grid each.
std::vector<std::uint8_t> Grid3DS() {
    using namespace Import3DS;
    constexpr std::uint32_t quadsX = kQuadsX / 2, quadsY = kQuadsY / 2;
    const std::uint32_t columns = quadsX + 1, rows = quadsY + 1;
    std::vector<Chunk> meshData = {Material("Ground", {128, 128, 128})};
    for (int part = 0; part < 4; ++part) {
        const float x0 = float((part & 1) * quadsX), y0 = float((part >> 1) * quadsY);
        Mesh mesh;
        for (std::uint32_t y = 0; y < rows; ++y)
            for (std::uint32_t x = 0; x < columns; ++x) {
                mesh.Vertices.push_back({{x0 + float(x), y0 + float(y), 0}});
                mesh.TexCoords.push_back({{float(x) / quadsX, float(y) / quadsY}});
            }
        std::vector<std::uint16_t> all;
        for (std::uint32_t y = 0; y < quadsY; ++y)
            for (std::uint32_t x = 0; x < quadsX; ++x) {
                const auto a = std::uint16_t(y * columns + x);
                const auto b = std::uint16_t(a + 1), c = std::uint16_t(a + columns + 1),
                           d = std::uint16_t(a + columns);
                mesh.Faces.push_back({a, b, c, 0x7});
                mesh.Faces.push_back({a, c, d, 0x7});
            }
        for (std::size_t f = 0; f < mesh.Faces.size(); ++f)
            all.push_back(std::uint16_t(f));
        mesh.MaterialGroups = {{"Ground", all}};
        meshData.push_back(Object("part" + std::to_string(part), TriMesh(mesh)));
    }
    return Import3DS::File(meshData);
}

// The grid in .x text as DirectX's own exporters write it (";;" closing each
// list, ";," between records), which assimp's parser requires; the tests'
// writer puts flat lists that only the engine's parser takes.
std::string GridXText() {
    const std::uint32_t columns = kQuadsX + 1, rows = kQuadsY + 1;
    const std::uint32_t vertices = columns * rows, faces = kQuadsX * kQuadsY * 2;
    std::string out = "xof 0302txt 0032\nHeader {\n 1;\n 0;\n 1;\n}\n"
                      "Frame Root {\n FrameTransformMatrix {\n"
                      "  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n }\n"
                      " Mesh Grid {\n";
    char line[96];
    auto list = [&out](std::uint32_t i, std::uint32_t n) { out += i + 1 < n ? ",\n" : ";\n"; };
    out += "  " + std::to_string(vertices) + ";\n";
    for (std::uint32_t i = 0; i < vertices; ++i) {
        std::snprintf(line, sizeof line, "  %u.000000;0.000000;%u.000000;", i % columns,
                      i / columns);
        out += line;
        list(i, vertices);
    }
    out += "  " + std::to_string(faces) + ";\n";
    for (std::uint32_t f = 0; f < faces; ++f) {
        const std::uint32_t quad = f / 2, a = (quad / kQuadsX) * columns + quad % kQuadsX;
        if (f % 2 == 0)
            std::snprintf(line, sizeof line, "  3;%u,%u,%u;", a, a + columns, a + columns + 1);
        else
            std::snprintf(line, sizeof line, "  3;%u,%u,%u;", a, a + columns + 1, a + 1);
        out += line;
        list(f, faces);
    }
    out += "  MeshNormals {\n   1;\n   0.000000;1.000000;0.000000;;\n   " + std::to_string(faces) +
           ";\n";
    for (std::uint32_t f = 0; f < faces; ++f) {
        out += "   3;0,0,0;";
        list(f, faces);
    }
    out += "  }\n  MeshTextureCoords {\n   " + std::to_string(vertices) + ";\n";
    for (std::uint32_t i = 0; i < vertices; ++i) {
        std::snprintf(line, sizeof line, "   %.6f;%.6f;", double(i % columns) / kQuadsX,
                      double(i / columns) / kQuadsY);
        out += line;
        list(i, vertices);
    }
    out += "  }\n  MeshMaterialList {\n   1;\n   " + std::to_string(faces) + ";\n";
    for (std::uint32_t f = 0; f < faces; ++f) {
        out += "   0";
        list(f, faces);
    }
    out += "   Material {\n    0.5;0.5;0.5;1.0;;\n    8.0;\n    1.0;1.0;1.0;;\n"
           "    0.0;0.0;0.0;;\n   }\n  }\n }\n}\n";
    return out;
}

// The files, written once; the process stays in their folder.
struct Files {
    Files() {
        TempFolder::Write("grid.lwo", GridLWO());
        TempFolder::Write("grid.3ds", Grid3DS());
        const auto grid = XWriter::GridModel(kQuadsX, kQuadsY, 0);
        TempFolder::Write("grid_text.x", GridXText());
        TempFolder::Write("grid_binary.x", XWriter::Write(grid, XWriter::Form::Binary));
    }
    TempFolder Folder;
};

// The engine and the files, kept for the whole run.
void Prepare() {
    static HWND window = nullptr;
    static std::unique_ptr<Files> files;
    if (!files) {
        window = RecordingEngine::Start(64, 64);
        files = std::make_unique<Files>();
    }
    (void)window;
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

enum class Format { LWO, ThreeDS, XText, XBinary };

const char* FileOf(Format format) {
    switch (format) {
    case Format::LWO:
        return "grid.lwo";
    case Format::ThreeDS:
        return "grid.3ds";
    case Format::XText:
        return "grid_text.x";
    case Format::XBinary:
        return "grid_binary.x";
    }
    return "";
}

// One engine load and its deletion with what it made; false when it failed.
bool LoadOurs(Format format) {
    ZKEngineResource* loaded = nullptr;
    switch (format) {
    case Format::LWO:
        loaded = ZK.LoadLWO(FileOf(format), 1.0f, 0);
        break;
    case Format::ThreeDS:
        loaded = ZK.Load3DS(FileOf(format), 1.0f, 0);
        break;
    case Format::XText:
    case Format::XBinary: {
        // The hierarchy loader the engine's LoadX calls, with the tests'
        // allocator (LoadX itself wants the game's effect files).
        XTest::Allocator alloc;
        D3DXFRAME* root = nullptr;
        ID3DXAnimationController* controller = nullptr;
        if (FAILED(D3DXLoadMeshHierarchyFromXA(FileOf(format), D3DXMESH_MANAGED, ZK.Device, &alloc,
                                               nullptr, &root, &controller)))
            return false;
        benchmark::DoNotOptimize(root);
        if (controller)
            controller->Release();
        D3DXFrameDestroy(root, &alloc);
        return true;
    }
    }
    if (!loaded)
        return false;
    benchmark::DoNotOptimize(loaded);
    ZK.DeleteResource(loaded);
    for (int type : {ZK_RESOURCE_MATERIAL, ZK_RESOURCE_TEXTURE})
        ZK.DeleteAllResource(type);
    return true;
}

// `work`: the post-processing steps, none for the bare read.
bool LoadAssimp(Format format, unsigned work) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(FileOf(format), work);
    benchmark::DoNotOptimize(scene);
    if (!scene || scene->mNumMeshes == 0) {
        std::fprintf(stderr, "assimp: %.200s\n", importer.GetErrorString());
        return false;
    }
    return true;
}

void Import(benchmark::State& state, Format format) {
    constexpr unsigned kSameWork =
        aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals;
    Prepare();
    double ours = 0, theirs = 0, theirsRead = 0;
    for (auto _ : state) {
        double start = CpuSeconds();
        bool loaded = LoadOurs(format);
        ours += CpuSeconds() - start;
        start = CpuSeconds();
        loaded = LoadAssimp(format, kSameWork) && loaded;
        theirs += CpuSeconds() - start;
        start = CpuSeconds();
        loaded = LoadAssimp(format, 0) && loaded;
        theirsRead += CpuSeconds() - start;
        if (!loaded) {
            state.SkipWithError("a load failed");
            break;
        }
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["assimp_ms"] = theirs / n * 1e3;
    state.counters["assimp_read_ms"] = theirsRead / n * 1e3;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["ratio_read"] = theirsRead > 0 ? ours / theirsRead : 0;
}

void BM_ImportLWO(benchmark::State& state) {
    Import(state, Format::LWO);
}
void BM_Import3DS(benchmark::State& state) {
    Import(state, Format::ThreeDS);
}
void BM_ImportXText(benchmark::State& state) {
    Import(state, Format::XText);
}
void BM_ImportXBinary(benchmark::State& state) {
    Import(state, Format::XBinary);
}

BENCHMARK(BM_ImportLWO)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Import3DS)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ImportXText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ImportXBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
