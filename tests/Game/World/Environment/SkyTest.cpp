// The scene fog and lights, and the sky: its element, lens flare, clouds,
// horizon rings, the turning sun and the colours it hands to fog and sun.
#include <cmath>
#include <cstdio>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_LensFlare.h"
#include "Direct3D/D3D9Control.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/DDSFile.h"
#include "Core/Scene/ZK_Light.h"
#include "Game/World/Environment/TerrainWorld.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Light.h"
#include "World/Environment/BL_Sky.h"

namespace SkyTestFile {

namespace {

using TerrainWorld::Element;
using Zelkor::ZK;

// Feeds short hand-written scene elements to BLFog, BLLight and BLSky and checks the fields they
// fill, the engine state they set and the elements they save. The fixture hangs its own Fog and
// Sun on App, which is how a BLSky that is handed neither of them still recolours the fog and
// moves the sun. Some tests stop at loading, updating and saving. The drawing tests start a
// device, write model, effect and textures to the temporary folder, load the sky, activate a
// camera, and only then render between BeginScene and EndScene, reading the result from the
// recorded Direct3D calls, the effect and the frame matrices.
class SkyTest : public TerrainWorld::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        App.m_pFog = &Fog;
        App.m_pSunLight = &Sun;
    }
    void TearDown() override {
        // App only borrows these two. Members are destroyed in reverse order, so Sun and Fog go
        // before App, and App's destructor would otherwise run holding pointers to dead objects.
        App.m_pFog = nullptr;
        App.m_pSunLight = nullptr;
        Fixture::TearDown();
    }
    BLGameApplication App;
    BLFog Fog;
    BLLight Sun;
};

TEST_F(SkyTest, FogElementAndEngineFog) {
    Element empty("<Fog/>");
    Fog.Load(empty.Node);
    // The colour is held as a signed integer, so it is compared through an unsigned cast.
    EXPECT_EQ(std::uint32_t(Fog.m_iColor), 0x808080FFu);
    EXPECT_EQ(Fog.m_fNearDistance, 2800.0f);
    EXPECT_EQ(Fog.m_fFarDistance, 27000.0f);
    EXPECT_EQ(Fog.m_iState, 0);

    // The file holds the colour as a signed decimal: -1700747009 has the bits 0x9AA0A8FF, negative
    // because the top bit is set. Saving has to write the same signed form, which is checked
    // below.
    Element full("<Fog><Color x=\"-1700747009\"/><NearDistance x=\"100\"/>"
                 "<FarDistance x=\"900\"/><State x=\"1\"/></Fog>");
    Fog.Load(full.Node);
    Fog.Apply();
    // Near distance, far distance and state reach the engine through Apply, as Start, End and
    // State.
    EXPECT_EQ(ZK.Fog.Start, 100.0f);
    EXPECT_EQ(ZK.Fog.End, 900.0f);
    EXPECT_EQ(ZK.Fog.State, 1);
    Element out("<Scene/>");
    TXMLNode* saved = Fog.Save(out.Node);
    const auto children = TXMLGetChildren(saved);
    // Fatal on a mismatch, since the checks below index the list up to 3. They also pin the order:
    // colour first, state last.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0]->GetName(), "Color");
    EXPECT_EQ(children[0]->GetInt(0), -1700747009);
    EXPECT_EQ(children[3]->GetName(), "State");
    EXPECT_EQ(children[3]->GetInt(0), 1);
}

TEST_F(SkyTest, LightWithOnlyANameTakesTheDefaults) {
    Element element("<Light Name=\"Lamp\"/>");
    BLLight light;
    light.Load(element.Node);
    EXPECT_EQ(light.GetName(), "Lamp");
    // The wrapper was built without a light, so the one checked from here on is its own, filled
    // with the defaults.
    EXPECT_EQ(light.m_pLight->Type, 3);
    EXPECT_FALSE(light.m_pLight->Active);
    EXPECT_EQ(light.m_pLight->Position, D3DXVECTOR3(-610, 16371, -516));
    EXPECT_EQ(light.m_pLight->Direction, D3DXVECTOR3(1, -1, 1));
    EXPECT_EQ(light.m_pLight->Color.r, 0.0f);
    EXPECT_EQ(light.m_pLight->Strength, 0.0f);

    // A listed light is shared: the wrapper's reference keeps it alive.
    Zelkor::ZKLightList list;
    Zelkor::ZKLight* listed = list.AddLight();
    {
        BLLight wrapper(listed);
        // Gives up the reference AddLight handed out. The wrapper must have taken its own first,
        // or the count would reach zero here; with both steps in this order it ends at 1.
        listed->DecRef();
        EXPECT_EQ(wrapper.m_pLight, listed);
        EXPECT_EQ(listed->RefCount, 1);
    }
    // Destroying the wrapper does not take the entry out of the list.
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(SkyTest, SunTurnsAndSavedLightFollows) {
    // Update takes no argument and gets the frame time from this timer, so the timer has to exist
    // before the sky is updated.
    BLTimer timer;
    Element element("<Sky><SunRotation x=\"0\" y=\"0\" z=\"30\"/><SunSpeed x=\"10\"/></Sky>");
    BLSky sky;
    sky.Load(element.Node);
    // 34 seconds at 10 degrees a second add 340 to the starting 30; the 370 wraps round to 10.
    timer.m_fScaledFrameSeconds = 34.0f;
    sky.Update();
    EXPECT_NEAR(sky.m_vSunRotation.z, 10.0f, 1e-4f);
    // Update clears the flag once the turned sun has been handed to the light.
    EXPECT_EQ(sky.m_iSunDirty, 0);
    // The sun stands where (0, 1, 0) turned by 10 degrees of roll points.
    EXPECT_NEAR(Sun.m_pLight->Position.x, -std::sin(D3DX_PI / 18), 1e-5f);
    // D3DX_PI / 18 is 10 degrees, so the light stands near (-0.174, 0.985, 0).
    EXPECT_NEAR(Sun.m_pLight->Position.y, std::cos(D3DX_PI / 18), 1e-5f);
    // The light shines from where it stands towards the origin, so its direction is the position
    // negated.
    EXPECT_EQ(Sun.m_pLight->Direction, -Sun.m_pLight->Position);
    Element out("<Lights/>");
    TXMLNode* saved = Sun.Save(out.Node);
    const D3DXVECTOR3 direction = saved->GetChildVector3("Direction", 0, 0, 0);
    EXPECT_NEAR(direction.x, Sun.m_pLight->Direction.x, 1e-5f); // six digits in the file
    EXPECT_NEAR(direction.y, Sun.m_pLight->Direction.y, 1e-5f);
}

TEST_F(SkyTest, ColoursGoToFogAndSun) {
    Fog.m_iColor = std::int32_t(0x808080FFu);
    Sun.m_pLight->SetColor(0.5f, 0.25f, 1.0f);
    BLSky sky;
    // Even without an element, Load takes note of the colour the sun has at this moment.
    sky.Load(nullptr);
    // Blackened after loading, so the 0.25 found below can only be what the sky kept and
    // ApplyColours wrote back.
    Sun.m_pLight->SetColor(0, 0, 0);
    sky.ApplyColours();
    // Only the lowest byte changes, from FF to 80.
    EXPECT_EQ(std::uint32_t(Fog.m_iColor), 0x80808080u);
    EXPECT_EQ(Sun.m_pLight->Color.g, 0.25f);
    EXPECT_EQ(ZK.FogRed, 0x80);
}

TEST_F(SkyTest, ElementDefaultsFlaresCloudsAndHorizon) {
    BLTimer timer;
    Element element("<Sky TextureName=\"sky.dds\"><Clouds><CloudsSpeed x=\"0.1\" y=\"0\" z=\"0\"/>"
                    "</Clouds><Horizont><Segment TexName=\"a.dds\"><RadiusScale x=\"2\"/>"
                    "</Segment><Segment/><Segment/><Segment TexName=\"d.dds\"/></Horizont></Sky>");
    BLSky sky;
    sky.Load(element.Node);
    ASSERT_NE(sky.m_pLensFlare, nullptr);
    // The element has no Flares, so the built-in set of seven images is used. The count is fatal
    // because images 0 and 6 are read next.
    ASSERT_EQ(sky.m_pLensFlare->GetImageCount(), 7);
    EXPECT_EQ(sky.m_pLensFlare->Images[0]->TextureName, "flare1.tga");
    EXPECT_EQ(sky.m_pLensFlare->Images[0]->Distance, -0.25f);
    EXPECT_EQ(sky.m_pLensFlare->Images[6]->Scale, 1.25f);
    EXPECT_EQ(sky.m_pLensFlare->FadeInSpeed, 0.08f);
    // A Clouds element that names no map falls back to the plain white picture.
    EXPECT_EQ(sky.m_strCloudsMap, "white.dds");
    EXPECT_EQ(sky.m_Segments[0].fRadiusScale, 2.0f);
    EXPECT_EQ(sky.m_Segments[0].strTexture, "a.dds");
    EXPECT_EQ(sky.m_Segments[2].strTexture, ""); // the fourth segment is not read
    EXPECT_EQ(sky.m_fGlobalLight, 1.0f);

    // One speed 0: the clouds stay.
    timer.m_fScaledFrameSeconds = 1.0f;
    sky.Update();
    EXPECT_EQ(sky.m_vCloudsOffset, D3DXVECTOR2(0, 0));
    // With both speeds set the offset moves by speed times seconds: 0.1 x 1 and 0.2 x 1.
    sky.m_vCloudsSpeed = D3DXVECTOR2(0.1f, 0.2f);
    sky.Update();
    EXPECT_EQ(sky.m_vCloudsOffset, D3DXVECTOR2(0.1f, 0.2f));

    // A second level's flare replaces the first.
    Element flares("<Sky><Flares><LensFlare FlareTexName=\"f.tga\"><Scale x=\"3\"/></LensFlare>"
                   "<LensFlare/></Flares></Sky>");
    sky.Load(flares.Node);
    // The second LensFlare, which has no texture name, adds no image.
    ASSERT_EQ(sky.m_pLensFlare->GetImageCount(), 1);
    EXPECT_EQ(sky.m_pLensFlare->Images[0]->Scale, 3.0f);
    // One flare in the engine's list means the earlier one was deleted there, not just dropped by
    // the sky.
    EXPECT_EQ(ZK.GetResourceList(Zelkor::ZK_RESOURCE_LENSFLARE)->GetNumResources(), 1);

    // Saved and read again, the element gives the same values.
    Element out("<Scene/>");
    TXMLNode* saved = sky.Save(out.Node);
    // The fallback "?" tells a missing attribute from an empty one: the name is written, and it is
    // empty because the second element gave none.
    EXPECT_EQ(saved->GetAttribute("TextureName", "?"), "");
    BLSky again;
    again.Load(saved);
    EXPECT_EQ(again.m_pLensFlare->GetImageCount(), 1);
    // Neither this speed nor the radius scale below stood in the second element. Load left the
    // earlier numbers in place and the save carried them on; texture names, by contrast, are reset
    // by each Load, as the next test shows.
    EXPECT_EQ(again.m_vCloudsSpeed, D3DXVECTOR2(0.1f, 0.2f));
    EXPECT_EQ(again.m_Segments[0].fRadiusScale, 2.0f);
}

// A level with fewer rings and no clouds keeps none of the previous level's
// texture names, in memory or in its save.
TEST_F(SkyTest, TheNextLevelKeepsNoTextureNamesOfThePrevious) {
    Element first("<Sky><Clouds><CloudsMap File=\"storm.dds\"/></Clouds><Horizont>"
                  "<Segment TexName=\"a.dds\"/><Segment TexName=\"b.dds\"/>"
                  "<Segment TexName=\"c.dds\"/></Horizont></Sky>");
    BLSky sky;
    sky.Load(first.Node);
    EXPECT_EQ(sky.m_strCloudsMap, "storm.dds");
    EXPECT_EQ(sky.m_Segments[2].strTexture, "c.dds");
    // One ring and no Clouds, after three rings and a map: whatever this element leaves out must
    // not show the first one's names.
    Element second("<Sky><Horizont><Segment TexName=\"z.dds\"/></Horizont></Sky>");
    sky.Load(second.Node);
    EXPECT_EQ(sky.m_strCloudsMap, "white.dds");
    EXPECT_EQ(sky.m_Segments[0].strTexture, "z.dds");
    EXPECT_EQ(sky.m_Segments[1].strTexture, "");
    EXPECT_EQ(sky.m_Segments[2].strTexture, "");
    Element out("<Scene/>");
    TXMLNode* saved = sky.Save(out.Node);
    std::vector<std::string> names;
    for (TXMLNode* segment : TXMLGetChildren(saved->FindChild("Horizont")))
        names.push_back(segment->GetAttribute("TexName", "?"));
    // The save writes all three segments, the unused ones with an empty name rather than without
    // the attribute, which would read as "?".
    EXPECT_EQ(names, (std::vector<std::string>{"z.dds", "", ""}));
    EXPECT_EQ(saved->FindChild("Clouds")->GetChildAttribute("CloudsMap", "File", "?"), "white.dds");
}

// A one-triangle dome whose material draws with the effect below.
constexpr char DomeModel[] = "xof 0302txt 0032\n"
                             "Frame Dome {\nFrameTransformMatrix {\n"
                             "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;\n}\n"
                             "Mesh DomeMesh {\n3;\n-1,0,-1;\n1,0,-1;\n0,1,1;\n"
                             "1;\n3,0,1,2;\n"
                             "MeshTextureCoords {\n3;\n0,0;\n1,0;\n0.5,1;\n}\n"
                             "MeshMaterialList {\n1;\n1;\n0;\n"
                             "Material {\n1,1,1,1;\n8;\n1,1,1;\n0,0,0;\n"
                             "EffectInstance {\n\"SkyDome.fx\";\n}\n}\n}\n}\n}\n";
// The pixel shader returns the fog range, light and rotation speed as its colour, so the shader
// uses every value the sky sets. The two techniques are alike because the test counts draws and
// reads parameters, not pixels.
constexpr char DomeEffect[] =
    "float4x4 g_mWVP : WorldViewProjection;\n"
    "float2 g_vFogRange; float g_fGlobalDotLighting; float g_fSkyRotationSpeed;\n"
    "float4 VS(float4 p : POSITION) : POSITION { return mul(p, g_mWVP); }\n"
    "float4 PS() : COLOR { return float4(g_vFogRange, g_fGlobalDotLighting,\n"
    "    g_fSkyRotationSpeed); }\n"
    "technique Dome { pass P0 {\n"
    "    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n"
    "technique RenderFog { pass P0 {\n"
    "    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n";

TEST_F(SkyTest, DomeFollowsTheCameraWithTheLevelsTextureAndFog) {
    // The device has to be there before Load, which creates the model, effect and textures on it.
    StartDevice();
    TempFolder::Write("SkyDome.fx", DomeEffect);
    // The Sky element names no model; Load looks for the dome at this path by itself.
    TempFolder::Write("Media/ZKO/Sky_Dom/Sky_Dom_01.X", DomeModel);
    // Both pictures are written before loading moves the current folder.
    TempFolder::Write("Media/Textures/night.dds",
                      DDSFile::Write(DDSFile::ARGB(4, 4, 1), std::vector<std::uint8_t>(64, 0)));
    TempFolder::Write("Media/Textures/sky.dds",
                      DDSFile::Write(DDSFile::ARGB(4, 4, 1), std::vector<std::uint8_t>(64, 0x40)));
    Element element("<Sky TextureName=\"sky.dds\"><FogStart x=\"0.25\"/><FogEnd x=\"0.75\"/>"
                    "<GlobalLight x=\"0.5\"/><SkyRotationSpeed x=\"2\"/></Sky>");
    BLSky sky;
    sky.Load(element.Node);
    ASSERT_NE(sky.m_pDome, nullptr);
    ASSERT_NE(sky.m_pDomeEffect, nullptr);
    // Kept for the whole test: the dome survives the second Load, so the same material shows the
    // change of texture.
    Zelkor::ZKMaterial* material = sky.m_pDome->m_Materials.front();
    ASSERT_NE(material->StageTextures[0], nullptr);
    EXPECT_EQ(material->StageTextures[0]->Name, "sky.dds");
    EXPECT_EQ(sky.m_pHorizon, nullptr); // no horizon model: the rings are skipped

    Zelkor::ZKCamera camera;
    camera.SetPosition(D3DXVECTOR3(100, 200, 300));
    camera.SetTarget(D3DXVECTOR3(100, 0, 1300));
    camera.SetActive();
    Platform::D3D9::EnableRecorder(true);
    auto draws = [] {
        // Counts over everything recorded so far, which is why the recorder is cleared between the
        // two renders. The rfind from position 0 is a test for the start of the name.
        const auto calls = Platform::D3D9::RecordedCalls();
        return std::count_if(calls.begin(), calls.end(), [](const auto& call) {
            return call.name.rfind("DrawIndexedPrimitive", 0) == 0;
        });
    };
    ZK.Device->BeginScene();
    sky.Render(false);
    EXPECT_EQ(draws(), 2); // the dome, then its fog pass
    // The override chosen for the fog pass must be gone afterwards, or later models would be drawn
    // with that technique too.
    EXPECT_TRUE(ZK.GetTechniqueOverrideName().empty());
    Platform::D3D9::ClearRecorder();
    sky.Render(true);
    EXPECT_EQ(draws(), 1); // a mirrored sky has no fog pass
    ZK.Device->EndScene();

    // Centred under the camera, a hundred times its model size.
    const D3DXMATRIX& placed =
        static_cast<Zelkor::D3DXFRAME_DERIVED*>(sky.m_pDome->GetRootFrame())->CombinedMatrix;
    EXPECT_EQ(placed._11, 100.0f);
    EXPECT_EQ(placed._33, 100.0f);
    // x and z are the camera's own; the height is 200 - 1000 = -800.
    EXPECT_EQ(D3DXVECTOR3(placed._41, placed._42, placed._43), D3DXVECTOR3(100, -800, 300));
    ID3DXEffect* effect = sky.m_pDomeEffect->D3DEffect;
    float range[2] = {};
    effect->GetFloatArray(sky.m_hFogRange, range, 2);
    EXPECT_EQ(range[0], 0.25f);
    EXPECT_EQ(range[1], 0.75f);
    float light = 0.0f;
    effect->GetFloat(sky.m_hGlobalLight, &light);
    EXPECT_EQ(light, 0.5f);

    // A second level's texture replaces the first; the dome stays.
    Zelkor::ZKObjectX* dome = sky.m_pDome;
    Element night("<Sky TextureName=\"night.dds\"/>");
    sky.Load(night.Node);
    EXPECT_EQ(sky.m_pDome, dome);
    ASSERT_NE(material->StageTextures[0], nullptr)
        << (TerrainWorld::g_fatal.empty() ? "" : TerrainWorld::g_fatal.back());
    EXPECT_EQ(material->StageTextures[0]->Name, "night.dds");
    // The replaced texture has left the engine's list as well, so levels do not pile up their
    // skies.
    EXPECT_EQ(ZK.FindResource("sky.dds", Zelkor::ZK_RESOURCE_TEXTURE), nullptr);
    Element out("<Scene/>");
    EXPECT_EQ(sky.Save(out.Node)->GetAttribute("TextureName", "?"), "night.dds");
    camera.SetActive();
    // The camera is local to the test, and the engine must not keep a pointer to it.
    ZK.CurrentCamera = nullptr;
}

TEST_F(SkyTest, HorizonRingsDrawFromTheLastWithTheirOwnDepthRange) {
    StartDevice();
    Make(32, 100); // 3200 units: the rings stand round (1600, 1600)
    std::string ring = DomeModel;
    // 10 is the length of "SkyDome.fx"; the ring reuses the dome's triangle and differs only in
    // its effect.
    ring.replace(ring.find("SkyDome.fx"), 10, "Ring.fx");
    TempFolder::Write(
        "Ring.fx",
        "float4x4 g_mWVP : WorldViewProjection; bool g_bLighting = false;\n"
        "float g_fAlphaFade = 0.0;\n"
        "float4 VS(float4 p : POSITION) : POSITION { return mul(p, g_mWVP); }\n"
        "float4 PS() : COLOR { return float4(g_bLighting, g_fAlphaFade, 0, 1); }\n"
        "technique Ring { pass P0 {\n"
        "    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n");
    TempFolder::Write("Media/ZKO/Sky_Dom/Horizont.X", ring);
    for (const char* name : {"Media/Textures/near.dds", "Media/Textures/far.dds"})
        TempFolder::Write(
            name, DDSFile::Write(DDSFile::ARGB(4, 4, 1), std::vector<std::uint8_t>(64, 0x40)));
    // The middle segment has no picture and must be skipped. The third gives no radius scale and
    // so takes 1, which the depth ranges below depend on.
    Element element(
        "<Sky><GlobalLight x=\"0.5\"/><Horizont>"
        "<Segment TexName=\"near.dds\"><RadiusScale x=\"2\"/><Height x=\"3\"/></Segment>"
        "<Segment/><Segment TexName=\"far.dds\"/></Horizont></Sky>");
    BLSky sky;
    sky.Load(element.Node);
    ASSERT_NE(sky.m_pHorizon, nullptr);
    ASSERT_NE(sky.m_Segments[0].pTexture, nullptr);
    ASSERT_EQ(sky.m_Segments[1].pTexture, nullptr);
    Zelkor::ZKMaterial* material = sky.m_pHorizon->m_Materials.front();
    // Lighting was switched on for the ring's material when it loaded.
    ASSERT_EQ(material->CustomEffectParams.size(), 1u);
    EXPECT_EQ(material->CustomEffectParams[0].Name, "g_bLighting");

    Zelkor::ZKCamera camera;
    camera.SetPosition(D3DXVECTOR3(1600, 500, 0));
    camera.SetTarget(D3DXVECTOR3(1600, 0, 1600));
    camera.SetNearClip(10);
    camera.SetFarClip(5000);
    camera.SetActive();
    // Copied before rendering, because each ring replaces the projection while it draws.
    const D3DXMATRIX projection = ZK.ProjectionMatrix;
    Platform::D3D9::EnableRecorder(true);
    Platform::D3D9::ClearRecorder();
    ZK.Device->BeginScene();
    sky.Render(true);
    ZK.Device->EndScene();
    // Per drawn ring, the depth range of its projection: far = radius scale x
    // 1600 x 2 + 20000 from near 1000, the last segment first.
    int draws = 0;
    std::vector<float> depthScales;
    for (const auto& call : Platform::D3D9::RecordedCalls()) {
        draws += call.name.rfind("DrawIndexedPrimitive", 0) == 0;
        // Transform state 3 is the projection. The same three characters "3,{" are skipped before
        // the sixteen numbers are read.
        if (call.name == "SetTransform" && call.arguments.rfind("3,{", 0) == 0) {
            float m[16] = {};
            std::sscanf(call.arguments.c_str() + 3,
                        "%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f", &m[0], &m[1], &m[2],
                        &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12],
                        &m[13], &m[14], &m[15]);
            // Element 10 is _33, which for this kind of projection is far / (far - near) and so
            // reveals the depth range.
            depthScales.push_back(m[10]);
        }
    }
    EXPECT_EQ(draws, 2);               // segments 2 and 0; the middle one has no picture
    ASSERT_EQ(depthScales.size(), 3u); // two rings, then the camera's again
    // The last segment, scale 1: far is 1 x 1600 x 2 + 20000 = 23200, less the near 1000 gives
    // 22200.
    EXPECT_NEAR(depthScales[0], 23200.0f / 22200.0f, 1e-4f);
    // The first segment, scale 2: far is 2 x 1600 x 2 + 20000 = 26400, less 1000 gives 25400.
    EXPECT_NEAR(depthScales[1], 26400.0f / 25400.0f, 1e-4f);
    EXPECT_NEAR(depthScales[2], projection._33, 1e-4f); // printed in six digits
    // The last ring drawn is the first segment: 1600 x 2 x 0.01 = 32 times the
    // model, standing 3 x 32 units up, centred on the terrain.
    const D3DXMATRIX& placed =
        static_cast<Zelkor::D3DXFRAME_DERIVED*>(sky.m_pHorizon->GetRootFrame())->CombinedMatrix;
    EXPECT_FLOAT_EQ(placed._11, 32.0f);
    EXPECT_EQ(D3DXVECTOR3(placed._41, placed._42, placed._43), D3DXVECTOR3(1600, 96, 1600));
    EXPECT_EQ(ZK.ProjectionMatrix, projection);     // put back
    EXPECT_EQ(material->StageTextures[0], nullptr); // no picture of a level left behind
    // The global light 0.5 reaches the ring as a material colour on a scale of 255: 0.5 x 255 =
    // 127.5.
    EXPECT_EQ(material->Color.r, 127.5f);
    ZK.CurrentCamera = nullptr;
}

} // namespace

} // namespace SkyTestFile
