// The generated ground and sky: every effect the ground, water, decals and sky
// load compiles with the techniques and parameters the game asks for; the sky
// models load with their sizes; each level's terrain files have the sizes and
// formats the terrain takes, and its water lies over the valley of its height
// field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "D3DX/Effect/D3DX9Effect.h"
#include "D3DX/Mesh/D3DX9Anim.h"
#include "D3DX/Tex/D3DX9Tex.h"
#include "Game/Content/ContentTree.h"
#include "Platform/D3DX/Mesh/TestAllocator.h"
#include "Platform/Direct3D/D3D9Fixture.h"

namespace ContentEnvironmentTestFile {

namespace {

struct EffectCase {
    const char* File;
    std::vector<const char*> Techniques;
    std::vector<const char*> Parameters;
};

const EffectCase EffectCases[] = {
    {"Water.fx",
     {"RenderNormal", "RenderWaves", "RenderDepth"},
     {"g_vPosition", "g_vSize", "g_vColor", "g_vPlaneParams"}},
    {"Terrain.fx",
     {"RenderNormal", "RenderReflection", "RenderRefraction", "RenderDepth"},
     {"g_fTerrainSize", "g_fSpecularPow", "g_vUVWrap", "g_vUVWrapNorm", "g_texTerrainFoWMap",
      "g_texCloudsMap", "g_vCloudsTexOffset"}},
    {"Decal.fx",
     {"RenderDecal", "RenderSelection"},
     {"g_bNormalMapping", "g_bParallaxMapping", "g_fParallaxHeightScale", "g_iDestBlend",
      "g_bLighting", "g_fDecalRotation"}},
    {"DecalLighting.fx",
     {"RenderDecal"},
     {"g_vUVWrapNorm", "g_vLightPos", "g_fDecalRotation", "g_bLighting", "g_iDestBlend"}},
    {"SkyDome.fx",
     {"RenderSky", "RenderFog"},
     {"g_vFogRange", "g_fGlobalDotLighting", "g_fSkyRotationSpeed"}},
    {"Horizon.fx", {"RenderHorizon"}, {"g_bLighting", "g_fAlphaFade"}},
};

class ContentEffectTest : public D3D9Testing::DeviceTest,
                          public ::testing::WithParamInterface<EffectCase> {};

TEST_P(ContentEffectTest, CompilesWithItsTechniquesAndParameters) {
    const EffectCase& c = GetParam();
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const std::string path = ContentTree::Media(std::string("ShaderFX/") + c.File);
    ASSERT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect,
                                        &errors),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // The first technique is the one a material draws with.
    D3DXHANDLE first = nullptr;
    ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &first), D3D_OK);
    EXPECT_EQ(first, effect->GetTechniqueByName(c.Techniques.front()));
    for (const char* name : c.Techniques) {
        D3DXHANDLE technique = effect->GetTechniqueByName(name);
        ASSERT_NE(technique, nullptr) << name;
        EXPECT_EQ(effect->ValidateTechnique(technique), D3D_OK) << name;
    }
    for (const char* name : c.Parameters)
        EXPECT_NE(effect->GetParameterByName(nullptr, name), nullptr) << name;
    // The OpenGL device gives a pixel shader eight samplers: a ninth reads nothing.
    D3DXEFFECT_DESC desc{};
    ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
    int samplers = 0;
    for (UINT i = 0; i < desc.Parameters; ++i) {
        D3DXPARAMETER_DESC parameter{};
        effect->GetParameterDesc(effect->GetParameter(nullptr, i), &parameter);
        samplers += parameter.Type >= D3DXPT_SAMPLER && parameter.Type <= D3DXPT_SAMPLERCUBE;
    }
    EXPECT_GT(samplers, 0);
    EXPECT_LE(samplers, 8);
    effect->Release();
    if (errors)
        errors->Release();
}

INSTANTIATE_TEST_SUITE_P(Effects, ContentEffectTest, ::testing::ValuesIn(EffectCases),
                         [](const auto& info) {
                             std::string name = info.param.File;
                             name.erase(name.find('.'));
                             return name;
                         });

std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class ContentSkyModelTest : public D3D9Testing::DeviceTest {};

TEST_F(ContentSkyModelTest, DomeAndHorizonLoadWithTheirSizes) {
    struct Case {
        const char* File;
        float MinY, MaxY, Radius;
    };
    for (const Case& c : {Case{"ZKO/Sky_Dom/Sky_Dom_01.X", 0, 100, 100},
                          Case{"ZKO/Sky_Dom/Horizont.X", 0, 12, 100}}) {
        SCOPED_TRACE(c.File);
        XTest::Allocator alloc;
        D3DXFRAME* frames = nullptr;
        ID3DXAnimationController* controller = nullptr;
        ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(ContentTree::Media(c.File).c_str(), D3DXMESH_MANAGED,
                                              device, &alloc, nullptr, &frames, &controller),
                  D3D_OK);
        ASSERT_NE(frames, nullptr);
        ASSERT_NE(frames->pMeshContainer, nullptr);
        ID3DXMesh* mesh = frames->pMeshContainer->MeshData.pMesh;
        ASSERT_NE(mesh, nullptr);
        void* bytes = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(0, &bytes), D3D_OK);
        const DWORD stride = mesh->GetNumBytesPerVertex();
        float low = 1e9f, high = -1e9f, reach = 0.0f;
        for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
            const auto* p = reinterpret_cast<const float*>(static_cast<const char*>(bytes) +
                                                           std::size_t(i) * stride);
            low = std::min(low, p[1]), high = std::max(high, p[1]);
            reach = std::max(reach, std::hypot(p[0], p[2]));
        }
        mesh->UnlockVertexBuffer();
        EXPECT_NEAR(low, c.MinY, 1e-3f);
        EXPECT_NEAR(high, c.MaxY, 1e-3f);
        EXPECT_NEAR(reach, c.Radius, 1e-3f);
        // Every material draws with an effect.
        EXPECT_NE(Bytes(ContentTree::Media(c.File)).find("EffectInstance"), std::string::npos);
        D3DXFrameDestroy(frames, &alloc);
        if (controller)
            controller->Release();
    }
}

// The height byte of cell (row, column) of an uncompressed 32-bit TGA.
int HeightByte(const std::string& tga, int row, int column) {
    const int width = std::uint8_t(tga[12]) | std::uint8_t(tga[13]) << 8;
    return std::uint8_t(
        tga[18 + (std::size_t(row) * std::size_t(width) + std::size_t(column)) * 4]);
}

class ContentLevelTerrainTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ContentLevelTerrainTest, TerrainFilesAndWaterOverTheValley) {
    const std::string folder = std::string("Levels/") + GetParam() + "/";
    const std::string tga = Bytes(ContentTree::Media(folder + "height.tga"));
    ASSERT_EQ(tga.size(), 18u + 256u * 256u * 4u);
    EXPECT_EQ(tga[2], 2);   // uncompressed
    EXPECT_EQ(tga[16], 32); // bits per texel

    D3DXIMAGE_INFO info{};
    ASSERT_EQ(
        D3DXGetImageInfoFromFileA(ContentTree::Media(folder + "LayerMask.dds").c_str(), &info),
        D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8); // the terrain refuses any other
    EXPECT_EQ(info.Width, info.Height);
    ASSERT_EQ(
        D3DXGetImageInfoFromFileA(ContentTree::Media(folder + "ShadowMapMask.dds").c_str(), &info),
        D3D_OK);

    // The level's water: above the valley floor, below the ground at the
    // rectangle's edges, so the lake fills the valley and nothing else.
    const auto doc = ContentTree::Load(ContentTree::Media(folder + "Scene.xml"));
    ASSERT_NE(doc, nullptr);
    TXMLNode* scene = doc->GetRoot("Scene");
    ASSERT_NE(scene, nullptr);
    TXMLNode* terrain = scene->FindChild("Terrain");
    ASSERT_NE(terrain, nullptr);
    const int worldScale = terrain->GetChildInt("WorldScale", 0);
    const int heightScale = terrain->GetChildInt("HeightScale", 0);
    ASSERT_GT(worldScale, 0);
    const auto planes = ContentTree::Children(scene->FindChild("Water"), "WaterPlane");
    ASSERT_EQ(planes.size(), 1u);
    const D3DXVECTOR3 low = planes[0]->GetChildVector3("MinCoord", 0, 0, 0);
    const D3DXVECTOR3 high = planes[0]->GetChildVector3("MaxCoord", 0, 0, 0);
    auto ground = [&](float x, float z) {
        return float(heightScale * HeightByte(tga, int(z) / worldScale, int(x) / worldScale));
    };
    const float cx = (low.x + high.x) / 2, cz = (low.z + high.z) / 2;
    EXPECT_LT(ground(cx, cz), low.y);
    for (const D3DXVECTOR2& corner :
         {D3DXVECTOR2(low.x, low.z), D3DXVECTOR2(high.x, low.z), D3DXVECTOR2(low.x, high.z),
          D3DXVECTOR2(high.x, high.z), D3DXVECTOR2(cx, low.z), D3DXVECTOR2(low.x, cz)})
        EXPECT_GT(ground(corner.x, corner.y), low.y) << corner.x << ", " << corner.y;

    // The sky names its dome picture, which is in the tree.
    TXMLNode* sky = scene->FindChild("Sky");
    ASSERT_NE(sky, nullptr);
    const std::string picture = sky->GetAttribute("TextureName", "");
    ASSERT_FALSE(picture.empty());
    EXPECT_FALSE(Bytes(ContentTree::Media("Textures/" + picture)).empty());
}

INSTANTIATE_TEST_SUITE_P(Levels, ContentLevelTerrainTest, ::testing::Values("mainmenu", "level60"));

TEST(ContentEnvironmentCubeTest, TheTerrainsEnvironmentMapIsACube) {
    // The terrain makes its environment map only from a cube file.
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXGetImageInfoFromFileA(
                  ContentTree::Media("Textures/Terrain/Environment.dds").c_str(), &info),
              D3D_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(info.Width, 16u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
}

// Every level keeps its sun up for a mission's whole length (70 minutes at
// most): the sky turns the sun by its speed every frame, and a sun that sets
// leaves the ground near black while the player still plays.
TEST(ContentLevelSunTest, TheSunStaysUpForSeventyMinutes) {
    int levels = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ContentTree::Media("Levels"))) {
        const std::string file = entry.path().string() + "/Scene.xml";
        if (!std::filesystem::exists(file))
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++levels;
        const auto doc = ContentTree::Load(file);
        ASSERT_NE(doc, nullptr);
        TXMLNode* sky = doc->GetRoot("Scene") ? doc->GetRoot("Scene")->FindChild("Sky") : nullptr;
        ASSERT_NE(sky, nullptr);
        const D3DXVECTOR3 start = sky->GetChildVector3("SunRotation", 0.0f, 0.0f, 0.0f);
        const float speed = sky->GetChildFloat("SunSpeed", 0.0f);
        for (int second = 0; second <= 70 * 60; second += 10) {
            // As the sky aims its light: the rotation's yaw, pitch and roll
            // in degrees turn the up vector.
            const float roll = start.z + speed * float(second);
            D3DXMATRIX rotation;
            D3DXMatrixRotationYawPitchRoll(&rotation, D3DXToRadian(start.y), D3DXToRadian(start.x),
                                           D3DXToRadian(roll));
            D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
            D3DXVec3TransformCoord(&up, &up, &rotation);
            ASSERT_GT(up.y, std::sin(D3DXToRadian(30.0f))) << "at " << second << " s";
        }
    }
    EXPECT_GE(levels, 15);
}

} // namespace

} // namespace ContentEnvironmentTestFile
