// Lights and light lists: spot-only setters, strength and falloff, ownership
// (lists delete only their own lights), the scene list, and the ambient,
// shadow and specular colours.
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Light.h"

#include <gtest/gtest.h>

namespace Zelkor {
namespace {

class LightTest : public testing::Test {
protected:
    void TearDown() override { ZK.SceneLights.Clear(); }
};

TEST_F(LightTest, DefaultsAndSetters) {
    ZKLight light;
    EXPECT_EQ(light.Type, 0);
    EXPECT_TRUE(light.Active);
    EXPECT_EQ(light.RefCount, 1);
    EXPECT_EQ(light.Attenuation, D3DXVECTOR3(1, 0.0027f, 0));

    light.SetCone(0.2f, 0.4f);
    light.SetTarget({1, 2, 3});
    EXPECT_EQ(light.ConeOuter, 0.0f); // type must be 2 first
    EXPECT_EQ(light.Target, D3DXVECTOR3(0, 0, 0));
    light.SetType(2);
    light.SetCone(0.2f, 0.4f);
    light.SetTarget({1, 2, 3});
    EXPECT_EQ(light.ConeInner, 0.2f);
    EXPECT_EQ(light.ConeOuter, 0.4f);
    EXPECT_EQ(light.Target, D3DXVECTOR3(1, 2, 3));

    light.SetFalloff(4);
    light.SetStrength(2);
    EXPECT_FLOAT_EQ(light.FalloffFactor, 0.5f);
    light.SetPosition({5, 6, 7});
    EXPECT_EQ(light.TransformedPosition, D3DXVECTOR3(5, 6, 7));
    light.SetDirection({0, -1, 0});
    EXPECT_EQ(light.LightVector, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(light.WorkDirection, D3DXVECTOR3(0, -1, 0));
}

TEST_F(LightTest, ListOwnershipAndBounds) {
    ZKLightList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.RefCount, 0);
    ZKLight* a = list.AddLight();
    ZKLight* b = list.AddLight();
    ZKLight* c = list.AddLight();
    EXPECT_EQ(list.GetLight(1), b);
    EXPECT_EQ(list.GetLight(3), nullptr);
    EXPECT_EQ(list.GetLight(-1), nullptr);

    ZKLight foreign;
    list.RemoveLight(&foreign); // not in the list: nothing
    EXPECT_EQ(list.GetCount(), 3);
    list.RemoveLight(b);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetLight(0), a);
    EXPECT_EQ(list.GetLight(1), c);

    // A list-owned light reaching zero references stays for its list to delete.
    a->DecRef();
    EXPECT_EQ(list.GetLight(0), a);
    EXPECT_EQ(a->RefCount, 0);

    // A free-standing light deletes itself at zero (checked by the sanitizer build).
    auto* loose = new ZKLight;
    loose->AddRef();
    EXPECT_EQ(loose->DecRef(), 1);
    EXPECT_EQ(loose->DecRef(), 0);
}

TEST_F(LightTest, CopyingARecordKeepsTheDestinationsOwner) {
    auto source = std::make_unique<ZKLightList>();
    ZKLight* original = source->AddLight();
    original->SetType(2);
    original->SetColor(0.5f, 0.25f, 1.0f);
    original->SetFalloff(40);

    // Cloning into a list: the list still deletes its copy (checked by the
    // sanitizer build, which reports a leak otherwise).
    ZKLightList clones;
    ZKLight* clone = clones.AddLight();
    *clone = *original;
    EXPECT_EQ(clone->Type, 2);
    EXPECT_EQ(clone->Color.b, 1.0f);
    EXPECT_EQ(clone->Falloff, 40.0f);
    source.reset();
    ASSERT_EQ(clones.GetLight(0), clone);

    // A copy of a free light into a listed one: DecRef at zero must not free
    // the listed light under its list.
    ZKLight loose;
    *clone = loose;
    EXPECT_EQ(clone->DecRef(), 0);
    EXPECT_EQ(clones.GetLight(0), clone);
    EXPECT_TRUE(clone->Active); // still readable: not freed

    // A light copied out of a list is free and deletes itself at zero.
    auto* freed = new ZKLight(*clones.GetLight(0));
    freed->RefCount = 1;
    EXPECT_EQ(freed->DecRef(), 0);
}

TEST_F(LightTest, ScenePicksActiveLightsInOrderWithoutOwningThem) {
    auto level = std::make_unique<ZKLightList>();
    ZKLight* on1 = level->AddLight();
    ZKLight* off = level->AddLight();
    ZKLight* on2 = level->AddLight();
    off->SetActive(false);
    ZKLightList empty;
    empty.Transform();
    EXPECT_EQ(ZK.SceneLights.GetCount(), 0);
    level->Transform();
    ASSERT_EQ(ZK.SceneLights.GetCount(), 2);
    EXPECT_EQ(ZK.SceneLights.GetLight(0), on1);
    EXPECT_EQ(ZK.SceneLights.GetLight(1), on2);
    // Removing through the scene list must not delete a light it does not own.
    ZK.SceneLights.RemoveLight(on1);
    EXPECT_EQ(level->GetLight(0), on1);
    EXPECT_TRUE(on1->Active);
    ZK.SceneLights.Clear();
    EXPECT_EQ(level->GetCount(), 3);
    ZK.SceneLights.AddToScene(); // adding the scene to itself does nothing
    EXPECT_EQ(ZK.SceneLights.GetCount(), 0);
}

TEST_F(LightTest, AmbientShadowAndSpecularColours) {
    ZK.SetAmbientLight(255.9f, 300.0f, 0.0f);
    EXPECT_EQ(ZK.RenderStates[D3DRS_AMBIENT], 0xFFFF2C00u); // A255 R255 G44 B0
    EXPECT_FLOAT_EQ(ZK.AmbientLight.g, 300.0f);
    ZK.SetAmbientLight(-1.0f, 1e20f, 12.7f); // negative wraps, huge saturates
    EXPECT_EQ(ZK.RenderStates[D3DRS_AMBIENT], 0xFFFFFF0Cu);
    ZK.SetShadowColor(1, 2, 3);
    ZK.SetSpecularColor(4, 5, 6);
    EXPECT_EQ(ZK.ShadowColor.b, 3.0f);
    EXPECT_EQ(ZK.SpecularColor.r, 4.0f);
    ZK.SetAmbientLight(0, 0, 0);
}

} // namespace
} // namespace Zelkor
