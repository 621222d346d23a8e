// SaveZKO on the recording device: the chunk tree it writes (every length
// checked by a walk), what each option writes, the material and texture lists,
// the camera chunk, failed writes, and a round trip through LoadZKO of an
// object with two segments, keys, links, buffers with a palette and shaders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cfloat>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Files/ZK_ByteOrder.h"
#include "Engine/Core/Meshes/MeshFixture.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_PixelShader.h"
#include "Rendering/Shaders/ZK_VertexShader.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"

namespace {

using namespace Zelkor;
using Bytes = std::vector<std::uint8_t>;

// Start is the offset of the chunk's header and Length includes those 6 bytes, so the contents
// begin at Start + 6. Parent is the id of the container, 0x0303 at the top.
struct Found {
    std::uint16_t Id;
    std::uint32_t Start, Length;
    std::uint16_t Parent;
};

// Walks the containers (outer, material list, segments) and checks that the
// children of each fill it exactly; every chunk seen, in order.
void Walk(const Bytes& b, std::uint32_t start, std::uint32_t end, std::uint16_t parent,
          std::vector<Found>* out) {
    std::uint32_t at = start;
    while (at < end) {
        // The header must fit before it is read. A failed ASSERT returns from this level of the
        // recursion alone, and it needs a void function, which is why the result goes out through
        // a pointer.
        ASSERT_LE(at + 6, end);
        const std::uint16_t id = ByteOrder::Get16(b.data() + at);
        const std::uint32_t length = ByteOrder::Get32(b.data() + at + 2);
        // A length below 6 could not cover the header, and 0 would keep the loop at the same byte
        // for ever.
        ASSERT_GE(length, 6u);
        ASSERT_LE(at + length, end) << "chunk " << std::hex << id;
        out->push_back({id, at, length, parent});
        // A material list holds chunks straight after its 6-byte header. A segment list has a
        // 32-bit count first, so its chunks start at 10. Other chunks are stepped over whole.
        if (id == 0x2100)
            Walk(b, at + 6, at + length, id, out);
        else if (id == 0x1000)
            Walk(b, at + 10, at + length, id, out);
        at += length;
    }
    EXPECT_EQ(at, end);
}

std::vector<Found> Chunks(const Bytes& b) {
    std::vector<Found> found;
    // These are EXPECTs because the function returns a value and ASSERT can't be used in it. The
    // outer length must equal the file's size, so nothing may trail behind the model.
    EXPECT_GE(b.size(), 6u);
    EXPECT_EQ(ByteOrder::Get16(b.data()), 0x0303);
    EXPECT_EQ(ByteOrder::Get32(b.data() + 2), b.size());
    Walk(b, 6, std::uint32_t(b.size()), 0x0303, &found);
    return found;
}

int CountOf(const std::vector<Found>& chunks, std::uint16_t id) {
    int n = 0;
    for (const Found& f : chunks)
        n += f.Id == id;
    return n;
}

// Reads up to the zero byte, so the offset must be that of a terminated string.
std::string StringAt(const Bytes& b, std::size_t offset) {
    return reinterpret_cast<const char*>(b.data() + offset);
}

// The shaders below keep these copies as their own code and text, so they come from the engine's
// allocator and not from a literal.
char* Text(const char* text) {
    auto* copy = static_cast<char*>(ZK.malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

class ZKOWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window = RecordingEngine::Start(64, 64);
        ASSERT_NE(Window, nullptr);
        Wood = Texture("wood.png");
        Stone = Texture("stone.png");
        // Neither m1 nor any other material uses this one, so a list of the used textures has two
        // entries and a full list three.
        Texture("unused.png");
        M1 = NewMaterial("m1");
        M2 = NewMaterial("m2");
        M3 = NewMaterial("m3");
        NewMaterial("m4"); // used by nothing
        M1->SetTexture(0, Wood);
        M1->SetTexture(12, Stone);
        // No face uses m3. It gets into a list of used materials through this name alone.
        std::strcpy(M1->NextName, "m3");
        std::strcpy(M1->VertexShaderName, "vs1");
        std::strcpy(M1->PixelShaderName, "ps1");
        // From here on m1 gets distinctive values, so that a field lost or swapped on the way
        // through the file shows in the round trip.
        M1->RenderMethod = 32;
        M1->Power = 12;
        M1->SetColor(10, 20, 30);
        M1->RenderStyle.SetName("style");
        M1->RenderStyle.AlphaRef = 77;
        M1->EnvironmentMap[3] = 1;
        M1->EnvironmentAxis[3] = 2;
        M2->TwoSided = 1;

        auto* vs = static_cast<ZKVertexShader*>(ZK.CreateResource("vs1", ZK_RESOURCE_VERTEXSHADER));
        vs->Code = Text("vs_1_1 code");
        // The lengths count the terminator: 11 characters and one for the code, 3 and one for
        // "XYZ".
        vs->CodeLength = 12;
        vs->FVFText = Text("XYZ");
        vs->FVFTextLength = 4;
        vs->Profile = 1;
        for (int i = 0; i < 2; ++i) {
            ZK_VERTEX_SHADER_CONSTANT* c = vs->AddConstant();
            // Registers 4 and 5 tell the two constants apart after loading.
            c->Register = 4 + i;
            c->Kind = 9;
            c->Value[2] = 0.5f;
            std::strcpy(c->Name, "g_world");
        }
        auto* ps = static_cast<ZKPixelShader*>(ZK.CreateResource("ps1", ZK_RESOURCE_PIXELSHADER));
        ps->Code = Text("ps code");
        ps->CodeLength = 8;
        ps->Profile = 8; // above the device's: never assembled here
        ps->Language = 0;
        ps->AddConstant()->Value[0] = 3.0f;

        Object = static_cast<ZKObject*>(ZK.CreateResource("rt", ZK_RESOURCE_OBJECT));
        ZKSegment* a = Object->AddSegment("body");
        ZKSegment* b = Object->AddSegment("arm");
        // A square of four vertices in two triangles, one with m1 and one with m2, so the body
        // needs two materials; the arm is one triangle with m2.
        MeshTesting::FillSegment(a, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                 {{0, 1, 2}, {0, 2, 3}}, {M1, M2});
        a->Faces[0].Material2 = M2;
        a->Faces[1].Material2 = M2;
        MeshTesting::FillSegment(b, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}}, {M2});
        for (ZKSegment* s : {a, b})
            for (int k = 0; k < s->NumFaces; ++k)
                for (int c = 0; c < 3; ++c) {
                    s->Faces[k].u[c] = 0.25f * float(c);
                    s->Faces[k].v[c] = 0.5f;
                    s->Faces[k].Flags = 4;
                    s->Faces[k].Value = 0x1234;
                }
        a->Faces[1].NormalX[2] = 0.5f;
        Object->InitializeFaceNormals();
        Object->InitializeVertexNormals();
        // Only the body gets a set: 2 faces x 3 corners x 2 values = 12 floats. The arm stays
        // without, which covers the empty case. Eighths are exact in binary and can be compared
        // for equality.
        a->NumTexCoordSets = 1;
        a->TexCoords[0] = static_cast<float*>(ZK.malloc(sizeof(float) * 12));
        for (int i = 0; i < 12; ++i)
            a->TexCoords[0][i] = float(i) / 8;
        // The link is set from both ends by hand, since the file stores a segment's child and
        // parent separately.
        a->Child = b;
        b->Parent = a;
        a->Pivot = {1, 2, 3};
        a->Matrix._41 = 5;
        a->Flags = 0x200;
        ZKRotationKeyframe* r = a->Keyframes->RotationKeys->AddKey();
        r->Frame = 30;
        // The first argument is w, so this is the identity rotation; the round trip checks w = 1.
        r->Rotation = ZKQuaternion(1, 0, 0, 0);
        r->Rotation2 = ZKQuaternion(0.5f, 0.5f, 0.5f, 0.5f);
        ZKPositionKeyframe* p = b->Keyframes->PositionKeys->AddKey();
        p->Frame = 12;
        p->Position = {4, 5, 6};
        p->Tension = 0.5f;
        b->Keyframes->ScaleKeys->AddKey()->Scale = {2, 2, 2};
        Object->CalculateBoundingBox();
        // The conversion makes SegmentBuffers from the faces, so it comes after the geometry is
        // complete and before the palette is hung on the first buffer.
        Object->ConvertToTnL();
        ZKVertexBuffer* first = Object->SegmentBuffers[0].MaterialBuffers[0].Buffers;
        auto* palette = static_cast<ZK_MATRIXPALETTE*>(ZK.malloc(sizeof(ZK_MATRIXPALETTE)));
        // Two 32-bit bone numbers take 8 bytes. NumBones is set by hand and must match.
        palette->Bones = static_cast<std::int32_t*>(ZK.malloc(8));
        palette->Bones[0] = 3;
        palette->Bones[1] = 9;
        palette->NumBones = 2;
        palette->FirstRegister = 12;
        // Just this one buffer has a palette, so the round trip meets buffers with and without.
        first->MatrixPalette = palette;
    }
    void TearDown() override { RecordingEngine::Stop(Window); }

    static ZKTexture* Texture(const char* name) {
        auto* pixels = static_cast<unsigned char*>(ZK.malloc(16));
        std::memset(pixels, 0x40, 16);
        ZKTexture* texture = ZK.AddTexture32(name, pixels, 2, 2);
        // A format other than 0 and 1, so that it can be recognised in the file's 0x2013 chunk.
        texture->Format = 3;
        return texture;
    }
    static ZKMaterial* NewMaterial(const char* name) {
        auto* m = static_cast<ZKMaterial*>(ZK.CreateResource(name, ZK_RESOURCE_MATERIAL));
        m->RenderStyle = ZK.DefaultRenderStyle;
        return m;
    }
    // Each call overwrites out.zko and returns its bytes, so a test can save twice and compare
    // without clearing up between.
    Bytes Save(int options) {
        EXPECT_EQ(ZK.SaveZKO("out.zko", Object, options), 1);
        return TempFolder::Read("out.zko");
    }
    // Names of the materials of the file's material list, in order.
    static std::vector<std::string> MaterialNames(const Bytes& b) {
        std::vector<std::string> names;
        for (const Found& f : Chunks(b))
            if (f.Id == 0x2101)
                names.push_back(StringAt(b, f.Start + 6));
        return names;
    }

    HWND Window = nullptr;
    TempFolder Folder;
    ZKTexture *Wood = nullptr, *Stone = nullptr;
    ZKMaterial *M1 = nullptr, *M2 = nullptr, *M3 = nullptr;
    ZKObject* Object = nullptr;
};

TEST_F(ZKOWriterTest, EveryChunkLengthMatchesItsBytesInTheFixedOrder) {
    const Bytes b = Save(0);
    const std::vector<Found> chunks = Chunks(b);
    std::vector<std::uint16_t> top;
    for (const Found& f : chunks)
        if (f.Parent == 0x0303)
            top.push_back(f.Id);
    EXPECT_EQ(top,
              (std::vector<std::uint16_t>{0x0000, 0x2011, 0x2012, 0x2013, 0x2014, 0x2010, 0x2100,
                                          0x3102, 0x3203, 0x0100, 0x0101, 0x1000, 0x3010}));
    // The version chunk is its header and one float. It stands at byte 6, so the float is at byte
    // 12, and 0x40C33333 is 6.1.
    EXPECT_EQ(chunks[0].Length, 10u);
    EXPECT_EQ(ByteOrder::Get32(b.data() + 12), 0x40C33333u);
    std::vector<std::uint16_t> segment;
    for (const Found& f : chunks)
        if (f.Parent == 0x1000)
            segment.push_back(f.Id);
    const std::vector<std::uint16_t> one = {0x1010, 0x1020, 0x1030, 0x1040, 0x4000, 0x1052, 0x1F00,
                                            0x1F10, 0x1F20, 0x1F30, 0x1F40, 0x1F50, 0x1060, 0x1022};
    // Both segments write the full series of chunks, even where they have nothing to say: the arm
    // has no texture-coordinate set and the body no position keys.
    std::vector<std::uint16_t> both = one;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(segment, both);
    for (const Found& f : chunks) {
        // The 10 bytes are the header and the count. The body and the arm differ in size, so
        // either length may turn up here and in the checks below.
        if (f.Id == 0x1040) { // two or one 97-byte faces
            EXPECT_TRUE(f.Length == 10 + 2 * 97 || f.Length == 10 + 97);
        }
        if (f.Id == 0x1030) {
            EXPECT_TRUE(f.Length == 10 + 4 * 18 || f.Length == 10 + 3 * 18);
        }
        if (f.Id == 0x1022 || f.Id == 0x3010) {
            EXPECT_EQ(f.Length, 6u + 244);
        }
        // A list without keys is still written, as a count of 0 in 10 bytes. The body's one
        // rotation key adds 122.
        if (f.Id == 0x1F20) {
            EXPECT_TRUE(f.Length == 10 || f.Length == 10 + 122);
        }
        // Position and scale keys have the same size, 102 bytes.
        if (f.Id == 0x1F30 || f.Id == 0x1F40) {
            EXPECT_TRUE(f.Length == 10 || f.Length == 10 + 102);
        }
    }
}

TEST_F(ZKOWriterTest, AMaterialIs780BytesAndItsNames) {
    const Bytes b = Save(0);
    const std::vector<Found> chunks = Chunks(b);
    std::uint32_t start = 0;
    // A material runs from its 0x2101 chunk to its 0x2199 chunk, so the start is remembered until
    // the end comes.
    for (const Found& f : chunks) {
        if (f.Id == 0x2101)
            start = f.Start;
        if (f.Id == 0x2199 && StringAt(b, start + 6) == "m1") {
            // The end chunk is a bare header, so 6 takes the measure past it. The names add 21
            // bytes for m1, which makes 801.
            const std::uint32_t length = f.Start + 6 - start;
            // m1, vs1, ps1, m3, no effect, style: names with their terminators.
            EXPECT_EQ(length, 780u + 3 + 4 + 4 + 3 + 1 + 6);
        }
    }
    // A next material follows the material that names it; the conversion
    // keeps the faces' first use of each material, so m1 comes first on
    // every run.
    EXPECT_EQ(MaterialNames(b), (std::vector<std::string>{"m1", "m3", "m2"}));
}

TEST_F(ZKOWriterTest, OptionsChooseTheGeometryAndTheLists) {
    struct Case {
        int Options;
        bool Software, Buffers;
        std::size_t Materials;
    };
    // Option 2 drops vertices, faces and coordinate sets, and 4 drops the buffers. With both bits
    // set, 4 decides and the geometry stays. Any of the nonzero options also lists all materials
    // and textures, so the unused m4 and "unused.png" appear.
    for (const Case& c : {Case{0, true, true, 3}, Case{2, false, true, 4}, Case{4, true, false, 4},
                          Case{6, true, false, 4}}) {
        SCOPED_TRACE(c.Options);
        const Bytes b = Save(c.Options);
        const std::vector<Found> chunks = Chunks(b);
        // Two segments give two chunks of each kind, and none at all when the option leaves the
        // kind out.
        EXPECT_EQ(CountOf(chunks, 0x1030), c.Software ? 2 : 0);
        EXPECT_EQ(CountOf(chunks, 0x1040), c.Software ? 2 : 0);
        EXPECT_EQ(CountOf(chunks, 0x4000), c.Software ? 2 : 0);
        EXPECT_EQ(CountOf(chunks, 0x1052), c.Buffers ? 2 : 0);
        EXPECT_EQ(MaterialNames(b).size(), c.Materials);
        // The texture list: the used ones, or all three.
        for (const Found& f : chunks)
            if (f.Id == 0x2010) {
                EXPECT_EQ(ByteOrder::Get16(b.data() + f.Start + 6), c.Options ? 3 : 2);
            }
    }
}

TEST_F(ZKOWriterTest, ASlotTwelveTextureIsListedAndNumbered) {
    const Bytes b = Save(0);
    for (const Found& f : Chunks(b)) {
        if (f.Id == 0x2010) {
            // The names start behind the 16-bit count, at 8. "wood.png" takes 9 bytes with its
            // terminator, so the second name starts at 17.
            EXPECT_EQ(StringAt(b, f.Start + 8), "wood.png");
            EXPECT_EQ(StringAt(b, f.Start + 8 + 9), "stone.png");
        }
        if (f.Id == 0x2013) { // the textures' format codes
            EXPECT_EQ(b[f.Start + 8], 3);
        }
    }
    // The conversion sorted the faces by material, so m1 need not come first.
    std::vector<std::int32_t> slots;
    // A slot chunk doesn't name its material, so the last 0x2101 seen tells whose it is.
    std::string material;
    for (const Found& f : Chunks(b)) {
        if (f.Id == 0x2101)
            material = StringAt(b, f.Start + 6);
        // The chunk starts at slot 1, so slot 12 is the value at index 11, 44 bytes in. Number 1
        // is stone, the second name of the list.
        if (f.Id == 0x2120 && material == "m1")
            slots.push_back(std::int32_t(ByteOrder::Get32(b.data() + f.Start + 6 + 11 * 4)));
    }
    // Comparing the whole vector also fails when m1 has no slot chunk or has two.
    EXPECT_EQ(slots, std::vector<std::int32_t>{1});
}

TEST_F(ZKOWriterTest, TheCameraChunkNeedsASceneCamera) {
    // The first save runs before any camera exists and must leave the chunk out. The second
    // differs from it just by the resource "SceneCamera".
    EXPECT_EQ(CountOf(Chunks(Save(0)), 0x3000), 0);
    auto* camera = static_cast<ZKCamera*>(ZK.CreateResource("SceneCamera", ZK_RESOURCE_CAMERA));
    ASSERT_NE(camera, nullptr);
    const Bytes b = Save(0);
    const std::vector<Found> chunks = Chunks(b);
    ASSERT_EQ(CountOf(chunks, 0x3000), 1);
    for (const Found& f : chunks)
        if (f.Id == 0x3000) {
            // Two parts of 113 and 58 bytes follow the header, 177 in all.
            EXPECT_EQ(f.Length, 6u + 113 + 58);
        }
    // The test adds no key itself, yet the camera must have exactly one after the save.
    EXPECT_EQ(camera->Keyframes.GetNumKeys(), 1);
}

TEST_F(ZKOWriterTest, AFileThatCannotBeWrittenGivesZeroAndNoFile) {
    // The folder does not exist, so the file can't even be opened.
    EXPECT_EQ(ZK.SaveZKO("no/such/folder/out.zko", Object, 0), 0);
    // A device that takes no bytes: the failure is reported, the device stays.
    struct stat before {};
    // The device exists on Linux and takes an open but fails writes for lack of space, so this
    // reaches the failure after opening. Elsewhere the check is passed over.
    if (stat("/dev/full", &before) == 0) {
        EXPECT_EQ(ZK.SaveZKO("/dev/full", Object, 0), 0);
        struct stat after {};
        EXPECT_EQ(stat("/dev/full", &after), 0);
    }
}

TEST_F(ZKOWriterTest, ARoundTripGivesTheSameObject) {
    ASSERT_EQ(ZK.SaveZKO("out.zko", Object, 0), 1);
    // The reader makes the shaders anew, and keeps the buffers' index order.
    ZK.DeleteResource(ZK.FindResource("vs1", ZK_RESOURCE_VERTEXSHADER));
    ZK.DeleteResource(ZK.FindResource("ps1", ZK_RESOURCE_PIXELSHADER));
    ZK.Settings.UseMeshObjects = 0;
    ZKObject* back = ZK.LoadZKO("out.zko", 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Name, "rt");
    ASSERT_EQ(back->GetNumSegments(), 2);
    // The highest frame among the keys: the body's rotation key is at 30, the arm's position key
    // at 12.
    EXPECT_EQ(back->LastKeyframe, 30);
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const ZKSegment& x = *Object->Segments[std::size_t(s)];
        const ZKSegment& y = *back->Segments[std::size_t(s)];
        EXPECT_EQ(y.Name, x.Name);
        // The hardware flag is masked on both sides and then asked of the loaded segment by
        // itself, because the reader sets it when buffers come with the file.
        EXPECT_EQ(y.Flags & ~std::uint32_t(ZK_SEGMENT_HARDWARE),
                  x.Flags & ~std::uint32_t(ZK_SEGMENT_HARDWARE));
        EXPECT_NE(y.Flags & ZK_SEGMENT_HARDWARE, 0u);
        ASSERT_EQ(y.NumVertices, x.NumVertices);
        for (int i = 0; i < x.NumVertices; ++i) {
            EXPECT_EQ(y.Vertices[i].x, x.Vertices[i].x);
            EXPECT_EQ(y.Vertices[i].y, x.Vertices[i].y);
            EXPECT_EQ(y.Vertices[i].z, x.Vertices[i].z);
            // A stored vertex is 18 bytes, too few for six floats. The position comes back
            // exactly, the normal just closely.
            EXPECT_NEAR(y.Vertices[i].nz, x.Vertices[i].nz, 1.0f / 1024);
        }
        ASSERT_EQ(y.NumFaces, x.NumFaces);
        for (int k = 0; k < x.NumFaces; ++k) {
            const ZK_FACE& f = x.Faces[k];
            const ZK_FACE& g = y.Faces[k];
            // Both pointers must be there before their names are read; a loaded face without a
            // material would otherwise crash the test.
            ASSERT_TRUE(g.Material && g.Material2);
            EXPECT_EQ(g.Material->Name, f.Material->Name);
            EXPECT_EQ(g.Material2->Name, f.Material2->Name);
            EXPECT_NE(g.Material, f.Material); // made anew
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(g.Indices[c], f.Indices[c]);
                // The corner pointers must lead into the new segment's own vertices, not those of
                // the saved object.
                EXPECT_EQ(g.Vertices[c], &y.Vertices[f.Indices[c]]);
                // Coordinates are scaled on the way in, by 255 and the texture's scale, so the
                // last bits may differ. NormalX is compared exactly.
                EXPECT_FLOAT_EQ(g.u[c], f.u[c]);
                EXPECT_FLOAT_EQ(g.v[c], f.v[c]);
                EXPECT_EQ(g.NormalX[c], f.NormalX[c]);
                EXPECT_EQ(g.Colors[c], f.Colors[c]);
                EXPECT_NEAR(g.FaceNormal[c], f.FaceNormal[c], 1.0f / 1024);
            }
            EXPECT_EQ(g.Flags, f.Flags);
            EXPECT_EQ(g.Value, f.Value);
        }
        ASSERT_EQ(y.NumTexCoordSets, x.NumTexCoordSets);
        // 1 x 2 x 6 = 12 values for the body. For the arm the product is 0, so its missing set is
        // not touched.
        for (int i = 0; i < x.NumTexCoordSets * x.NumFaces * 6; ++i)
            EXPECT_EQ(y.TexCoords[0][i], x.TexCoords[0][i]);
        EXPECT_EQ(y.Pivot, x.Pivot);
        EXPECT_EQ(y.Matrix, x.Matrix);
        // The objects have different segments in memory, so links are compared by index, with -1
        // for none.
        EXPECT_EQ(y.Child ? y.Child->Index : -1, x.Child ? x.Child->Index : -1);
        EXPECT_EQ(y.Parent ? y.Parent->Index : -1, x.Parent ? x.Parent->Index : -1);
        EXPECT_EQ(y.Sibling, nullptr);
        EXPECT_EQ(y.Keyframes->RotationKeys->GetNumKeys(), x.Keyframes->RotationKeys->GetNumKeys());
        EXPECT_EQ(y.Keyframes->PositionKeys->GetNumKeys(), x.Keyframes->PositionKeys->GetNumKeys());
        EXPECT_EQ(y.Keyframes->ScaleKeys->GetNumKeys(), x.Keyframes->ScaleKeys->GetNumKeys());
    }
    EXPECT_EQ(back->Segments[0]->Child, back->Segments[1]);
    const ZKRotationKeyframe* r = back->Segments[0]->Keyframes->RotationKeys->GetKey(0);
    EXPECT_EQ(r->Frame, 30);
    EXPECT_EQ(r->Rotation.w, 1.0f);
    EXPECT_EQ(r->Rotation2.y, 0.5f);
    const ZKPositionKeyframe* p = back->Segments[1]->Keyframes->PositionKeys->GetKey(0);
    EXPECT_EQ(p->Position, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(p->Tension, 0.5f);
    EXPECT_EQ(back->Segments[1]->Keyframes->ScaleKeys->GetKey(0)->Scale, D3DXVECTOR3(2, 2, 2));

    // Materials, with the next material carried along and the textures shared.
    const ZKSegment* body = back->Segments[0];
    const ZKMaterial* m1 = body->Faces[0].Material;
    const ZKMaterial* m2 = body->Faces[1].Material;
    // The conversion may have reordered the body's two faces, so which material comes first is not
    // relied on.
    if (m1->Name != "m1")
        std::swap(m1, m2);
    ASSERT_EQ(m1->Name, "m1");
    EXPECT_EQ(m1->StageTextures[0], Wood);
    EXPECT_EQ(m1->StageTextures[12], Stone);
    EXPECT_STREQ(m1->NextName, "m3");
    EXPECT_EQ(m1->RenderMethod, 32);
    EXPECT_EQ(m1->Power, 12.0f);
    EXPECT_EQ(m1->Color.g, 20.0f);
    EXPECT_STREQ(m1->RenderStyle.Name, "style");
    EXPECT_EQ(m1->RenderStyle.AlphaRef, 77);
    EXPECT_EQ(m1->EnvironmentMap[3], 1);
    EXPECT_EQ(m1->EnvironmentAxis[3], 2);
    EXPECT_EQ(m2->TwoSided, 1);
    // The four materials made in SetUp are still there. The file held the three used ones, m1, m3
    // and m2, and each was made again.
    EXPECT_EQ(ZK.Materials.GetNumResources(), 4 + 3);

    // Shaders made from their records.
    ASSERT_NE(m1->VertexShader, nullptr);
    const ZKVertexShader& vs = *m1->VertexShader;
    EXPECT_STREQ(vs.Code, "vs_1_1 code");
    EXPECT_EQ(vs.CodeLength, 12);
    EXPECT_STREQ(vs.FVFText, "XYZ");
    EXPECT_EQ(vs.Profile, 1);
    ASSERT_EQ(vs.GetNumConstants(), 2);
    // The second constant was given register 4 + 1. Checking it and not the first shows that the
    // reader steps over a constant by the right size.
    EXPECT_EQ(vs.Constants[1]->Register, 5);
    EXPECT_EQ(vs.Constants[1]->Kind, 9);
    EXPECT_EQ(vs.Constants[1]->Value[2], 0.5f);
    EXPECT_STREQ(vs.Constants[1]->Name, "g_world");
    ASSERT_NE(m1->PixelShader, nullptr);
    EXPECT_STREQ(m1->PixelShader->Code, "ps code");
    EXPECT_EQ(m1->PixelShader->Profile, 8);
    ASSERT_EQ(m1->PixelShader->GetNumConstants(), 1);
    EXPECT_EQ(m1->PixelShader->Constants[0]->Value[0], 3.0f);

    // The buffers, byte for byte.
    for (int s = 0; s < 2; ++s) {
        const ZK_SEGMENTBUFFER& x = Object->SegmentBuffers[s];
        const ZK_SEGMENTBUFFER& y = back->SegmentBuffers[s];
        ASSERT_EQ(y.NumMaterialBuffers, x.NumMaterialBuffers);
        EXPECT_EQ(y.TotalFaces, x.TotalFaces);
        for (int m = 0; m < x.NumMaterialBuffers; ++m) {
            EXPECT_EQ(y.MaterialBuffers[m].Material->Name, x.MaterialBuffers[m].Material->Name);
            ZKVertexBuffer* a = x.MaterialBuffers[m].Buffers;
            ZKVertexBuffer* b = y.MaterialBuffers[m].Buffers;
            // The buffers of a material form a linked list, and both lists are walked in step.
            for (; a && b; a = a->Next, b = b->Next) {
                ASSERT_EQ(b->NumVertices, a->NumVertices);
                ASSERT_EQ(b->NumIndices, a->NumIndices);
                EXPECT_EQ(b->VertexFormat, a->VertexFormat);
                ASSERT_EQ(b->Stride, a->Stride);
                const std::size_t bytes = std::size_t(a->NumVertices) * std::size_t(a->Stride);
                // The bytes are copied out under the lock and the buffer unlocked before anything
                // is compared, so a failing check can't leave it locked.
                auto* pa = static_cast<std::uint8_t*>(ZK.LockVertexBuffer(a->GetVertexBuffer()));
                const Bytes va(pa, pa + bytes);
                ZK.UnlockVertexBuffer(a->GetVertexBuffer());
                auto* pb = static_cast<std::uint8_t*>(ZK.LockVertexBuffer(b->GetVertexBuffer()));
                const Bytes vb(pb, pb + bytes);
                ZK.UnlockVertexBuffer(b->GetVertexBuffer());
                EXPECT_EQ(vb, va);
                // The indices must match in order as well as in value, which is why the mesh
                // setting was turned off before loading.
                for (int i = 0; i < a->NumIndices; ++i)
                    EXPECT_EQ(b->Indices[i], a->Indices[i]);
                for (int i = 0; i < a->NumVertices; ++i)
                    EXPECT_EQ(b->VertexMap[i], a->VertexMap[i]);
                // Both sides must agree on having a palette before either is read. The numbers
                // below are those put on the first buffer in SetUp.
                ASSERT_EQ(b->MatrixPalette != nullptr, a->MatrixPalette != nullptr);
                if (a->MatrixPalette) {
                    EXPECT_EQ(b->MatrixPalette->NumBones, 2);
                    EXPECT_EQ(b->MatrixPalette->FirstRegister, 12);
                    EXPECT_EQ(b->MatrixPalette->Bones[1], 9);
                }
            }
            // The loop stops at the shorter list, so both pointers being null is what proves the
            // lists equally long.
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(b, nullptr);
        }
    }
}

} // namespace
