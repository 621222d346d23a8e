// Character entities: heading and move target, the blink, the ground decal's
// move threshold, the minimap marker inside the terrain only, the "ChrEntity"
// element (defaults, what is written, VelocityNet never), the character found
// or loaded once, the copy a unit makes of its prototype's body, and hostile
// elements.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Game/World/Objects/CharacterWorld.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Terrain/ZK_Terrain.h"
#include "UI/Frame/BL_GameUI.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Presentation/Overlay/BL_MiniMap.h"

namespace {

using CharacterWorld::Fatal;
using CharacterWorld::Fatals;
using Zelkor::ZK;

// Checks each axis on its own, so a failure names the component that is off. The tolerance is
// absolute and suits the coordinates up to a few thousand used here.
void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Adds to the shared world a reader for "ChrEntity" elements and a place for entities that outlive
// the test body. Entities held in local variables are gone before TearDown runs, so they need no
// such care.
class ChrEntityTest : public CharacterWorld::Fixture {
protected:
    // An entity loaded from the element's text; null when the document is bad.
    std::unique_ptr<BLChrEntity> Read(const std::string& xml) {
        // The document is freed when this method returns, so Load has to take everything it needs
        // from the element before then.
        const std::unique_ptr<TXMLDoc> doc = Parse(xml);
        if (!doc)
            return nullptr;
        // The entity comes back even when its character could not be loaded. A non-null result
        // therefore proves only that the text was parsed; success shows in m_pEntity.
        auto entity = std::make_unique<BLChrEntity>();
        entity->Load(doc->GetRoot("ChrEntity"));
        return entity;
    }
    // Members of a fixture are destroyed only after TearDown. Without the explicit clear these
    // entities would still point at characters the base class has already deleted and at an engine
    // it has stopped.
    void TearDown() override {
        Entities.clear(); // before the characters and the engine go
        CharacterWorld::Fixture::TearDown();
    }
    std::vector<std::unique_ptr<BLChrEntity>> Entities;
};

// A heading outside the half turn is brought back by a full one: 190 - 360 = -170 and -200 + 360 =
// 160. Only when that happens are pitch and roll set to zero, as the second and third cases show.
TEST_F(ChrEntityTest, TurnTowardsWrapsTheHeadingAndReturnsTheAngleLeft) {
    const struct {
        D3DXVECTOR3 Rotation;
        D3DXVECTOR3 After;
    } cases[] = {
        {{0, 190, 0}, {0, -170, 0}},
        {{10, -200, 5}, {0, 160, 0}}, // pitch and roll go with the wrap
        {{10, 90, 5}, {10, 90, 5}},   // inside the range: untouched
    };
    const D3DXVECTOR3 direction(0, 0, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rotation.y);
        BLChrEntity entity;
        entity.SetRotation(c.Rotation);
        const float left = entity.TurnTowards(direction);
        ExpectNear(entity.m_vRotation, c.After);
        // The angle left is measured from the wrapped heading, for instance from -170 and not from
        // 190.
        EXPECT_FLOAT_EQ(left,
                        BL_Util::AngleDiffDegrees(c.After.y, BL_Util::GetYawDegrees(direction)));
    }
}

// The start loses its height: from (0, 50, 0) it becomes (0, 0, 0). The direction ignores the
// target's height too, so (10, 20, 0) gives (1, 0, 0), while the stored target keeps its 20.
TEST_F(ChrEntityTest, MoveTargetGivesAFlatDirectionFromTheGroundStart) {
    BLChrEntity entity;
    entity.SetPosition(D3DXVECTOR3(0, 50, 0));
    entity.SetMoveTarget(10, 20, 0);
    ExpectNear(entity.m_vMoveDir, D3DXVECTOR3(1, 0, 0));
    ExpectNear(entity.m_vMoveStart, D3DXVECTOR3(0, 0, 0));
    ExpectNear(entity.m_vMoveTarget, D3DXVECTOR3(10, 20, 0));
    ExpectNear(entity.GetMoveTarget(), D3DXVECTOR3(10, 20, 0));
    EXPECT_FLOAT_EQ(entity.m_fTargetYaw, BL_Util::GetYawDegrees(D3DXVECTOR3(1, 0, 0)));
    // The entity was never turned, so the turn angle is the difference between heading 0 and the
    // yaw towards the target.
    EXPECT_FLOAT_EQ(entity.m_fTurnAngle,
                    BL_Util::AngleDiffDegrees(0.0f, BL_Util::GetYawDegrees(D3DXVECTOR3(1, 0, 0))));
}

// The point lies 100 units along the heading and is refreshed by SetPosition, Rotate and Move
// alike. Heading 0 looks along +z, so z goes from 20 to 120; after a turn of 90 degrees it looks
// along +x, so x goes from 10 to 110, and the move adds 1.
TEST_F(ChrEntityTest, PointAheadFollowsPlacementWhenUsed) {
    BLChrEntity entity;
    entity.m_bUsePointAhead = true;
    entity.m_fPointAheadDistance = 100;
    entity.SetPosition(D3DXVECTOR3(10, 5, 20));
    ExpectNear(entity.m_vPointAhead, D3DXVECTOR3(10, 5, 120));
    entity.Rotate(D3DXVECTOR3(0, 90, 0));
    ExpectNear(entity.m_vPointAhead, D3DXVECTOR3(110, 5, 20));
    entity.Move(D3DXVECTOR3(1, 0, 0));
    ExpectNear(entity.m_vPointAhead, D3DXVECTOR3(111, 5, 20));
}

TEST_F(ChrEntityTest, BlinkTogglesEveryThreeTenthsAndEndsOffAfterOnePointTwo) {
    BLChrEntity entity;
    // The clock is set before StartBlink so that the blink is timed from 10.0, the base of all
    // expected times below.
    Timer.m_fGameTime = 10.0f;
    entity.m_bBlinking = entity.m_bBlinkOn = true;
    entity.StartBlink();
    std::vector<float> toggles;
    float ended = 0;
    // Ninety frames of 1/60 s cover 1.5 s, past the end due at 1.2 s. The limit also stops the
    // loop if the blink never ends.
    for (int frame = 1; frame <= 90 && entity.m_bBlinking; ++frame) {
        Timer.m_fGameTime = 10.0f + float(frame) / 60.0f;
        const bool before = entity.m_bBlinkOn;
        entity.UpdateBlink();
        // The end is tested before the toggle, so the light going off at 11.2 counts as the end
        // and not as a fourth toggle.
        if (!entity.m_bBlinking)
            ended = Timer.m_fGameTime;
        else if (entity.m_bBlinkOn != before)
            toggles.push_back(Timer.m_fGameTime);
    }
    // Fatal on a mismatch, because the loop below reads three elements.
    ASSERT_EQ(toggles.size(), 3u);
    const float expected[] = {10.3f, 10.6f, 10.9f};
    // A change is seen only on a frame, so it may show up to one frame late. The 0.3 s mark falls
    // on frame 18, and rounding of the clock can push it to frame 19.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(toggles[std::size_t(i)], expected[i], 1.0f / 60.0f + 1e-4f) << i;
    EXPECT_NEAR(ended, 11.2f, 1.0f / 60.0f + 1e-4f);
    EXPECT_FALSE(entity.m_bBlinking);
    EXPECT_FALSE(entity.m_bBlinkOn);
}

// The limit lies between 173 and 174 units: at 173 the decal stays at x = 1000, at 174 it jumps to
// x = 1174. In both cases it comes alive and takes the new fade speed, so only the position
// depends on the distance.
TEST_F(ChrEntityTest, GroundDecalMovesOnlyWhenFarEnough) {
    const struct {
        float Distance;
        bool Moves;
    } cases[] = {{150, false}, {173, false}, {174, true}, {200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Distance);
        BLChrEntity entity;
        entity.m_pLightingDecal = new BLStaticTerrainDecal();
        entity.m_pLightingDecal->m_vPosition = D3DXVECTOR3(1000, 0, 1000);
        const D3DXVECTOR3 target(1000 + c.Distance, 0, 1000);
        entity.ShowGroundDecal(1, 0.5f, 0.25f, 0.75f, target, 0.01f);
        EXPECT_TRUE(entity.m_pLightingDecal->m_bAlive);
        EXPECT_FLOAT_EQ(entity.m_pLightingDecal->m_fFadeSpeed, 0.01f);
        ExpectNear(entity.m_pLightingDecal->m_vPosition,
                   c.Moves ? target : D3DXVECTOR3(1000, 0, 1000));
    }
    BLChrEntity none; // without a decal nothing happens
    none.ShowGroundDecal(1, 1, 1, 1, D3DXVECTOR3(0, 0, 0), 1);
    EXPECT_EQ(none.m_pLightingDecal, nullptr);
}

// Positions on the border, 0 or 6400 on either axis, get no marker, while 0.5 already does. A body
// without a marker keeps the index -1.
TEST_F(ChrEntityTest, MinimapMarkerOnlyStrictlyInsideTheTerrain) {
    BLTerrain terrain;
    terrain.m_pTerrain->Width = 64;
    terrain.m_pTerrain->WorldScale = 100; // 6400 units square
    BLGameUI ui;
    BLMiniMap minimap;
    minimap.Place(768);
    // The entity is given no minimap directly; it reaches this one through the game UI.
    ui.m_pMiniMap = &minimap;
    Zelkor::ZKTexture marker;
    marker.Width = marker.Height = 16;
    const struct {
        D3DXVECTOR3 Position;
        bool Selected;
        bool Marked;
    } cases[] = {
        {{0, 0, 100}, false, false},    {{100, 0, 0}, false, false},
        {{6400, 0, 100}, false, false}, {{100, 0, 6400}, false, false},
        {{-5, 0, 100}, false, false},   {{0.5f, 0, 100}, false, true},
        {{3200, 0, 3200}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Position.x << "," << c.Position.z);
        // Starting each case with no sprites makes the first marker take slot 0, which the index
        // and the colour check rely on.
        minimap.m_iSpriteCount = 0;
        BLChrEntity entity;
        entity.m_pMarkerTexture = &marker;
        entity.m_bSelected = c.Selected;
        entity.SetPosition(c.Position);
        entity.UpdateMiniMapMarker();
        EXPECT_EQ(entity.m_nMiniMapMarker, c.Marked ? 0 : -1);
        EXPECT_EQ(minimap.m_iSpriteCount, c.Marked ? 1 : 0);
        if (c.Marked) {
            // Colours are 0xAARRGGBB: opaque green for a selected body, opaque red otherwise.
            EXPECT_EQ(minimap.m_Sprites[0].color, c.Selected ? 0xFF00FF00u : 0xFFFF0000u);
        }
    }
    // The last body was marked; going, it took its marker off the map.
    EXPECT_EQ(minimap.m_Sprites[0].texture, nullptr);
    // The minimap is declared after the UI and so is destroyed before it. Clearing the pointer
    // keeps the UI from going down with a dangling one.
    ui.m_pMiniMap = nullptr;
}

// The element gives nothing but the two names, so every value checked comes from a default, from
// the loaded model or from the character.
TEST_F(ChrEntityTest, ElementDefaultsTakeTheModelsSize) {
    auto entity = Read(R"(<ChrEntity Name="Tank_1" CharacterName="tank"/>)");
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(Fatals().empty());
    ASSERT_NE(entity->m_pEntity, nullptr);
    ASSERT_NE(entity->m_pCharacter, nullptr);
    EXPECT_EQ(entity->m_pEntity->Name, "Tank_1");
    EXPECT_EQ(entity->GetName(), "Tank_1");
    EXPECT_NE(entity->m_pEntity->GetFlags() & 0x4000u, 0u);
    EXPECT_EQ(entity->m_pEntity->MotionFlag, 1);
    ExpectNear(entity->m_vPosition, D3DXVECTOR3(0, 0, 0));
    ExpectNear(entity->m_vScale, D3DXVECTOR3(1, 1, 1));
    ExpectNear(entity->m_vLoadedScale, D3DXVECTOR3(1, 1, 1));
    EXPECT_FALSE(entity->m_bMovable);
    EXPECT_FLOAT_EQ(entity->m_fAnimSpeed, 1.0f);
    EXPECT_FLOAT_EQ(entity->m_fRotationSpeed, 10.0f);
    EXPECT_FLOAT_EQ(entity->m_fVelocity, 10.0f);
    EXPECT_FLOAT_EQ(entity->m_fVelocityNet, -1.0f);
    // The extents must be positive first; otherwise the decal checks below would also pass with
    // zero on both sides.
    EXPECT_GT(entity->m_vModelExtents.x, 0.0f);
    EXPECT_GT(entity->m_vModelExtents.z, 0.0f);
    // The decal lies flat on the ground, so its height is the model's depth along z and not its y
    // extent.
    EXPECT_FLOAT_EQ(entity->m_fDecalWidth, entity->m_vModelExtents.x);
    EXPECT_FLOAT_EQ(entity->m_fDecalHeight, entity->m_vModelExtents.z);
    EXPECT_FLOAT_EQ(entity->m_fLightingDecalSize, 600.0f);
    EXPECT_EQ(entity->m_pLightingDecal, nullptr); // the character names no lighting decal
    // The character's colours and marker came along.
    EXPECT_EQ(entity->m_MarkerNormalColor, entity->m_pCharacter->m_MarkerNormalColor);
    EXPECT_EQ(entity->m_DecalNotSelColor, 0xFFFFFF00u);
}

// The children are compared as an ordered list, so a reordered, added or dropped element fails the
// test. VelocityNet is read as 5 and still absent from the saved list.
TEST_F(ChrEntityTest, SaveWritesItsOrderAndNeverVelocityNet) {
    auto entity = Read(R"(<ChrEntity Name="T" CharacterName="tank">
        <Position x="1" y="2" z="3"/><Rotation x="0" y="45" z="0"/><Scale x="2" y="2" z="2"/>
        <Movable x="1"/><Velocity x="140"/><VelocityNet x="5"/><RotationSpeed x="3"/>
        <DecalWidth x="70"/><DecalHeight x="80"/><LightingDecalSize x="90"/></ChrEntity>)");
    ASSERT_NE(entity, nullptr);
    EXPECT_FLOAT_EQ(entity->m_fVelocityNet, 5.0f);
    ExpectNear(entity->m_vLoadedScale, D3DXVECTOR3(2, 2, 2));
    const std::unique_ptr<TXMLDoc> doc = Empty("Units");
    TXMLNode* element = entity->Save(doc->GetRoot("Units"));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetName(), "ChrEntity");
    EXPECT_EQ(element->GetAttribute("Name", ""), "T");
    EXPECT_EQ(element->GetAttribute("CharacterName", ""), "tank");
    std::vector<std::string> names;
    for (TXMLNode* child : TXMLGetChildren(element))
        names.push_back(child->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Position", "Rotation", "Scale", "Movable",
                                               "CurrentAnimSpeed", "RotationSpeed", "Velocity",
                                               "DecalWidth", "DecalHeight", "LightingDecalSize"}));
    // Loads straight from the saved node without going through text, which works because the
    // document that owns the node is still alive.
    BLChrEntity again;
    again.Load(element);
    ExpectNear(again.m_vPosition, D3DXVECTOR3(1, 2, 3));
    ExpectNear(again.m_vRotation, D3DXVECTOR3(0, 45, 0));
    EXPECT_TRUE(again.m_bMovable);
    EXPECT_FLOAT_EQ(again.m_fVelocity, 140.0f);
    EXPECT_FLOAT_EQ(again.m_fRotationSpeed, 3.0f);
    EXPECT_FLOAT_EQ(again.m_fDecalWidth, 70.0f);
    EXPECT_FLOAT_EQ(again.m_fDecalHeight, 80.0f);
    EXPECT_FLOAT_EQ(again.m_fLightingDecalSize, 90.0f);
    EXPECT_FLOAT_EQ(again.m_fVelocityNet, -1.0f); // not written, so back at its default
}

// The two entities share the character and the mesh object behind it, but each has an engine
// entity of its own. Adding to or changing the shared parts therefore affects every body of that
// character.
TEST_F(ChrEntityTest, EntitiesShareOneCharacterLoadedOnce) {
    for (const char* name : {"A", "B"})
        Entities.push_back(
            Read(std::string("<ChrEntity Name=\"") + name + "\" CharacterName=\"tank\"/>"));
    // Fatal unless exactly one character is listed, as front() on an empty list is undefined.
    ASSERT_EQ(App.m_Characters.size(), 1u);
    EXPECT_EQ(Entities[0]->m_pCharacter, App.m_Characters.front());
    EXPECT_EQ(Entities[1]->m_pCharacter, App.m_Characters.front());
    EXPECT_NE(Entities[0]->m_pEntity, Entities[1]->m_pEntity);
    EXPECT_EQ(Entities[0]->m_pEntity->Object, Entities[1]->m_pEntity->Object);
}

TEST_F(ChrEntityTest, AFailedCharacterIsReportedAndNotListed) {
    auto entity =
        Read(R"(<ChrEntity Name="X" CharacterName="none"><Velocity x="140"/></ChrEntity>)");
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(Fatals(), (std::vector<Fatal>{{"CreateZKChrEntity() failed", "Error"}}));
    EXPECT_TRUE(App.m_Characters.empty());
    EXPECT_EQ(entity->m_pEntity, nullptr);
    // Zero is neither the 140 in the element nor the 10 used when Velocity is left out: Load stops
    // before it reaches the element's values.
    EXPECT_FLOAT_EQ(entity->m_fVelocity, 0.0f); // the rest stays unread
    // A later entity of a good character is not held back by it.
    Fatals().clear();
    auto good = Read(R"(<ChrEntity Name="Y" CharacterName="tank"/>)");
    EXPECT_TRUE(Fatals().empty());
    EXPECT_EQ(App.m_Characters.size(), 1u);
}

// A copy shares the character but gets a separate engine entity. Unlike saving and loading, it
// carries VelocityNet over, here 200. CopyFrom returns the copy itself on success.
TEST_F(ChrEntityTest, CopyFromMakesItsOwnEngineEntityWithTheSameValues) {
    auto prototype = Read(R"(<ChrEntity Name="P" CharacterName="tank">
        <Position x="5" y="0" z="7"/><Velocity x="140"/><VelocityNet x="200"/>
        <Movable x="1"/><DecalWidth x="33"/></ChrEntity>)");
    ASSERT_NE(prototype, nullptr);
    BLChrEntity copy;
    EXPECT_EQ(copy.CopyFrom(prototype.get()), &copy);
    ASSERT_NE(copy.m_pEntity, nullptr);
    EXPECT_NE(copy.m_pEntity, prototype->m_pEntity);
    EXPECT_EQ(copy.m_pCharacter, prototype->m_pCharacter);
    EXPECT_EQ(copy.m_Name, "P");
    ExpectNear(copy.m_vPosition, D3DXVECTOR3(5, 0, 7));
    EXPECT_FLOAT_EQ(copy.m_fVelocity, 140.0f);
    EXPECT_FLOAT_EQ(copy.m_fVelocityNet, 200.0f);
    EXPECT_TRUE(copy.m_bMovable);
    EXPECT_FLOAT_EQ(copy.m_fDecalWidth, 33.0f);
    ExpectNear(copy.m_vModelExtents, prototype->m_vModelExtents);

    BLChrEntity broken; // a body whose character cannot load
    broken.m_CharacterName = "none";
    BLChrEntity other;
    // Failure shows only in the null result; in contrast to Load, no fatal report is made.
    EXPECT_EQ(other.CopyFrom(&broken), nullptr);
    EXPECT_EQ(other.m_pEntity, nullptr);
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(ChrEntityTest, ALightingDecalWaitsHiddenUnderTheBody) {
    TempFolder::Write(Root + "Media/Textures/light.dds", CharacterWorld::Dds(0xFFFFFFFF));
    auto entity = Read(R"(<ChrEntity Name="L" CharacterName="tank"/>)");
    ASSERT_NE(entity, nullptr);
    ASSERT_FALSE(App.m_Characters.empty());
    // The name is set after the entity was loaded, so Load made no decal and the explicit call
    // below is what creates it.
    App.m_Characters.front()->m_LightingDecalTextureName = "light.dds";
    entity->CreateLightingDecal();
    ASSERT_NE(entity->m_pLightingDecal, nullptr);
    EXPECT_FALSE(entity->m_pLightingDecal->m_bAlive);
    EXPECT_TRUE(entity->m_pLightingDecal->m_bLightSource);
    // The element names no LightingDecalSize, so both sides take the default of 600.
    EXPECT_FLOAT_EQ(entity->m_pLightingDecal->m_fWidth, 600.0f);
    EXPECT_FLOAT_EQ(entity->m_pLightingDecal->m_fHeight, 600.0f);
    EXPECT_EQ(entity->m_pLightingDecal->m_strTextureFile, "light.dds");
}

// Made tells whether an engine entity must result, and a fatal report is expected exactly when it
// does not. The two names with ".." would lead back to the existing tank model if simply joined to
// the folder, so their failure is a refusal and not a missing file. Odd numbers do not stop the
// load.
TEST_F(ChrEntityTest, HostileElementsFailCleanly) {
    const std::string longName(5000, 'a');
    const struct {
        std::string Xml;
        bool Made;
    } cases[] = {
        {R"(<ChrEntity/>)", false},
        {R"(<ChrEntity Name="A" CharacterName="../CHR/tank"/>)", false},
        {R"(<ChrEntity Name="A" CharacterName="..\CHR\tank"/>)", false},
        {R"(<ChrEntity Name="A" CharacterName="/tmp/tank"/>)", false},
        {"<ChrEntity Name=\"A\" CharacterName=\"" + longName + "\"/>", false},
        {R"(<ChrEntity Name="A" CharacterName="tank"><Position x="nan" y="inf" z="-inf"/>
            <Scale x="1e38" y="-1e38" z="0"/><LightingDecalSize x="-5"/></ChrEntity>)",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Xml.substr(0, 80));
        Fatals().clear();
        auto entity = Read(c.Xml);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->m_pEntity != nullptr, c.Made);
        EXPECT_EQ(Fatals().empty(), c.Made);
        // Both calls must cope with an entity that has no engine entity, and in the last case with
        // infinite and NaN coordinates.
        entity->Update(0.1f);
        entity->UpdateModelExtents();
    }
    EXPECT_EQ(App.m_Characters.size(), 1u); // only the good one is kept
}

} // namespace
