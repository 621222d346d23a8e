// What the OpenGL back end's draws must do as Direct3D 9 documents it: table fog
// depth by vertex kind and projection, vertex and range fog, depth bias on every depth format,
// point sprites confined to points, lights of range 0, the saturated source alpha on targets
// without alpha, and the fog factor of vertices without a specular colour.
#include "GLFixture.h"

#include <cmath>

using namespace GLTesting;
namespace D3D9 = Platform::D3D9;

namespace {

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}

// Left-handed perspective, 90 degrees: w is the eye depth.
D3DMATRIX Perspective(float zn, float zf) {
    D3DMATRIX m{};
    m._11 = m._22 = 1.f;
    m._33 = zf / (zf - zn);
    m._34 = 1.f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// Orthographic over x, y in -1..1 and depth zn..zf: affine, w stays 1.
D3DMATRIX Orthographic(float zn, float zf) {
    D3DMATRIX m = Identity();
    m._33 = 1.f / (zf - zn);
    m._43 = -zn / (zf - zn);
    return m;
}

// Red under blue fog by factor f (1: no fog).
D3DCOLOR Fogged(float f) {
    const auto red = static_cast<D3DCOLOR>(std::lround(255.f * f));
    return red << 16 | (255u - red);
}

enum class VertexKind { Screen, Transformed };
enum class ProjectionKind { Perspective, Affine };
// Table (pixel) fog, vertex fog from eye z, or vertex fog from the eye distance.
enum class FogSource { Table, Vertex, VertexRange };

struct FogCase {
    const char* name;
    VertexKind vertices;
    ProjectionKind projection;
    D3DFOGMODE mode;
    float start, end, density;
    float expected; // fog factor
    FogSource source = FogSource::Table;
};

class GLFogTest : public GLPixelTest, public ::testing::WithParamInterface<FogCase> {};

// The quad lies at eye depth 60 (rhw 1/60 on the screen) and device depth 0.6
// (perspective 1..1000, orthographic 0..100, screen z 0.6). Its corners lie 180
// from the eye under the perspective projection (x and y at +-120).
TEST_P(GLFogTest, FogDepth) {
    const FogCase& c = GetParam();
    Clear(0x00FF00); // green: no draw can give it
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, 0x000000FF);
    if (c.source == FogSource::Table) {
        device->SetRenderState(D3DRS_FOGTABLEMODE, c.mode);
    } else {
        device->SetRenderState(D3DRS_FOGVERTEXMODE, c.mode);
        device->SetRenderState(D3DRS_RANGEFOGENABLE, c.source == FogSource::VertexRange);
    }
    device->SetRenderState(D3DRS_FOGSTART, Bits(c.start));
    device->SetRenderState(D3DRS_FOGEND, Bits(c.end));
    device->SetRenderState(D3DRS_FOGDENSITY, Bits(c.density));
    const D3DMATRIX projection = c.projection == ProjectionKind::Perspective
                                     ? Perspective(1.f, 1000.f)
                                     : Orthographic(0.f, 100.f);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    if (c.vertices == VertexKind::Screen) {
        const float rhw = c.projection == ProjectionKind::Perspective ? 1.f / 60.f : 1.f;
        ScreenVertex v[4] = {{-0.5f, -0.5f, 0.6f, rhw, 0xFFFF0000, 0, 0},
                             {63.5f, -0.5f, 0.6f, rhw, 0xFFFF0000, 0, 0},
                             {-0.5f, 63.5f, 0.6f, rhw, 0xFFFF0000, 0, 0},
                             {63.5f, 63.5f, 0.6f, rhw, 0xFFFF0000, 0, 0}};
        device->SetFVF(kScreenFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    } else {
        const float e = c.projection == ProjectionKind::Perspective ? 120.f : 2.f;
        ColorVertex v[4] = {{-e, e, 60.f, 0xFFFF0000},
                            {e, e, 60.f, 0xFFFF0000},
                            {-e, -e, 60.f, 0xFFFF0000},
                            {e, -e, 60.f, 0xFFFF0000}};
        device->SetFVF(kColorFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }
    EXPECT_TRUE(Near(Pixel(20, 20), Fogged(c.expected), 3)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    ModesVerticesProjections, GLFogTest,
    ::testing::Values(
        // Perspective: the depth is w (1/rhw for screen-space vertices).
        FogCase{"screen perspective linear", VertexKind::Screen, ProjectionKind::Perspective,
                D3DFOG_LINEAR, 10.f, 110.f, 0.f, 0.5f},
        FogCase{"screen perspective exp", VertexKind::Screen, ProjectionKind::Perspective,
                D3DFOG_EXP, 0.f, 1.f, 0.01f, std::exp(-0.6f)},
        FogCase{"screen perspective exp2", VertexKind::Screen, ProjectionKind::Perspective,
                D3DFOG_EXP2, 0.f, 1.f, 0.01f, std::exp(-0.36f)},
        FogCase{"transformed perspective linear", VertexKind::Transformed,
                ProjectionKind::Perspective, D3DFOG_LINEAR, 10.f, 110.f, 0.f, 0.5f},
        FogCase{"transformed perspective exp", VertexKind::Transformed, ProjectionKind::Perspective,
                D3DFOG_EXP, 0.f, 1.f, 0.01f, std::exp(-0.6f)},
        FogCase{"transformed perspective exp2", VertexKind::Transformed,
                ProjectionKind::Perspective, D3DFOG_EXP2, 0.f, 1.f, 0.01f, std::exp(-0.36f)},
        // Affine: the depth is device z, start and end in 0..1.
        FogCase{"screen affine linear", VertexKind::Screen, ProjectionKind::Affine, D3DFOG_LINEAR,
                0.2f, 1.f, 0.f, 0.5f},
        FogCase{"screen affine exp", VertexKind::Screen, ProjectionKind::Affine, D3DFOG_EXP, 0.f,
                1.f, 1.f, std::exp(-0.6f)},
        FogCase{"transformed affine linear", VertexKind::Transformed, ProjectionKind::Affine,
                D3DFOG_LINEAR, 0.2f, 1.f, 0.f, 0.5f},
        FogCase{"transformed affine exp2", VertexKind::Transformed, ProjectionKind::Affine,
                D3DFOG_EXP2, 0.f, 1.f, 1.f, std::exp(-0.36f)},
        // Vertex fog: eye z (60), or with range fog the distance to the eye (180).
        FogCase{"vertex linear", VertexKind::Transformed, ProjectionKind::Perspective,
                D3DFOG_LINEAR, 0.f, 360.f, 0.f, 300.f / 360.f, FogSource::Vertex},
        FogCase{"vertex exp", VertexKind::Transformed, ProjectionKind::Perspective, D3DFOG_EXP, 0.f,
                1.f, 0.01f, std::exp(-0.6f), FogSource::Vertex},
        FogCase{"vertex exp2", VertexKind::Transformed, ProjectionKind::Perspective, D3DFOG_EXP2,
                0.f, 1.f, 0.01f, std::exp(-0.36f), FogSource::Vertex},
        FogCase{"vertex range linear", VertexKind::Transformed, ProjectionKind::Perspective,
                D3DFOG_LINEAR, 0.f, 360.f, 0.f, 0.5f, FogSource::VertexRange},
        FogCase{"vertex range exp", VertexKind::Transformed, ProjectionKind::Perspective,
                D3DFOG_EXP, 0.f, 1.f, 0.01f, std::exp(-1.8f), FogSource::VertexRange},
        // Under the orthographic projection vertex fog still reads eye z.
        FogCase{"vertex affine linear", VertexKind::Transformed, ProjectionKind::Affine,
                D3DFOG_LINEAR, 0.f, 120.f, 0.f, 0.5f, FogSource::Vertex}),
    CaseName());

struct BiasCase {
    const char* name;
    D3DFORMAT format;
    float depth;  // of the first surface
    float behind; // the second lies this far behind it
};

class GLDepthBiasTest : public GLPixelTest, public ::testing::WithParamInterface<BiasCase> {};

// A surface just behind another wins with a bias of twice the gap, on every
// depth format and at every depth: the bias is in depth units.
TEST_P(GLDepthBiasTest, BiasIsInDepthUnits) {
    const BiasCase& c = GetParam();
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->CreateDepthStencilSurface(kSize, kSize, c.format, D3DMULTISAMPLE_NONE, 0,
                                                FALSE, &depth, nullptr),
              D3D_OK);
    device->SetDepthStencilSurface(depth);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.f, 0),
              D3D_OK);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    DrawRect(0, 0, 8, 8, 0x00FF0000, c.depth);
    DrawRect(0, 0, 8, 8, 0x0000FF00, c.depth + c.behind);
    EXPECT_EQ(Pixel(3, 3), 0xFF0000u) << c.name << ": without bias the nearer surface stays";
    device->SetRenderState(D3DRS_DEPTHBIAS, Bits(-2.f * c.behind));
    DrawRect(0, 0, 8, 8, 0x0000FF00, c.depth + c.behind);
    EXPECT_EQ(Pixel(3, 3), 0x00FF00u) << c.name << ": the biased surface comes forward";
    device->SetRenderState(D3DRS_DEPTHBIAS, 0);
    device->SetDepthStencilSurface(nullptr);
    depth->Release();
}

INSTANTIATE_TEST_SUITE_P(Formats, GLDepthBiasTest,
                         ::testing::Values(BiasCase{"D16 near", D3DFMT_D16, 0.01f, 1e-4f},
                                           BiasCase{"D16 middle", D3DFMT_D16, 0.5f, 1e-4f},
                                           BiasCase{"D24S8 near", D3DFMT_D24S8, 0.01f, 1e-5f},
                                           BiasCase{"D24S8 far", D3DFMT_D24S8, 0.9f, 1e-5f},
                                           BiasCase{"D24X8 middle", D3DFMT_D24X8, 0.5f, 1e-5f},
                                           BiasCase{"D32 near", D3DFMT_D32, 0.01f, 1e-5f},
                                           BiasCase{"D32 far", D3DFMT_D32, 0.9f, 1e-5f},
                                           BiasCase{"D32F near", D3DFMT_D32F_LOCKABLE, 0.01f,
                                                    1e-5f},
                                           BiasCase{"D32F far", D3DFMT_D32F_LOCKABLE, 0.9f, 1e-5f}),
                         CaseName());

class GLDrawTest : public GLPixelTest {
protected:
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, const std::vector<D3DCOLOR>& texels) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                        &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &texels[y * width],
                        width * 4);
        texture->UnlockRect(0);
        return texture;
    }
};

// Point-sprite mode changes how points are drawn, not triangles: a textured
// quad drawn while it is on still shows its whole texture.
TEST_F(GLDrawTest, PointSpritesLeaveTrianglesAlone) {
    Clear(0x00FF00);
    IDirect3DTexture9* texture =
        MakeTexture(2, 2, {0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000});
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    DrawRect(0, 0, 16, 16, 0xFFFFFFFF); // u, v run 0..1 across it
    EXPECT_EQ(Pixel(3, 3), 0xFF0000u);
    EXPECT_EQ(Pixel(12, 3), 0x0000FFu) << "the quad shows one texel";
    EXPECT_EQ(Pixel(3, 12), 0x0000FFu);
    device->SetTexture(0, nullptr);
    texture->Release();
}

// A point light with range 0 lights nothing; with a range it lights.
TEST_F(GLDrawTest, ALightOfRangeZeroLightsNothing) {
    Clear(0x00FF00);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_AMBIENT, 0);
    D3DMATERIAL9 material{};
    material.Diffuse = {1.f, 1.f, 1.f, 1.f};
    device->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1.f, 1.f, 1.f, 1.f};
    light.Position = {0.f, 0.f, -1.f};
    light.Attenuation0 = 1.f;
    light.Range = 0.f;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    LitVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1},
                         {1, 1, 0.5f, 0, 0, -1},
                         {-1, -1, 0.5f, 0, 0, -1},
                         {1, -1, 0.5f, 0, 0, -1}};
    device->SetFVF(kLitFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    EXPECT_EQ(Pixel(32, 32), 0x000000u);
    light.Range = 10.f;
    device->SetLight(0, &light);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    // Lit per vertex: n.l = 1.5 / sqrt(4.25) at every corner.
    EXPECT_TRUE(Near(Pixel(32, 32), 0xBABABA, 3));
}

// SRCALPHASAT is min(As, 1 - Ad); a target without alpha reads Ad as 1.
TEST_F(GLDrawTest, SaturatedSourceAlphaOnATargetWithoutAlpha) {
    Clear(0x000080);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHASAT);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawRect(0, 0, 8, 8, 0x80FF0000);
    EXPECT_EQ(Pixel(3, 3), 0x000080u) << "the source counts for nothing";
}

// Screen-space vertices without a specular colour take fog factor 1 (alpha of
// the default white), so fog leaves them alone.
TEST_F(GLDrawTest, NoSpecularColourMeansNoFog) {
    Clear(0x00FF00);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGCOLOR, 0x000000FF);
    DrawRect(0, 0, 8, 8, 0xFFFF0000);
    EXPECT_EQ(Pixel(3, 3), 0xFF0000u);
}

} // namespace
