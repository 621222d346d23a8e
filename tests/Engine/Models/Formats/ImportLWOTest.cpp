// LoadLWO on the recording device with LWO2 files made by the writer of the
// test support: polygons into triangles (quads and fans), tags and surfaces
// into materials (tags numbering triangles), texture blocks, mapped and
// generated texture coordinates, the form checks with their fatal texts, and
// hostile files refused whole (tags past the triangles only skipped).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Models/Formats/ZK_LWOFileReader.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/ImportLWO.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "System/Win32.h"

namespace ImportLWOTestFile {

namespace {

using namespace Zelkor;
using namespace ImportLWO;

// The form test compares this list as a whole, so both the number and the order of the reports
// matter.
std::vector<std::string> g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text) + "/" + caption);
}

// Same arrangement as a plain engine test, plus helpers to look up a material and to register a
// small texture under a name that a clip can refer to.
class ImportLWOTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window = RecordingEngine::Start(64, 64);
        ASSERT_NE(Window, nullptr);
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
    }
    void TearDown() override { RecordingEngine::Stop(Window); }

    // The file name is part of what is tested: the warning about skipped tags quotes model.lwo, so
    // renaming it here breaks that comparison.
    ZKObject* Load(const Bytes& bytes, float scale = 1, int flags = 0) {
        TempFolder::Write("model.lwo", bytes);
        return ZK.LoadLWO("model.lwo", scale, flags);
    }
    static int Count(int type) { return ZK.GetResourceList(type)->GetNumResources(); }
    // Null when the engine holds no material of that name, since the cast keeps a null pointer
    // null. Tests use this to show that a surface made no material.
    static ZKMaterial* Material(const char* name) {
        return static_cast<ZKMaterial*>(ZK.FindResource(name, ZK_RESOURCE_MATERIAL));
    }
    // Registers a texture of 2 x 2 pixels at four bytes each, hence the 16. It has to run before
    // Load, so that a clip with this file name finds its texture.
    static void Texture(const char* name) {
        auto* pixels = static_cast<unsigned char*>(ZK.malloc(16));
        std::memset(pixels, 0x80, 16);
        ZK.AddTexture32(name, pixels, 2, 2);
    }

    HWND Window = nullptr;
    TempFolder Folder;
};

// Corners of a convex pentagon in order around its edge, all with z = 0. By the shoelace sum its
// area is (4 + 7 + 5) / 2 = 8. The first three or four points also serve as the triangles and
// quads.
const std::vector<std::array<float, 3>> Pentagon = {
    {{0, 0, 0}}, {{2, 0, 0}}, {{3, 2, 0}}, {{1, 3, 0}}, {{-1, 2, 0}}};

// Half the cross product of two edges, taken in x and y only, which is enough for points with z =
// 0. The absolute value makes the result independent of the winding.
float Area(const ZK_FACE& f) {
    const ZK_VERTEX &a = *f.Vertices[0], &b = *f.Vertices[1], &c = *f.Vertices[2];
    return 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

TEST(ImportLWONames, AreCleanedAsTheEngineNamesThings) {
    // The leading digit gets an N and the space becomes an underscore. In the next name the quotes
    // and outer blanks vanish without a trace.
    EXPECT_EQ(ZKLWOFileReader::CleanupName("3 Metal"), "N3_Metal");
    EXPECT_EQ(ZKLWOFileReader::CleanupName(" \"Glass\"  "), "Glass");
}

TEST(ImportLWOProjection, GeneratedCoordinatesMatchHandValues) {
    ZKLWOFileReader::Projection p;
    // A size of 2 makes the coordinates easy to follow by hand: a point at distance 1 from the
    // centre moves u or v by 0.5, from the middle to the edge.
    p.SizeX = p.SizeY = p.SizeZ = 2;
    float u = 0, v = 0;
    // Each row gives the mode (0 planar, 1 cylindrical, 2 spherical), the axis (0 x, 1 y, 2 z),
    // the point and the expected pair. In the spherical rows v is 0.5 at pitch 0, and a pitch of
    // pi / 4 takes 0.25 off it.
    struct Case {
        int mode, axis;
        float x, y, z, u, v;
    };
    // Planar y: (x / 2 + 0.5, 0.5 - z / 2). Cylindrical y at (1, 0.5, 0): the
    // heading of (-1, 0.5, 0) is the quarter turn 1.57075, so u = 1 - 1.57075 / 2pi.
    // Spherical y at (0, 1, 1): heading 0, pitch pi / 4.
    const Case cases[] = {
        {0, 1, 1, 0, -1, 1.0f, 1.0f}, {0, 2, 1, 1, 0, 1.0f, 0.0f},
        {0, 0, 0, 1, 1, 1.0f, 0.0f},  {1, 1, 1, 0.5f, 0, 1 - 1.57075f / 6.2831855f, 0.25f},
        {2, 1, 0, 1, 1, 1.0f, 0.25f}, {2, 1, 0, 0, 1, 1.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " axis " << c.axis);
        p.Mode = c.mode, p.Axis = c.axis;
        ASSERT_TRUE(ZKLWOFileReader::GenerateUV(p, c.x, c.y, c.z, &u, &v));
        EXPECT_NEAR(u, c.u, 1e-6f);
        EXPECT_NEAR(v, c.v, 1e-6f);
    }
    p.Mode = 5;
    // False tells the caller that no coordinates can be generated for this mode.
    EXPECT_FALSE(ZKLWOFileReader::GenerateUV(p, 0, 0, 0, &u, &v));
    // On the y axis x and z are both 0 and no heading is defined, so 0 is the agreed answer in
    // place of a division by zero.
    EXPECT_FLOAT_EQ(ZKLWOFileReader::xyztoh(0, 5, 0), 0);
    // The quarter turn is 1.57075 and not the closer 1.5707963. The two differ by far more than
    // the float comparison allows, so putting in the exact pi / 2 would fail here.
    EXPECT_FLOAT_EQ(ZKLWOFileReader::xyztoh(1, 0, 0), -1.57075f);
    EXPECT_NEAR(ZKLWOFileReader::xyztoh(0, 0, -1), 3.1415927f, 1e-6f);
    // The fraction is measured from the next lower whole number: -0.25 - (-1) = 0.75. Cutting
    // towards zero would give -0.25.
    EXPECT_FLOAT_EQ(ZKLWOFileReader::fract(-0.25f), 0.75f);
    EXPECT_FLOAT_EQ(ZKLWOFileReader::fract(2.25f), 0.25f);
}

TEST_F(ImportLWOTest, OnlyAnLWO2FormMakesAnObject) {
    EXPECT_EQ(ZK.LoadLWO("missing.lwo", 1, 0), nullptr);
    // Data that does not start with FORM is turned down quietly, unlike a FORM of the wrong type,
    // which goes to the fatal handler below.
    EXPECT_EQ(Load(Pnts({{{0, 0, 0}}})), nullptr); // no FORM
    EXPECT_TRUE(g_fatal.empty());
    EXPECT_EQ(Load(Form({Pnts({{{0, 0, 0}}})}, "LWOB")), nullptr);
    // The old LWOB type produces two reports, first its own text and then the general one.
    EXPECT_EQ(g_fatal, (std::vector<std::string>{
                           "Invalid file format!  The file is using the old LWO format which is "
                           "no longer supported./ZK_LoadLWO",
                           "Unknown file format!/ZK_LoadLWO"}));
    // Emptied so that the next comparison sees only what the ILBM form reports.
    g_fatal.clear();
    EXPECT_EQ(Load(Form({}, "ILBM")), nullptr);
    EXPECT_EQ(g_fatal, std::vector<std::string>{"Unknown file format!/ZK_LoadLWO"});
    EXPECT_EQ(Count(ZK_RESOURCE_OBJECT), 0);
}

TEST_F(ImportLWOTest, QuadsSplitAsTheToolsDoAndLargerPolygonsKeepTheirArea) {
    ZKObject* object =
        Load(Form({Pnts(Pentagon), Pols({{0, 1, 2, 3}, {0, 1, 2, 3, 4}, {0, 1, 2}, {0, 1}})}), 2);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetNumSegments(), 1);
    ZKSegment* s = object->Segments[0];
    EXPECT_EQ(s->Name, "lwo");
    EXPECT_FLOAT_EQ(s->Vertices[2].x, 6); // scaled
    // Two triangles from the quad, three from the pentagon, one from the triangle. The polygon
    // with two points yields none, and it does not make the file invalid.
    ASSERT_EQ(s->NumFaces, 2 + 3 + 1);
    // The quad is cut along the diagonal from corner 0 to corner 2, and the second half starts at
    // corner 2.
    const int quad[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(s->Faces[f].Indices[c], quad[f][c]);
    // The pentagon's area (scaled by 4): 8 x 4.
    float area = 0;
    // Only the sum is compared, so the fan may start at any corner. A missing or overlapping
    // triangle would change the total.
    for (int f = 2; f < 5; ++f)
        area += Area(s->Faces[f]);
    EXPECT_FLOAT_EQ(area, 32);
    for (int f = 0; f < s->NumFaces; ++f)
        EXPECT_EQ(s->Faces[f].Flags, 0);
}

TEST_F(ImportLWOTest, WideIndicesAreRead) {
    ZKObject* object =
        Load(Form({Tags({"A"}), Pnts(Pentagon), Pols({{4, 3, 2}}, true), Ptag({{0, 0}}, true)}));
    ASSERT_NE(object, nullptr);
    // The index 4 would fit the short form too, so the reader must recognise the long form from
    // its bytes and not from the size of the value.
    EXPECT_EQ(object->Segments[0]->Faces[0].Indices[0], 4);
    EXPECT_EQ(object->Segments[0]->Faces[0].Material, Material("A"));
}

TEST_F(ImportLWOTest, TagsBecomeMaterialsAndTagTheTrianglesTheyNumber) {
    // A quad (faces 0, 1), a pentagon (faces 2, 3, 4) and a triangle (face 5): tag numbers
    // name triangles, so 1 is the quad's second half and 5 the last triangle. Read without
    // the conversion for the device, which groups the faces by material.
    ZK.Settings.HardwarePipeline = 0;
    ZKObject* object = Load(
        Form({Tags({"3 Metal", "AVeryLongSurfaceNameIndeed"}), Pnts(Pentagon),
              Pols({{0, 1, 2, 3}, {0, 1, 2, 3, 4}, {0, 1, 2}}), Ptag({{1, 0}, {5, 1}, {2, 0}})}));
    ASSERT_NE(object, nullptr);
    ZKMaterial* metal = Material("N3_Metal");
    // The name is cut to 18 characters, so the lookup has to use the shortened form.
    ZKMaterial* cut = Material("AVeryLongSurfaceNa");
    ASSERT_NE(metal, nullptr);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(metal->RenderMethod, 5);
    // A tag without a surface gives a white material with 255 per channel and method 5.
    EXPECT_FLOAT_EQ(metal->Color.r, 255);
    ZKSegment* s = object->Segments[0];
    ASSERT_EQ(s->NumFaces, 6);
    EXPECT_EQ(s->Faces[1].Indices[0], 2); // the quad's (c, d, a)
    EXPECT_EQ(s->Faces[1].Indices[1], 3);
    // Tag pairs are (triangle, tag). Had the 1 meant a polygon, all three pentagon faces would be
    // metal, and 5 would lie past the three polygons.
    const ZKMaterial* expected[6] = {nullptr, metal, metal, nullptr, nullptr, cut};
    for (int f = 0; f < s->NumFaces; ++f) {
        EXPECT_EQ(s->Faces[f].Material, expected[f]) << f;
        EXPECT_EQ(s->Faces[f].Material2, expected[f]) << f;
    }
}

// The debug hook is a lambda without captures, so it reaches the test's list through this pointer.
// It must be set before the hook is installed and stay set until the hook is replaced.
std::vector<std::string>* g_debug = nullptr;

TEST_F(ImportLWOTest, TagsPastTheTrianglesAreSkippedWithOneLogLine) {
    std::vector<std::string> lines;
    g_debug = &lines;
    const Platform::DebugOutputHook previous =
        Platform::SetDebugOutputHook([](const char* text) { g_debug->push_back(text); });
    // A quad tagged by polygon (0) and past it (2, 9): its first half is tagged, the rest
    // is skipped and the file loads.
    ZK.Settings.HardwarePipeline = 0; // faces kept in file order
    // The quad gives triangles 0 and 1, so 2 is the first number past the end. Numbers 2 and 9 are
    // counted together in one warning.
    ZKObject* object = Load(
        Form({Tags({"M"}), Pnts(Pentagon), Pols({{0, 1, 2, 3}}), Ptag({{0, 0}, {2, 0}, {9, 0}})}));
    // Restored before the first ASSERT: a failed ASSERT returns at once and would leave the hook
    // writing into a list that no longer exists.
    Platform::SetDebugOutputHook(previous);
    g_debug = nullptr;
    ASSERT_NE(object, nullptr);
    ZKSegment* s = object->Segments[0];
    ASSERT_EQ(s->NumFaces, 2);
    EXPECT_EQ(s->Faces[0].Material, Material("M"));
    EXPECT_EQ(s->Faces[1].Material, nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"VX: (WARNING) LWO file model.lwo: 2 polygon tags "
                                              "past its 2 triangles skipped\n"});
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(ImportLWOTest, SurfacesSetColourTransparencyAndTheBlocksMethod) {
    // Registered under the bare file name. The clip below gives a full Windows path, which the
    // reader has to cut down to metal.bmp to find it.
    Texture("metal.bmp");
    struct Case {
        float luminosity;
        int method;
    };
    // The same transparent, textured surface is loaded twice, and the luminosity alone decides
    // between methods 10 and 34.
    for (const Case& c : {Case{1.0f, 10}, Case{0.0f, 34}}) {
        SCOPED_TRACE(c.method);
        ZKObject* object = Load(
            Form({Tags({"Metal"}), Pnts(Pentagon), Pols({{0, 1, 2}}), Ptag({{0, 0}}),
                  Clip(3, "C:\\Images\\metal.bmp"),
                  Surf("Metal", {Colr(1, 1, 1), Float("TRAN", 0.5f), Float("LUMI", c.luminosity),
                                 Blok(0, 2, {0, 0, 0}, {2, 2, 2}, 3)})}));
        ASSERT_NE(object, nullptr);
        ZKMaterial* metal = Material("Metal");
        ASSERT_NE(metal, nullptr);
        // A surface colour of 1 is multiplied by 256, whereas the material of a tag without a
        // surface stays at 255. Alpha uses 255: 0.5 x 255 = 127.5.
        EXPECT_FLOAT_EQ(metal->Color.r, 256);
        EXPECT_FLOAT_EQ(metal->Color.a, 127.5f);
        EXPECT_EQ(metal->RenderMethod, c.method);
        ASSERT_NE(metal->StageTextures[0], nullptr);
        EXPECT_EQ(metal->StageTextures[0], ZK.FindResource("metal.bmp", ZK_RESOURCE_TEXTURE));
        // Planar z, centre 0, size 2: point 1 (2, 0, 0) maps to (1.5, 0.5).
        EXPECT_FLOAT_EQ(object->Segments[0]->VertexData[1].u, 1.5f);
        EXPECT_FLOAT_EQ(object->Segments[0]->VertexData[1].v, 0.5f);
        // Both are removed so that the second round can't find the material left by the first
        // under the same name.
        ZK.DeleteResource(object);
        ZK.DeleteResource(metal);
    }
}

TEST_F(ImportLWOTest, TransparencyAloneGivesMethod71AndAnOpaqueBlock8) {
    Texture("a.bmp");
    ZKObject* object = Load(Form({Tags({"Glass", "Steel"}), Pnts(Pentagon), Pols({{0, 1, 2}}),
                                  Clip(1, "a.bmp"), Surf("Glass", {Float("TRAN", 0.5f)}),
                                  Surf("Steel", {Blok(0, 2, {0, 0, 0}, {1, 1, 1}, 1)}),
                                  Surf("Unknown", {Float("TRAN", 0.5f)})}));
    ASSERT_NE(object, nullptr);
    // Three surfaces, three outcomes: transparency without a texture gives 71, a texture without
    // transparency gives 8, and a surface whose name is in no tag makes no material, because
    // materials come from the tags.
    EXPECT_EQ(Material("Glass")->RenderMethod, 71);
    EXPECT_EQ(Material("Steel")->RenderMethod, 8);
    EXPECT_EQ(Material("Unknown"), nullptr);
}

TEST_F(ImportLWOTest, AMappedCoordinateIsStoredWithVFlipped) {
    ZKObject* object = Load(Form({Pnts(Pentagon), Pols({{0, 1, 2}}), Vmap({{1, 0.25f, 0.75f}})}));
    ASSERT_NE(object, nullptr);
    EXPECT_FLOAT_EQ(object->Segments[0]->VertexData[1].u, 0.25f);
    // Stored as 1 - 0.75 = 0.25, while u keeps its value from the file.
    EXPECT_FLOAT_EQ(object->Segments[0]->VertexData[1].v, 0.25f);
}

TEST_F(ImportLWOTest, ABlockWithoutItsClipChangesNothing) {
    ZKObject* object = Load(Form({Tags({"M"}), Pnts(Pentagon), Pols({{0, 1, 2}}),
                                  Surf("M", {Blok(0, 2, {0, 0, 0}, {1, 1, 1}, 9)})}));
    ASSERT_NE(object, nullptr);
    // The block refers to clip 9, which the file does not define. The material keeps method 5, as
    // a bare tag has it, instead of the 8 that a resolved block would give.
    EXPECT_EQ(Material("M")->RenderMethod, 5);
    EXPECT_EQ(Material("M")->StageTextures[0], nullptr);
}

TEST_F(ImportLWOTest, HostileFilesAreRefusedWholeAndLeaveNothing) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes truncated = Form({Tags({"M"}), Pnts(Pentagon)});
    // Seven bytes fewer cut into the last point, so the length of the points chunk now runs past
    // the end of the file.
    truncated.resize(truncated.size() - 7);
    Bytes endless = Form({Tags({"M"})});
    endless.resize(endless.size() - 2); // the name's terminator and pad
    // The numbers are the first invalid ones: point 5 of a pentagon with points 0 to 4, and tag 1
    // where only tag 0 exists. A tag pair with a triangle number past the end is merely skipped,
    // but a missing tag refuses the file.
    const Case cases[] = {
        {"polygon corner", Form({Tags({"M"}), Pnts(Pentagon), Pols({{0, 1, 5}})})},
        {"polygon tag", Form({Tags({"M"}), Pnts(Pentagon), Pols({{0, 1, 2}}), Ptag({{0, 1}})})},
        {"mapped point", Form({Tags({"M"}), Pnts(Pentagon), Vmap({{5, 0, 0}})})},
        {"chunk past the end", truncated},
        {"string without end", endless},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.bytes), nullptr);
        EXPECT_EQ(Count(ZK_RESOURCE_OBJECT), 0);
        // Each file names the tag M, which a successful load would turn into a material, so 0
        // shows that the refusal left none behind.
        EXPECT_EQ(Count(ZK_RESOURCE_MATERIAL), 0);
    }
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(ImportLWOTest, TheSampleLoads) {
    Texture("metal.bmp");
    ZKObject* object = Load(Sample());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Segments[0]->NumFaces, 2);
}

} // namespace

} // namespace ImportLWOTestFile
