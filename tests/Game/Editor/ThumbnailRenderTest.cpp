// Model pictures of the Objects page: the camera a bounding sphere gives, a
// generated box drawn on the OpenGL back end against its golden picture, and
// the editor's choice between drawing, showing and clearing as the model
// file, the cache record and the picture file change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Editor/BL_Editor.h"
#include "Editor/BL_EditorThumbnails.h"
#include "Platform/D3DX/Mesh/XFileWriter.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "Support/TempFolder.h"

namespace ThumbnailRenderTestFile {

namespace fs = std::filesystem;
using Zelkor::ZK;

namespace {

TEST(ThumbnailCamera, FramesTheSphereFromFrontLeftAbove) {
    const D3DXVECTOR3 centre(1.0f, 2.0f, 3.0f);
    const float radius = 10.0f;
    D3DXMATRIX view, projection;
    BLThumbnails::PictureCamera(centre, radius, &view, &projection);

    D3DXMATRIX inverse;
    ASSERT_NE(D3DXMatrixInverse(&inverse, nullptr, &view), nullptr);
    EXPECT_NEAR(inverse._41, -19.0f, 1e-3f);
    EXPECT_NEAR(inverse._42, 9.0f, 1e-3f);
    EXPECT_NEAR(inverse._43, 13.0f, 1e-3f);

    const D3DXMATRIX both = view * projection;
    D3DXVECTOR3 clip;
    D3DXVec3TransformCoord(&clip, &centre, &both);
    EXPECT_NEAR(clip.x, 0.0f, 1e-4f);
    EXPECT_NEAR(clip.y, 0.0f, 1e-4f);
    // The centre lies sqrt(4 + 0.49 + 1) radii ahead, between near 1 and far 10000.
    const float depth = std::sqrt(5.49f) * radius;
    EXPECT_NEAR(clip.z, (depth - 1.0f) / 9999.0f, 1e-4f);

    // 1.2 radii to the right of the centre, across the view, is the right edge.
    const D3DXVECTOR3 right(view._11, view._21, view._31);
    const D3DXVECTOR3 up(view._12, view._22, view._32);
    EXPECT_NEAR(up.y > 0 ? 1.0f : 0.0f, 1.0f, 0.0f) << "the picture is upright";
    D3DXVECTOR3 edge = centre + right * (1.2f * radius);
    D3DXVec3TransformCoord(&clip, &edge, &both);
    EXPECT_NEAR(clip.x, 1.0f, 1e-4f);
    edge = centre + up * (1.2f * radius);
    D3DXVec3TransformCoord(&clip, &edge, &both);
    EXPECT_NEAR(clip.y, 1.0f, 1e-4f);
}

// A flat colour per side from its normal: x sides red, y sides green, z blue.
constexpr char kThumbEffect[] = R"(
float4x4 WorldViewProj : WorldViewProjection;
float2 Shine = {0.0, 0.0};
int Mode = 0;
texture Tex0 : TEXUNIT0;
struct VS_OUT { float4 Pos : POSITION; float3 Normal : TEXCOORD0; };
VS_OUT VS(float4 pos : POSITION, float3 normal : NORMAL) {
    VS_OUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Normal = normal;
    return o;
}
float4 PS(float3 normal : TEXCOORD0) : COLOR {
    return float4(abs(normal) * 0.75 + 0.1, 1.0);
}
technique RenderSimple {
    pass P0 {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
        CullMode = None;
    }
}
)";

// Points every effect instance at the picture effect and every texture at a
// small BMP.
void Retarget(XWriter::Node& n) {
    if (n.type == "EffectInstance" && !n.items.empty() && n.items[0].kind == XWriter::Item::String)
        n.items[0].text = "fx\\thumb.fx";
    for (XWriter::Item& item : n.items) {
        if (item.kind == XWriter::Item::String) {
            const std::size_t dot = item.text.rfind(".png");
            if (dot != std::string::npos)
                item.text.replace(dot, 4, ".bmp");
        }
        if (item.kind == XWriter::Item::Child)
            Retarget(item.child[0]);
    }
}

// A box of side 100 standing on y 200: big enough that the picture's depth
// range (1 to 10000) keeps its sides apart.
std::string BoxModel() {
    XWriter::Node shared = XWriter::EffectMaterial(0.25f, "textures\\roof.png");
    shared.name = "Shared";
    XWriter::Node body = XWriter::Make("Frame", "Body");
    body.C(XWriter::Make("FrameTransformMatrix")
               .F({100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 100, 0, 0, 200, 0, 1}));
    body.C(XWriter::BoxMesh("BoxMesh"));
    std::vector<XWriter::Node> model = {XWriter::Make("Header").I({1, 0, 1}), shared, body};
    for (XWriter::Node& n : model)
        Retarget(n);
    return XWriter::Write(model, XWriter::Form::Text);
}

class ThumbnailRender : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        Window = RecordingEngine::StartOpenGL(256, 256);
        ASSERT_NE(Window, nullptr);
        Folder = std::make_unique<TempFolder>();
        g_GameSettings.RootDir = Folder->Path + "/";
        TempFolder::Write("Media/Textures/fx/thumb.fx", kThumbEffect);
        const std::vector<std::uint32_t> grey(4, 0x808080);
        fs::create_directories("Media/Textures/textures");
        GoldenImage::WriteBmp("Media/Textures/textures/wall.bmp", grey, 2, 2);
        GoldenImage::WriteBmp("Media/Textures/textures/roof.bmp", grey, 2, 2);
        TempFolder::Write("Media/ZKO/Rocks/box.x", BoxModel());
    }
    void TearDown() override {
        if (Window)
            RecordingEngine::Stop(Window);
        Folder.reset();
    }
    std::string Picture() const { return Folder->Path + "/Media/ZKO/Thumbs/Rocks_box.dds"; }

    HWND Window = nullptr;
    std::unique_ptr<TempFolder> Folder;
};

TEST_F(ThumbnailRender, TheBoxPictureMatchesItsGolden) {
    ASSERT_TRUE(BLThumbnails::RenderPicture(Folder->Path + "/Media/ZKO/Rocks/box.x", Picture()));
    std::vector<std::uint32_t> argb;
    ASSERT_TRUE(BLThumbnails::LoadPicture(Picture(), &argb));
    constexpr int Size = BLThumbnails::PictureSize;
    ASSERT_EQ(argb.size(), std::size_t(Size) * Size);
    // The corners are the background, 0xC8C8C8 through 5-6-5 bits, opaque.
    for (std::uint32_t corner : {argb.front(), argb[Size - 1], argb.back()}) {
        EXPECT_EQ(corner >> 24, 0xFFu);
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int((corner >> shift) & 255), 0xC8, 8) << std::hex << corner;
    }
    for (std::uint32_t& p : argb)
        p &= 0xFFFFFF;

    GoldenImage::ExpectMatches(argb, Size, Size,
                               std::string(ORVANE_TEST_DATA) + "/Game/Editor/ThumbnailBox.bmp",
                               "ThumbnailBox");
}

TEST_F(ThumbnailRender, DrawsOnlyForANewOrReplacedModelOrAMissingPicture) {
    BLEditor editor;
    editor.SetCurrentModelName("Rocks/box.x");
    editor.RenderThumbnail();
    ASSERT_TRUE(fs::exists(Picture()));
    EXPECT_EQ(editor.m_bThumbnailsChanged, 1);
    ASSERT_EQ(editor.m_ThumbCache.size(), 1u);
    std::uint32_t low = 0, high = 0;
    ASSERT_TRUE(
        BLThumbnails::FileCreationTime(Folder->Path + "/Media/ZKO/Rocks/box.x", &low, &high));
    EXPECT_EQ(editor.m_ThumbCache[0].dwCreationTimeLow, low);
    EXPECT_EQ(editor.m_ThumbCache[0].dwCreationTimeHigh, high);

    // Equal time: shown, not drawn (a broken picture stays broken).
    TempFolder::Write(Picture(), std::string("not a picture"));
    editor.m_bThumbnailsChanged = 0;
    editor.RenderThumbnail();
    EXPECT_EQ(TempFolder::Read(Picture()).size(), 13u);
    EXPECT_EQ(editor.m_bThumbnailsChanged, 0);
    EXPECT_EQ(editor.m_ThumbCache.size(), 1u);

    // A newer model file: drawn again and the cache marked.
    editor.m_ThumbCache[0].dwCreationTimeLow ^= 1;
    editor.RenderThumbnail();
    std::vector<std::uint32_t> argb;
    EXPECT_TRUE(BLThumbnails::LoadPicture(Picture(), &argb));
    EXPECT_EQ(editor.m_bThumbnailsChanged, 1);
    EXPECT_EQ(editor.m_ThumbCache[0].dwCreationTimeLow, low);
    EXPECT_EQ(editor.m_ThumbCache.size(), 1u);

    // A picture deleted behind the cache's back is drawn again.
    fs::remove(Picture());
    editor.m_bThumbnailsChanged = 0;
    editor.RenderThumbnail();
    EXPECT_TRUE(fs::exists(Picture()));
    EXPECT_EQ(editor.m_bThumbnailsChanged, 1);
}

TEST_F(ThumbnailRender, NoPictureForEngineModelsMissingFilesOrBrokenModels) {
    const std::string root = Folder->Path + "/";
    TempFolder::Write(root + "Media/ZKO/Rocks/bad.x", std::string("xof 0302txt 0032\nnonsense {"));
    TempFolder::Write(root + "Media/ZKO/Rocks/rock.zko", std::string("zko"));
    BLEditor editor;
    for (const char* name : {"", "Rocks/rock.zko", "Rocks/missing.x", "Rocks/bad.x"}) {
        editor.SetCurrentModelName(name);
        editor.RenderThumbnail();
        EXPECT_TRUE(editor.m_ThumbCache.empty()) << name;
        EXPECT_EQ(editor.m_bThumbnailsChanged, 0) << name;
    }
    EXPECT_FALSE(fs::exists(Folder->Path + "/Media/ZKO/Thumbs/Rocks_bad.dds"));
    EXPECT_FALSE(fs::exists(Folder->Path + "/Media/ZKO/Thumbs/Rocks_rock.dds"));

    // Characters come from their own folder.
    TempFolder::Write(root + "Media/CHR/hero.x", BoxModel()); // drawing changed the folder
    editor.m_bModelsList = 0;
    editor.SetCurrentModelName("hero.x");
    editor.RenderThumbnail();
    EXPECT_TRUE(fs::exists(Folder->Path + "/Media/ZKO/Thumbs/hero.dds"));
    EXPECT_EQ(editor.m_ThumbCache.size(), 1u);
}

TEST(ThumbnailPicture, ReadingRefusesWhatIsNoPicture) {
    TempFolder folder;
    std::vector<std::uint32_t> argb;
    EXPECT_FALSE(BLThumbnails::LoadPicture(folder.Path + "/missing.dds", &argb));
    TempFolder::Write("short.dds", std::string("DDS "));
    EXPECT_FALSE(BLThumbnails::LoadPicture(folder.Path + "/short.dds", &argb));
    EXPECT_TRUE(argb.empty());
}

} // namespace

} // namespace ThumbnailRenderTestFile
