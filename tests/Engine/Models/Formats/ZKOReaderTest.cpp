// LoadZKO on the recording device with files made by the chunk builder: what
// is and is not a model, the load flags, old files, the chunk walk's limits,
// texture slots and attributes, shared textures and shaders, existing shaders,
// and a table of hostile files that must be refused leaving nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_PixelShader.h"
#include "Rendering/Shaders/ZK_VertexShader.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "Support/ZKOChunks.h"
#include "System/Win32.h"

namespace ZKOReaderTestFile {

namespace {

using namespace Zelkor;
using namespace ZKOTesting;
using Bytes = std::vector<std::uint8_t>;

// Each reported error is kept as "text/caption". It is a global because the registered handler is
// a plain function with no fixture to write to; SetUp empties it so that one test's errors don't
// reach the next.
std::vector<std::string> g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text) + "/" + caption);
}

// The count is taken from the names, so it agrees with what follows. Each name carries its
// terminator, which is what separates it from the next.
Chunk TextureList(const std::vector<std::string>& names) {
    Chunk c(0x2010);
    c.U16(std::uint16_t(names.size()));
    for (const std::string& name : names)
        c.Str(name);
    return c;
}

// One byte per texture behind a 16-bit count, the layout that 0x2011, 0x2013 and 0x2014 share
// here.
Chunk Attributes(std::uint16_t id, const Bytes& values) {
    Chunk c(id);
    c.U16(std::uint16_t(values.size())).Raw(values);
    return c;
}

// No count precedes the materials. Their bytes simply follow one another, so the list ends where
// the chunk's length says.
Chunk Materials(const std::vector<Bytes>& materials) {
    Chunk c(0x2100);
    for (const Bytes& m : materials)
        c.Raw(m);
    return c;
}

// A segments chunk of `count` triangle segments named s0, s1, ...
Chunk Segments(int count, std::uint16_t material = 0, bool full = true) {
    Chunk c(0x1000);
    c.U32(std::uint32_t(count));
    // Only the body goes in, without the 6-byte header: a segment is no chunk of its own here, and
    // its sub-chunks follow the 32-bit count directly.
    for (int i = 0; i < count; ++i)
        c.Raw(TriangleSegment("s" + std::to_string(i), material, full).Body);
    return c;
}

// Slots 1 to 15 are 32-bit texture numbers, with -1 for no texture. Slot 0 is left out because
// chunk 0x2103 sets it, so slot 12 is the twelfth value.
Chunk Slots(int slot12) {
    Chunk c(0x2120);
    for (int s = 1; s <= 15; ++s)
        c.I32(s == 12 ? slot12 : -1);
    return c;
}

class ZKOReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window = RecordingEngine::Start(64, 64);
        ASSERT_NE(Window, nullptr);
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
    }
    void TearDown() override { RecordingEngine::Stop(Window); }

    // Each load overwrites the same file. The tests rely on its name: an object whose file has no
    // 0x0100 chunk is called "model.zko".
    ZKObject* Load(const Bytes& bytes, int flags = 0) {
        TempFolder::Write("model.zko", bytes);
        return ZK.LoadZKO("model.zko", flags);
    }
    static ZKTexture* Texture(const char* name) {
        // A 2 by 2 picture at four bytes a pixel takes 16 bytes. They come from the engine's
        // allocator and are not freed here once AddTexture32 has them.
        auto* pixels = static_cast<unsigned char*>(ZK.malloc(16));
        std::memset(pixels, 0x80, 16);
        return ZK.AddTexture32(name, pixels, 2, 2);
    }
    static int Count(int type) { return ZK.GetResourceList(type)->GetNumResources(); }

    // A test that restarts the engine must store the new window here, because TearDown stops
    // whichever one this names.
    HWND Window = nullptr;
    TempFolder Folder;
};

TEST_F(ZKOReaderTest, OnlyAnOuterModelChunkMakesAnObject) {
    EXPECT_EQ(ZK.LoadZKO("missing.zko", 0), nullptr);
    EXPECT_EQ(Load({}), nullptr);
    // The contents are those of a file that loads; just the outer id differs from 0x0303, so the
    // refusal can come from nothing else.
    Chunk other(0x0304);
    other.Add(Version(6.1f)).Add(Segments(1));
    EXPECT_EQ(Load(other.Bytes()), nullptr);
    EXPECT_EQ(Count(ZK_RESOURCE_OBJECT), 0);

    ZKObject* object = Load(File({Version(6.1f), Segments(1)}));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Name, "model.zko");
    EXPECT_EQ(object->GetNumSegments(), 1);
    EXPECT_EQ(Count(ZK_RESOURCE_OBJECT), 1);
}

TEST_F(ZKOReaderTest, FlagsSkipMaterialsOrTexturesAndChooseTheCornerOrder) {
    ZKTexture* wood = Texture("wood.png");
    // The reader multiplies a stored 0.5 by 255, giving 127.5, and with a texture also by its
    // UScale: 127.5 / 128 = 0.996. The value of u therefore shows whether the texture was applied.
    wood->UScale = wood->VScale = 1.0f / 128.0f;
    // The list gives a folder while the engine knows the texture as plain "wood.png". The material
    // must still get it, so the folder part may not count in the lookup.
    const Bytes file = File({Version(6.1f), TextureList({"Textures\\wood.png"}),
                             Materials({Material("m0", {Chunk(0x2103).I32(0)})}), Segments(1)});
    struct Case {
        int Flags;
        bool Material, Texture;
        float U; // of a stored 0.5
        int Winding;
    };
    // Flag 1 leaves out materials and with them the textures, 4 leaves out the textures alone, and
    // 32 turns the winding from 3 to 2 and changes nothing else checked here.
    for (const Case& c :
         {Case{0, true, true, 0.5f * 255 / 128, 3}, Case{1, false, false, 0.5f * 255, 3},
          Case{4, true, false, 0.5f * 255, 3}, Case{32, true, true, 0.5f * 255 / 128, 2}}) {
        SCOPED_TRACE(c.Flags);
        ZKObject* object = Load(file, c.Flags);
        ASSERT_NE(object, nullptr);
        const ZK_FACE& face = object->Segments[0]->Faces[0];
        ASSERT_EQ(face.Material != nullptr, c.Material);
        if (face.Material) {
            EXPECT_EQ(face.Material->StageTextures[0] == wood, c.Texture);
        }
        EXPECT_FLOAT_EQ(face.u[0], c.U);
        EXPECT_EQ(object->Winding, c.Winding);
    }
    // Flags 0, 4 and 32 each make an "m0", and flag 1 makes none. Equal names don't merge them.
    EXPECT_EQ(Count(ZK_RESOURCE_MATERIAL), 3); // every load makes its own
}

TEST_F(ZKOReaderTest, AnOlderFileHasShortFacesAndCornerOrderOne) {
    // The load asks for flag 32, which gives winding 2 in a 6.1 file. In a 6.0 file the flag has
    // no effect and the winding is 1.
    ZKObject* object = Load(File({Version(6.0f), Segments(2, 0, false)}), 32);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetNumFaces(), 2);
    const ZK_FACE& face = object->Segments[1]->Faces[0];
    EXPECT_EQ(face.FaceNormal[1], 1.0f);
    EXPECT_EQ(face.Flags, 4);
    EXPECT_EQ(face.Value, 7);
    // The largest finite float is what NormalX must hold after reading the short form of a face.
    EXPECT_EQ(face.NormalX[0], 3.4028235e38f);
    EXPECT_EQ(object->Winding, 1);
}

TEST_F(ZKOReaderTest, NewerVersionsAreRefused) {
    EXPECT_EQ(Load(File({Version(6.2f), Segments(1)})), nullptr);
    EXPECT_EQ(Count(ZK_RESOURCE_OBJECT), 0);
}

TEST_F(ZKOReaderTest, AChildEndingPastItsParentIsNotRead) {
    Chunk outer(0x0303);
    outer.Add(Version(6.1f)).Add(Segments(1)).Add(Chunk(0x0100).Str("renamed"));
    // The true length is the body plus the 6-byte header. Two bytes less cuts off the "d" and the
    // terminator, while the name chunk still claims its full 14 bytes. The version and the
    // segments end earlier and stay readable.
    outer.Length(std::uint32_t(outer.Body.size() + 6 - 2)); // the name's last bytes lie outside
    ZKObject* object = Load(outer.Bytes());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Name, "model.zko");
    EXPECT_EQ(object->GetNumSegments(), 1);

    // The same name chunk lying wholly inside its parent does rename the object. This file has no
    // version chunk either, and still loads.
    ZKObject* renamed = Load(File({Chunk(0x0100).Str("renamed")}));
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->Name, "renamed");
}

TEST_F(ZKOReaderTest, AZeroLengthAtTheTopIsOneFormatErrorAndEndsTheWalk) {
    Chunk empty(0x0100);
    // A walk that steps by the length would stand at this byte for ever, so it has to stop. The
    // object made so far is kept, and the name "late" behind it is not reached.
    empty.Length(0);
    ZKObject* object = Load(File({Version(6.1f), empty, Chunk(0x0100).Str("late")}));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(g_fatal, std::vector<std::string>{"Error in file format/LoadZKO"});
    EXPECT_EQ(object->Name, "model.zko");
}

// The debug hook is a lambda without captures, so it reaches the running case's lines through this
// pointer, which is set just around the load.
std::vector<std::string>* g_debug = nullptr;

// Deeper down a zero length ends only the list it stands in, with a warning
// that says what was skipped: a material after it is missing.
TEST_F(ZKOReaderTest, AZeroLengthInAListEndsThatListWithAWarning) {
    // Byte 40 is 6 for the outer header, 10 for the version, 6 for the list's header and 18 for
    // "first". What is left is this 6-byte chunk and the 19 bytes of "second", 25 in all.
    Chunk zero(0x2115);
    zero.Length(0);
    Chunk materials = Materials({Material("first")});
    materials.Add(zero).Raw(Material("second"));
    // The list's sub-chunks start at byte 26, after its count. The segment takes 9 bytes for its
    // name, 64 for three vertices and 107 for one face, 180 together, which puts the empty chunk
    // at byte 206.
    Chunk segments = Segments(1);
    segments.Add(Chunk(0x1020).Length(0));
    const struct {
        const char* List;
        Bytes File;
        const char* Warning;
    } cases[] = {
        {"material list", File({Version(6.1f), materials, Segments(1), Chunk(0x0100).Str("named")}),
         "VX: (WARNING) ZKO file model.zko: chunk 0x2115 at byte 40 has length 0; the rest of "
         "the material list (25 bytes) is skipped\n"},
        {"segment list", File({Version(6.1f), segments, Chunk(0x0100).Str("named")}),
         "VX: (WARNING) ZKO file model.zko: chunk 0x1020 at byte 206 has length 0; the rest of "
         "the segment list (6 bytes) is skipped\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.List);
        g_fatal.clear();
        std::vector<std::string> lines;
        g_debug = &lines;
        const Platform::DebugOutputHook previous =
            Platform::SetDebugOutputHook([](const char* text) { g_debug->push_back(text); });
        ZKObject* object = Load(c.File);
        // The earlier hook goes back before any ASSERT, because a failing one leaves the test at
        // once and the hook would then write through a pointer to a dead vector.
        Platform::SetDebugOutputHook(previous);
        g_debug = nullptr;
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(g_fatal.empty());
        EXPECT_EQ(object->Name, "named"); // the walk above goes on
        EXPECT_EQ(lines, std::vector<std::string>{c.Warning});
    }
    // The engine is not restarted between the cases, so the materials of the first case can still
    // be looked up here.
    EXPECT_NE(ZK.FindResource("first", ZK_RESOURCE_MATERIAL), nullptr);
    EXPECT_EQ(ZK.FindResource("second", ZK_RESOURCE_MATERIAL), nullptr);
}

// A segment list may name segments without describing them: they stay
// empty and keep the name "seg".
TEST_F(ZKOReaderTest, SegmentsWithoutSubChunksAreAddedEmpty) {
    // The chunk holds the count and nothing else. Three such segments are accepted, while the
    // 100000 claimed in the table further down are refused.
    Chunk bare(0x1000);
    bare.U32(3);
    ZKObject* object = Load(File({Version(6.1f), bare}));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetNumSegments(), 3);
    for (ZKSegment* segment : object->Segments) {
        EXPECT_EQ(segment->Name, "seg");
        EXPECT_EQ(segment->NumFaces, 0);
    }
}

TEST_F(ZKOReaderTest, ATextureKeepsOnlyItsLowestSlot) {
    ZKTexture* wood = Texture("wood.png");
    ZKTexture* stone = Texture("stone.png");
    // Material "twice" asks for texture 0 in slots 0 and 12, and the lower slot wins. In "twelve"
    // slot 0 gets no texture, so slot 12 is free to keep its own.
    ZKObject* object = Load(File({Version(6.1f), TextureList({"wood.png", "stone.png"}),
                                  Materials({Material("twice", {Chunk(0x2103).I32(0), Slots(0)}),
                                             Material("twelve", {Chunk(0x2103).I32(5), Slots(1)})}),
                                  Segments(1)}));
    ASSERT_NE(object, nullptr);
    // The lookup goes by name because the one segment uses material 0 and its faces would not lead
    // to "twelve".
    auto* twice = static_cast<ZKMaterial*>(ZK.FindResource("twice", ZK_RESOURCE_MATERIAL));
    auto* twelve = static_cast<ZKMaterial*>(ZK.FindResource("twelve", ZK_RESOURCE_MATERIAL));
    ASSERT_TRUE(twice && twelve);
    EXPECT_EQ(twice->StageTextures[0], wood);
    EXPECT_EQ(twice->StageTextures[12], nullptr);
    EXPECT_EQ(twelve->StageTextures[0], nullptr); // number 5 of 2 textures
    EXPECT_EQ(twelve->StageTextures[12], stone);
    // Defaults of a material the file says little about.
    EXPECT_EQ(twice->Color.r, 255.0f);
    EXPECT_EQ(twice->Color.a, 255.0f);
    EXPECT_EQ(twice->NumStages, 1);
    EXPECT_STREQ(twice->RenderStyle.Name, ZK.DefaultRenderStyle.Name);
}

TEST_F(ZKOReaderTest, AnAlphaFlagForcesFormatOne) {
    ZKTexture* glass = Texture("glass.png");
    // The attribute chunks stand ahead of the texture list they describe. The file asks for format
    // 5, yet ZK.TextureFormat ends as 1 and can still be read after the load.
    ZKObject* object = Load(File({Version(6.1f), Attributes(0x2011, {1}), Attributes(0x2013, {5}),
                                  Attributes(0x2014, {1}), TextureList({"glass.png"})}));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(ZK.TextureFormat, 1);
    EXPECT_EQ(glass->Alpha, 1);
    EXPECT_EQ(glass->Multi, 1);

    // Without the two flag chunks the same 5 gets through, so the 1 above came from a flag.
    Load(File({Version(6.1f), Attributes(0x2013, {5}), TextureList({"glass.png"})}));
    EXPECT_EQ(ZK.TextureFormat, 5);
}

// A version-3 vertex shader record with `constants` 56-byte constants.
void VertexShader3(Chunk& c, const std::string& name, int constants, std::uint32_t kind = 1) {
    c.Str(name).U32(0x00010000).U32(kind);
    // The code length counts the terminator, so "abc" gives 4. The first zero is an empty text. A
    // constant is 4 + 4 + 16 + 32 = 56 bytes.
    c.U32(4).Raw({'a', 'b', 'c', 0}).U32(0).U32(0).U32(std::uint32_t(constants));
    for (int i = 0; i < constants; ++i)
        c.I32(i).I32(1).F32(1).F32(2).F32(3).F32(4).Zeros(32);
}

TEST_F(ZKOReaderTest, TwoLoadsShareTexturesAndShadersButNotMaterials) {
    ZKTexture* wood = Texture("wood.png");
    // Here the shaders come before the material that names one; SaveZKO writes the materials
    // first. Materials must find their shader by name in either order.
    Chunk shaders(0x3102);
    shaders.U16(1);
    VertexShader3(shaders, "skin", 2);
    const Bytes file =
        File({Version(6.1f), TextureList({"wood.png"}), shaders,
              Materials({Material("m", {Chunk(0x2103).I32(0), Chunk(0x2116).Str("skin")})}),
              Segments(1)});
    ZKObject* first = Load(file);
    ZKObject* second = Load(file);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    const ZKMaterial* a = first->Segments[0]->Faces[0].Material;
    const ZKMaterial* b = second->Segments[0]->Faces[0].Material;
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->StageTextures[0], wood);
    EXPECT_EQ(b->StageTextures[0], wood);
    ASSERT_NE(a->VertexShader, nullptr);
    EXPECT_EQ(a->VertexShader, b->VertexShader);
    EXPECT_EQ(Count(ZK_RESOURCE_VERTEXSHADER), 1);
    // Still two constants and not four: the second load neither made another "skin" nor added to
    // the first.
    EXPECT_EQ(a->VertexShader->GetNumConstants(), 2);
    EXPECT_EQ(a->VertexShader->Profile, 1);
    EXPECT_EQ(a->VertexShader->Language, 1);
    EXPECT_EQ(a->VertexShader->CodeLength, 4);
}

TEST_F(ZKOReaderTest, AnExistingVertexShaderIsSkippedInEveryVersion) {
    // Version 1 has the name, one number, the code and 24-byte constants. Version 2 adds a text
    // and a number after the code, version 3 another number before it and 56-byte constants.
    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        // A fresh engine for each version, because "old" and "new" from the last pass would make
        // both records existing shaders.
        RecordingEngine::Stop(Window);
        Window = RecordingEngine::Start(64, 64);
        ASSERT_NE(Window, nullptr);
        auto* existing =
            static_cast<ZKVertexShader*>(ZK.CreateResource("old", ZK_RESOURCE_VERTEXSHADER));
        const int constantSize = version == 3 ? 56 : 24;
        // A record has no length of its own, so the reader can skip one only by adding up its
        // fields for that version.
        auto record = [&](Chunk& c, const std::string& name, int constants) {
            c.Str(name).U32(0);
            if (version == 3)
                c.U32(1);
            c.U32(3).Raw({'x', 'y', 0});
            if (version >= 2)
                c.U32(2).Raw({'t', 0}).U32(0);
            c.U32(std::uint32_t(constants));
            for (int i = 0; i < constants; ++i)
                c.I32(7).I32(1).Zeros(std::size_t(constantSize - 8));
        };
        Chunk list(std::uint16_t(0x3100 + version - 1));
        list.U16(2);
        // The skipped record stands first and has a different number of constants, so a skip of
        // the wrong size would spoil everything checked on "new".
        record(list, "old", 3);
        record(list, "new", 2);
        ASSERT_NE(Load(File({Version(6.1f), list})), nullptr);
        // The existing shader was created empty and must stay empty, with none of the record's
        // three constants or its code.
        EXPECT_EQ(existing->GetNumConstants(), 0);
        EXPECT_EQ(existing->Code, nullptr);
        auto* made = static_cast<ZKVertexShader*>(ZK.FindResource("new", ZK_RESOURCE_VERTEXSHADER));
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->GetNumConstants(), 2);
        EXPECT_EQ(made->Constants[1]->Register, 7);
        EXPECT_STREQ(made->Code, "xy");
        if (version >= 2) {
            EXPECT_STREQ(made->FVFText, "t");
        }
        EXPECT_EQ(Count(ZK_RESOURCE_VERTEXSHADER), 2);
    }
}

// ---- Hostile files ----------------------------------------------------------------

struct Hostile {
    const char* Name;
    Bytes File;
};

// The count is written as given, while the chunks describe one segment, so a caller can claim more
// segments than there are.
Chunk SegmentWith(const std::vector<Chunk>& chunks, int count = 1) {
    Chunk c(0x1000);
    c.U32(std::uint32_t(count));
    c.Add(Chunk(0x1010).Str("s"));
    for (const Chunk& chunk : chunks)
        c.Add(chunk);
    return c;
}

// Three vertices make 0, 1 and 2 the valid corners, and 3 the first one out of range.
Chunk Triangle() {
    Chunk v(0x1030);
    v.U32(3);
    Vertex(v, 0, 0, 0);
    Vertex(v, 1, 0, 0);
    Vertex(v, 0, 0, 1);
    return v;
}

// A version-3 segment buffer of one vertex buffer (FVF XYZ, stride 12).
Chunk Buffer(std::uint32_t vertices, std::uint32_t indices, std::vector<std::uint16_t> values,
             std::uint32_t stride = 12, std::uint32_t map = 0, std::uint32_t bones = 0) {
    Chunk c(0x1052);
    c.U32(0).U32(1).U32(0).U32(1);
    // The stride is written as given, but the positions below are always 12 bytes each. Another
    // stride therefore contradicts the format.
    c.U32(vertices).U32(indices).U32(0x002).U32(stride);
    // One segment vertex number per buffer vertex. Just the first takes `map`, so a test can point
    // a single vertex out of range.
    for (std::uint32_t i = 0; i < vertices; ++i)
        c.U32(i == 0 ? map : 0);
    for (std::uint32_t i = 0; i < vertices; ++i)
        c.F32(float(i)).F32(0).F32(0);
    for (std::uint16_t value : values)
        c.U16(value);
    // An empty palette is the zero count alone, the last 4 bytes of the body. Otherwise one bone,
    // number 1, follows, so `bones` is 0 or 1 for a sound file.
    c.U32(bones);
    if (bones)
        c.U32(0).U32(1);
    return c;
}

std::vector<Hostile> HostileFiles() {
    std::vector<Hostile> cases;
    auto add = [&](const char* name, std::vector<Chunk> chunks) {
        chunks.insert(chunks.begin(), Version(6.1f));
        // Something of every kind exists first, so the undoing is seen.
        chunks.insert(chunks.begin() + 1,
                      Materials({Material("first", {Chunk(0x2116).Str("vs")})}));
        Chunk shaders(0x3102);
        shaders.U16(1);
        VertexShader3(shaders, "vs", 1);
        // Inserting at the same place again puts the shaders ahead of the materials: version,
        // shader "vs", material "first" using it, then the chunks of the case.
        chunks.insert(chunks.begin() + 1, shaders);
        cases.push_back({name, File(chunks)});
    };
    {
        Chunk list(0x2010);
        // Count and names agree, so it is the number of textures alone that is refused.
        list.U16(257);
        for (int i = 0; i < 257; ++i)
            list.Str("t");
        add("257 textures", {list});
    }
    add("257 texture attributes", {Attributes(0x2011, Bytes(257, 0))});
    add("an attribute count past the chunk", {Chunk(0x2013).U16(9).U8(1)});
    {
        std::vector<Bytes> many(513, Material("m"));
        add("513 materials", {Materials(many)});
    }
    // The names in these four cases are complete and terminated; their length is the fault. A
    // render-style name of 63 characters and a next name of 18 still load in the last test.
    add("a 64-character effect name",
        {Materials({Material("m", {Chunk(0x2119).Str(std::string(64, 'e'))})})});
    add("a 32-character vertex-shader name",
        {Materials({Material("m", {Chunk(0x2116).Str(std::string(32, 'v'))})})});
    add("a 19-character next name",
        {Materials({Material("m", {Chunk(0x2118).Str(std::string(19, 'n'))})})});
    add("a 64-character render-style name",
        {Materials({Material("m", {Chunk(0x5000).Str(std::string(64, 'r'))})})});
    add("a render-style block of the wrong size",
        {Materials({Material("m", {Chunk(0x5100).U32(1)})})});
    // The chunk ends after "x" with no terminator, so reading the name must stop at the chunk's
    // end.
    add("a material name without its end", {Materials({Chunk(0x2101).U8('x').Bytes()})});
    add("a cut colour", {Materials({Material("m", {Chunk(0x2109).F32(1)})})});
    add("a segment count past the chunk", {SegmentWith({}, 100000)});
    add("a second segment list", {Segments(1), Segments(1)});
    // Two vertices need 36 bytes at 18 each, and half of that is there.
    add("a vertex count past the chunk", {SegmentWith({Chunk(0x1030).U32(2).Zeros(18)})});
    {
        Chunk faces(0x1040);
        faces.U32(1);
        Face(faces, 0, 0, 0, 1, 3);
        add("a face corner at the vertex count", {SegmentWith({Triangle(), faces})});
    }
    {
        Chunk faces(0x1040);
        faces.U32(2);
        Face(faces, 0, 0, 0, 1, 2);
        add("a face count past the chunk", {SegmentWith({Triangle(), faces})});
    }
    {
        Chunk faces(0x1040);
        faces.U32(1);
        Face(faces, 0, 0, 0, 1, 2);
        Chunk sets(0x4000);
        // All 16 x 6 floats are present for the one face, three corners with two values each, so
        // the number of sets is what is refused. Fifteen load in the last test.
        sets.U32(16);
        for (int i = 0; i < 16 * 6; ++i)
            sets.F32(0);
        add("16 texture-coordinate sets", {SegmentWith({Triangle(), faces, sets})});
        Chunk cut(0x4000);
        // Two sets for one face need 48 bytes, and 24 follow.
        cut.U32(2).Zeros(24);
        add("texture-coordinate sets past the chunk", {SegmentWith({Triangle(), faces, cut})});
    }
    // With one segment the valid links are 0 and -1, where -1 means none. This case and the next
    // step just outside on either side.
    add("a link to a missing segment", {SegmentWith({Chunk(0x1F50).I32(1).I32(-1).I32(-1)})});
    add("a link below -1", {SegmentWith({Chunk(0x1F50).I32(-1).I32(-2).I32(-1)})});
    // A rotation key takes 122 bytes, so the second is missing entirely. The position key below
    // lacks one byte of its 102.
    add("rotation keys past the chunk", {SegmentWith({Chunk(0x1F20).U32(2).Zeros(122)})});
    add("position keys past the chunk", {SegmentWith({Chunk(0x1F30).U32(1).Zeros(101)})});
    add("an index at the vertex count", {SegmentWith({Buffer(3, 3, {0, 1, 3})})});
    add("an index count that is no triangle list", {SegmentWith({Buffer(3, 2, {0, 1})})});
    {
        Chunk lying = Buffer(3, 3, {0, 1, 2});
        lying.Body.resize(lying.Body.size() - 10); // vertex count x stride past the chunk
        add("vertex data past the chunk", {SegmentWith({lying})});
    }
    // XYZ positions take 12 bytes; 8 and 16 are tried so that a mismatch is refused in both
    // directions.
    add("a stride below the vertex format", {SegmentWith({Buffer(1, 0, {}, 8)})});
    add("a stride above the vertex format", {SegmentWith({Buffer(1, 0, {}, 16)})});
    add("a buffer vertex naming no segment vertex",
        {SegmentWith({Triangle(), Buffer(3, 3, {0, 1, 2}, 12, 3)})});
    {
        Chunk palette = Buffer(3, 3, {0, 1, 2});
        // Takes off the zero count so that a palette claiming 1000 bones can stand in its place.
        palette.Body.resize(palette.Body.size() - 4); // the empty palette
        palette.U32(1000).U32(0);
        add("a bone palette past the chunk", {SegmentWith({palette})});
    }
    add("more material buffers than the chunk holds",
        {SegmentWith({Chunk(0x1052).U32(0).U32(100000)})});
    add("an obsolete pair table past the chunk", {SegmentWith({Chunk(0x1050).U32(1000).U32(0)})});
    {
        Chunk code(0x3200);
        code.U16(1).Str("ps").U32(0).U32(1000).Raw({'x', 0});
        add("shader code past the chunk", {code});
        Chunk constants(0x3203);
        constants.U16(1).Str("ps").U32(0).U32(0).U32(2).Raw({'x', 0}).U32(5).Zeros(56);
        add("shader constants past the chunk", {constants});
    }
    {
        Chunk shortLength(0x0100);
        shortLength.Str("x").Length(3);
        add("a chunk shorter than its header", {shortLength});
        Chunk huge(0x2100);
        // As a signed number this is -16, which would move a walk backwards if it were added to
        // the position.
        huge.Raw(Material("m")).Length(0xFFFFFFF0u);
        add("a negative chunk length", {huge});
    }
    return cases;
}

TEST_F(ZKOReaderTest, HostileFilesAreRefusedLeavingNothingBehind) {
    for (const Hostile& c : HostileFiles()) {
        SCOPED_TRACE(c.Name);
        // The counts are taken anew for each case, because all of them run in one engine and a
        // refused load must return it to where it stood.
        const int objects = Count(ZK_RESOURCE_OBJECT);
        const int materials = Count(ZK_RESOURCE_MATERIAL);
        const int shaders = Count(ZK_RESOURCE_VERTEXSHADER);
        const int textures = Count(ZK_RESOURCE_TEXTURE);
        EXPECT_EQ(Load(c.File), nullptr);
        EXPECT_EQ(Count(ZK_RESOURCE_OBJECT), objects);
        EXPECT_EQ(Count(ZK_RESOURCE_MATERIAL), materials);
        EXPECT_EQ(Count(ZK_RESOURCE_VERTEXSHADER), shaders);
        EXPECT_EQ(Count(ZK_RESOURCE_TEXTURE), textures);
    }
}

TEST_F(ZKOReaderTest, TheHostileTableBuildsOnFilesThatLoad) {
    // The same surroundings with sound contents load: the refusals above come
    // from the one fault of each case.
    Chunk faces(0x1040);
    faces.U32(1);
    Face(faces, 0, 0, 0, 1, 2);
    Chunk sets(0x4000);
    // The highest number of sets this file tests as loading; the other values here sit at the edge
    // too, such as vertex map entry 2 of three vertices.
    sets.U32(15);
    for (int i = 0; i < 15 * 6; ++i)
        sets.F32(0);
    Chunk shaders(0x3102);
    shaders.U16(1);
    VertexShader3(shaders, "vs", 1);
    ZKObject* object =
        Load(File({Version(6.1f), shaders,
                   Materials({Material("first", {Chunk(0x2116).Str("vs"), Chunk(0x2119).Str(""),
                                                 Chunk(0x2118).Str(std::string(18, 'n')),
                                                 Chunk(0x5000).Str(std::string(63, 'r'))})}),
                   SegmentWith({Triangle(), faces, sets, Buffer(3, 3, {0, 1, 2}, 12, 2, 1),
                                Chunk(0x1F50).I32(-1).I32(-1).I32(0)})}));
    ASSERT_NE(object, nullptr);
    const ZKSegment* s = object->Segments[0];
    EXPECT_EQ(s->NumTexCoordSets, 15);
    // The third link is the parent, and 0 names the segment itself, which the reader accepts.
    EXPECT_EQ(s->Parent, s);
    ASSERT_NE(object->SegmentBuffers, nullptr);
    const ZKVertexBuffer* b = object->SegmentBuffers[0].MaterialBuffers[0].Buffers;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->VertexMap[0], 2);
    ASSERT_NE(b->MatrixPalette, nullptr);
    EXPECT_EQ(b->MatrixPalette->Bones[0], 1);
    EXPECT_NE(s->Flags & ZK_SEGMENT_HARDWARE, 0u);
}

} // namespace

} // namespace ZKOReaderTestFile
