// The scene fog and lights, and the sky: its element, lens flare, clouds,
// horizon rings, the turning sun and the colours it hands to fog and sun.
#include <cmath>

#include "App/Shell/BL_GameApplication.h"
#include "App/Support/BL_Timer.h"
#include "Core/Scene/ZK_LensFlare.h"
#include "Core/Scene/ZK_Light.h"
#include "Game/World/Environment/TerrainWorld.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Light.h"
#include "World/Environment/BL_Sky.h"

namespace {

using TerrainWorld::Element;
using Zelkor::ZK;

class SkyTest : public TerrainWorld::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        App.m_pFog = &Fog;
        App.m_pSunLight = &Sun;
    }
    void TearDown() override {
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
    EXPECT_EQ(std::uint32_t(Fog.m_iColor), 0x808080FFu);
    EXPECT_EQ(Fog.m_fNearDistance, 2800.0f);
    EXPECT_EQ(Fog.m_fFarDistance, 27000.0f);
    EXPECT_EQ(Fog.m_iState, 0);

    Element full("<Fog><Color x=\"-1700747009\"/><NearDistance x=\"100\"/>"
                 "<FarDistance x=\"900\"/><State x=\"1\"/></Fog>");
    Fog.Load(full.Node);
    Fog.Apply();
    EXPECT_EQ(ZK.Fog.Start, 100.0f);
    EXPECT_EQ(ZK.Fog.End, 900.0f);
    EXPECT_EQ(ZK.Fog.State, 1);
    Element out("<Scene/>");
    TXMLNode* saved = Fog.Save(out.Node);
    const auto children = TXMLGetChildren(saved);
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
        listed->DecRef();
        EXPECT_EQ(wrapper.m_pLight, listed);
        EXPECT_EQ(listed->RefCount, 1);
    }
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(SkyTest, SunTurnsAndSavedLightFollows) {
    BLTimer timer;
    Element element("<Sky><SunRotation x=\"0\" y=\"0\" z=\"30\"/><SunSpeed x=\"10\"/></Sky>");
    BLSky sky;
    sky.Load(element.Node);
    timer.m_fScaledFrameSeconds = 34.0f;
    sky.Update();
    EXPECT_NEAR(sky.m_vSunRotation.z, 10.0f, 1e-4f);
    EXPECT_EQ(sky.m_iSunDirty, 0);
    // The sun stands where (0, 1, 0) turned by 10 degrees of roll points.
    EXPECT_NEAR(Sun.m_pLight->Position.x, -std::sin(D3DX_PI / 18), 1e-5f);
    EXPECT_NEAR(Sun.m_pLight->Position.y, std::cos(D3DX_PI / 18), 1e-5f);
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
    sky.Load(nullptr);
    Sun.m_pLight->SetColor(0, 0, 0);
    sky.ApplyColours();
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
    ASSERT_EQ(sky.m_pLensFlare->GetImageCount(), 7);
    EXPECT_EQ(sky.m_pLensFlare->Images[0]->TextureName, "flare1.tga");
    EXPECT_EQ(sky.m_pLensFlare->Images[0]->Distance, -0.25f);
    EXPECT_EQ(sky.m_pLensFlare->Images[6]->Scale, 1.25f);
    EXPECT_EQ(sky.m_pLensFlare->FadeInSpeed, 0.08f);
    EXPECT_EQ(sky.m_strCloudsMap, "white.dds");
    EXPECT_EQ(sky.m_Segments[0].fRadiusScale, 2.0f);
    EXPECT_EQ(sky.m_Segments[0].strTexture, "a.dds");
    EXPECT_EQ(sky.m_Segments[2].strTexture, ""); // the fourth segment is not read
    EXPECT_EQ(sky.m_fGlobalLight, 1.0f);

    // One speed 0: the clouds stay.
    timer.m_fScaledFrameSeconds = 1.0f;
    sky.Update();
    EXPECT_EQ(sky.m_vCloudsOffset, D3DXVECTOR2(0, 0));
    sky.m_vCloudsSpeed = D3DXVECTOR2(0.1f, 0.2f);
    sky.Update();
    EXPECT_EQ(sky.m_vCloudsOffset, D3DXVECTOR2(0.1f, 0.2f));

    // A second level's flare replaces the first.
    Element flares("<Sky><Flares><LensFlare FlareTexName=\"f.tga\"><Scale x=\"3\"/></LensFlare>"
                   "<LensFlare/></Flares></Sky>");
    sky.Load(flares.Node);
    ASSERT_EQ(sky.m_pLensFlare->GetImageCount(), 1);
    EXPECT_EQ(sky.m_pLensFlare->Images[0]->Scale, 3.0f);
    EXPECT_EQ(ZK.GetResourceList(Zelkor::ZK_RESOURCE_LENSFLARE)->GetNumResources(), 1);

    // Saved and read again, the element gives the same values.
    Element out("<Scene/>");
    TXMLNode* saved = sky.Save(out.Node);
    EXPECT_EQ(saved->GetAttribute("TextureName", "?"), "");
    BLSky again;
    again.Load(saved);
    EXPECT_EQ(again.m_pLensFlare->GetImageCount(), 1);
    EXPECT_EQ(again.m_vCloudsSpeed, D3DXVECTOR2(0.1f, 0.2f));
    EXPECT_EQ(again.m_Segments[0].fRadiusScale, 2.0f);
}

} // namespace
