// Neutral covers and bunkers: places from the model's place frames (count,
// squads, positions, turns, the cap at ten), the model name's checks, the
// model from the units file and back, places, rally point and blocked cells
// following a move or a turn, the neutral bunker's born point on a client,
// message 196 both ways, and damage only on a cover with motions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Game/Units/Buildings/BuildingWorld.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Net/BL_NetPacketPools.h"
#include "Support/TempFolder.h"
#include "Units/Types/BL_NeutralBunker.h"
#include "Units/Types/SE_NeutralCover.h"

namespace {

using BuildingWorld::At;
using BuildingWorld::Cell;

// %g keeps six significant digits and drops trailing zeros, so 150 becomes "150" and 0.5 stays
// "0.5". From a million up it would switch to an exponent; the sizes used here stay far below
// that.
std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A box (x0..x1, 0..height, z0..z1) as a mesh of one material.
std::string BoxMesh(double x0, double z0, double x1, double z1, double height) {
    std::string t = "Mesh Body {\n8;\n";
    // Corners 0 to 3 go round the floor and 4 to 7 repeat them at the top, so corner i + 4 stands
    // above corner i. The face list below depends on this order.
    const double c[8][3] = {{x0, 0, z0},      {x1, 0, z0},      {x1, 0, z1},      {x0, 0, z1},
                            {x0, height, z0}, {x1, height, z0}, {x1, height, z1}, {x0, height, z1}};
    for (const auto& v : c)
        t += Num(v[0]) + "," + Num(v[1]) + "," + Num(v[2]) + ";\n";
    // Twelve triangles, two for each side of the box: 0,4,5 and 0,5,1 make the side at z0, and the
    // last two pairs are the top and the floor. The 12 here, the 12 in the material list and the
    // loop that fills it must agree.
    t += "12;\n3,0,4,5;\n3,0,5,1;\n3,1,5,6;\n3,1,6,2;\n3,2,6,7;\n3,2,7,3;\n"
         "3,3,7,4;\n3,3,4,0;\n3,4,7,6;\n3,4,6,5;\n3,0,1,2;\n3,0,2,3;\n";
    t += "MeshTextureCoords {\n8;\n0,0;\n1,0;\n1,1;\n0,1;\n0,1;\n1,1;\n1,0;\n0,0;\n}\n";
    t += "MeshMaterialList {\n1;\n12;\n";
    for (int i = 0; i < 12; ++i)
        t += "0;\n";
    // The closing braces end the effect, the material, the material list and the mesh, in that
    // order, so the caller can go straight on with child frames.
    t += "Material {\n0.5,0.5,0.5,1;\n8;\n1,1,1;\n0,0,0;\n"
         "EffectInstance {\n\"StaticMeshZKO.fx\";\n}\n}\n}\n}\n";
    return t;
}

// A place frame at (x, 0, z) turned by sin and cos of its yaw.
std::string PlaceFrame(int number, double x, double z, double sine, double cosine) {
    // The matrix is written row by row, with the turn in the first and third rows and the position
    // in the last. A sine of 0 and a cosine of -1 give a third row of 0,0,-1, which is a half
    // turn.
    char text[256];
    std::snprintf(text, sizeof text,
                  "Frame dummy_place_%02d {\nFrameTransformMatrix {\n"
                  "%g,0,%g,0,0,1,0,0,%g,0,%g,0,%g,0,%g,1;\n}\n}\n",
                  number, cosine, -sine, sine, cosine, x, z);
    return text;
}

// A wall 2800 long (x), 100 deep and 150 high with `places` place frames
// along its south side, 200 apart, facing south (yaw 180) - and, when
// `animated`, a motion on its body.
std::string WallModel(int places, bool animated = false) {
    std::string t = "xof 0303txt 0032\n";
    if (animated)
        t += "AnimTicksPerSecond {\n100;\n}\n";
    t += "Frame Wall {\nFrameTransformMatrix {\n1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;\n}\n";
    t += BoxMesh(-1400, -50, 1400, 50, 150);
    // Frames are numbered from 1 while the cover's places count from 0. Place i stands at x =
    // -1300 + 200 * i: eight places end at 100 and twelve at 900, still within the wall's 1400.
    for (int i = 0; i < places; ++i)
        t += PlaceFrame(i + 1, -1300 + 200 * i, -150, 0, -1);
    // Closes the Wall frame only after the places, which makes them its children; their positions
    // are therefore relative to the wall.
    t += "}\n";
    // Two position keys, at tick 0 and tick 100, sink the wall by 100. At 100 ticks a second the
    // motion lasts one second.
    if (animated)
        t += "AnimationSet Break {\nAnimation {\n{ Wall }\nAnimationKey {\n2;\n2;\n0;\n3;\n0,0,0;\n"
             "100;\n3;\n0,-100,0;\n}\n}\n}\n";
    return t;
}

// Two place frames turned a quarter each way (the third row's m33 is 0).
std::string QuarterTurnModel() {
    std::string t = "xof 0303txt 0032\nFrame Post {\nFrameTransformMatrix {\n"
                    "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;\n}\n";
    t += BoxMesh(-100, -100, 100, 100, 100);
    // Sine 1 with cosine 0 is a yaw of 90, and sine -1 is -90. The angle cannot come from dividing
    // the sine by the cosine here.
    t += PlaceFrame(1, 200, 0, 1, 0);
    t += PlaceFrame(2, -200, 0, -1, 0);
    return t + "}\n";
}

// Writes small text models into a temporary game root and makes covers and neutral bunkers from
// prototypes of its own. Most tests load a model into a cover, let Update or UpdatePlaces work out
// the places again, and then compare them with the numbers the model was written from.
class NeutralCoverTest : public BuildingWorld::Fixture {
protected:
    // The root folder, the effect and the models are on disk before the device starts, and the
    // prototypes come last, before any test asks for a building.
    NeutralCoverTest() {
        Root = Folders.Temp.Path + "/root/";
        g_GameSettings.RootDir = Root;
        const auto effect =
            TempFolder::Read(std::string(ORVANE_TEST_DATA) + "/../Media/ShaderFX/StaticMeshZKO.fx");
        // The models name their effect without a folder, so a copy is put in each of these two.
        for (const char* folder : {"Media/Textures/", "Media/ShaderFX/"}) {
            std::filesystem::create_directories(Root + folder);
            TempFolder::Write(Root + folder + "StaticMeshZKO.fx", effect);
        }
        std::filesystem::create_directories(Root + "Media/ZKO/Cover");
        // The number in the file name is the number of place frames: p7.x has seven.
        for (int places : {0, 7, 8, 12})
            TempFolder::Write(Root + "Media/ZKO/Cover/p" + std::to_string(places) + ".x",
                              WallModel(places));
        TempFolder::Write(Root + "Media/ZKO/Cover/animated.x", WallModel(8, true));
        TempFolder::Write(Root + "Media/ZKO/Cover/quarter.x", QuarterTurnModel());
        StartDevice();
        for (int type : {51, 53}) {
            // A reference to the table's slot, so the assignment below puts the new prototype into
            // the table itself.
            BLUnit*& prototype = g_pBLAllUnits->m_Prototypes[type];
            prototype =
                type == 51 ? new BLNeutralBunker("prototype") : new SENeutralCover("prototype");
            prototype->m_bPrototype = true;
            // The damage test measures against this 1000.
            prototype->m_fMaxHealth = prototype->m_fHealth = 1000.0f;
        }
    }
    // Some tests leave a network mode set, by connecting a peer or by stopping at a failed ASSERT;
    // the base fixture is torn down with the mode back at 0.
    ~NeutralCoverTest() override { App.BLNetMode = 0; }
    // Gives null when the building made is not a cover. Without a model name the cover keeps what
    // it was created with. The false loads quietly, where the message tests pass true to have the
    // name sent.
    SENeutralCover* Cover(const D3DXVECTOR3& at, const std::string& model = "") {
        auto* cover = dynamic_cast<SENeutralCover*>(Building(0, at, 53));
        if (cover && !model.empty())
            cover->LoadCoverObject(model, false);
        return cover;
    }
    // The tests compare this pointer before and after a load: the same entity means the model was
    // kept, another one that it was replaced.
    static Zelkor::ZKEntityX* Entity(const BLUnit* unit) {
        return unit->m_pModel ? unit->m_pModel->m_pEntity : nullptr;
    }
    // Takes the column first, as At does, while the path finder wants the row first.
    bool Passable(int column, int row) const {
        return AI->m_pPathFinder->IsCellPassable(row, column, 0);
    }
    // The element of a units file, parsed from text.
    TXMLNode* Parse(const std::string& text) {
        const std::string path = Folders.Temp.Path + "/units.xml";
        TempFolder::Write(path, "<Units>" + text + "</Units>");
        // Parsed owns the document, so a node handed out is good only until the next Parse or the
        // end of the test.
        Parsed.reset(TXMLDoc::CreateFromFile(path));
        return Parsed ? Parsed->GetRoot("Units")->FindChild("Unit") : nullptr;
    }

    // Ends in a slash, so that folder and file names can be appended directly.
    std::string Root;
    std::unique_ptr<TXMLDoc> Parsed;
};

TEST_F(NeutralCoverTest, PlacesAndSquadsComeFromThePlaceFrames) {
    // The squads fit four places each, rounded down: 8 gives 2, 7 gives 1, and the ten places kept
    // from p12 give 2.
    const struct {
        const char* Model;
        int Places, Squads;
        bool Logged;
    } cases[] = {
        {"Cover/p8.x", 8, 2, false},
        {"Cover/p7.x", 7, 1, false},
        {"Cover/p0.x", 0, 0, false},
        // The place table holds ten: the first ten frames are used.
        {"Cover/p12.x", 10, 2, true},
    };
    for (const auto& c : cases) {
        SENeutralCover* cover = Cover(At(8, 8), c.Model);
        ASSERT_NE(cover, nullptr);
        cover->Update(1.0f);
        EXPECT_EQ(cover->m_sCoverObject, c.Model);
        EXPECT_EQ(cover->m_iPlaces, c.Places) << c.Model;
        EXPECT_EQ(cover->m_iSquadCount, c.Squads) << c.Model;
        for (int i = 0; i < cover->m_iPlaces; ++i) {
            const BunkerPlace& place = cover->m_Places[i];
            EXPECT_EQ(place.Number, i);
            // With the cover's centre at x 8500, place 0 is expected at 7200 and place 7 at 8600,
            // all of them 150 south of the centre.
            EXPECT_NEAR(place.Position.x, At(8, 8).x - 1300 + 200 * i, 0.5f) << c.Model << i;
            EXPECT_NEAR(place.Position.z, At(8, 8).z - 150, 0.5f) << c.Model << i;
            // 180 and -180 are the same direction, so the sign is left out.
            EXPECT_NEAR(std::fabs(place.Rotation), 180.0f, 0.01f);
        }
    }
    const bool capped =
        MainLog().find("has 12 place dummies, only the first 10 are used") != std::string::npos;
    EXPECT_TRUE(capped);
}

TEST_F(NeutralCoverTest, AQuarterTurnedFrameWithoutCosineFacesPlusOrMinusNinety) {
    SENeutralCover* cover = Cover(At(8, 8), "Cover/quarter.x");
    cover->UpdatePlaces();
    ASSERT_EQ(cover->m_iPlaces, 2);
    EXPECT_FLOAT_EQ(cover->m_Places[0].Rotation, 90.0f);
    EXPECT_FLOAT_EQ(cover->m_Places[1].Rotation, -90.0f);
    // Two places are too few for one squad.
    EXPECT_EQ(cover->m_iSquadCount, 0);
}

TEST_F(NeutralCoverTest, UnsafeOrMissingModelNamesKeepTheModel) {
    // With a peer connected, a refused name that was sent all the same would show up in
    // HostMessages.
    ConnectPeer(1);
    SENeutralCover* cover = Cover(At(8, 8), "Cover/p7.x");
    cover->UpdatePlaces();
    Zelkor::ZKEntityX* before = Entity(cover);
    ASSERT_NE(before, nullptr);
    // The last name hides a zero byte after "Cover/p8.x". Read as a C string it would name a model
    // that exists, and the cover would end up with eight places instead of seven.
    const std::string names[] = {"../x",     "/etc/x",
                                 "\\etc\\x", "Cover/../../x",
                                 "C:/x",     std::string(300, 'a'),
                                 "",         std::string("Cover/p8.x\0", 11)};
    for (const std::string& name : names) {
        // Emptied for each name, so that what is found afterwards can only come from this load.
        BLNetPacketPools::Host().Clear();
        cover->LoadCoverObject(name, true);
        cover->UpdatePlaces();
        EXPECT_EQ(Entity(cover), before) << name.size();
        EXPECT_EQ(cover->m_sCoverObject, "Cover/p7.x");
        EXPECT_EQ(cover->m_iPlaces, 7);
        // Nothing reaches the peer either.
        EXPECT_TRUE(HostMessages().empty()) << name.size();
    }
    EXPECT_NE(MainLog().find("SENeutralCover::LoadCoverObject, refused model name"),
              std::string::npos);
    // A sound name that names no file keeps the model too.
    cover->LoadCoverObject("Cover/none.x", false);
    EXPECT_EQ(Entity(cover), before);
    // 255 bytes are still a name.
    EXPECT_TRUE(SENeutralCover::IsCoverNameSafe(std::string(255, 'a')));
    // The limit lies between 255 and 256 bytes, and this pair pins both sides of it.
    EXPECT_FALSE(SENeutralCover::IsCoverNameSafe(std::string(256, 'a')));
}

TEST_F(NeutralCoverTest, TheUnitsFileGivesTheModelAndSavesItBack) {
    SENeutralCover* cover = Cover(At(2, 2), "Cover/p7.x");
    Zelkor::ZKEntityX* before = Entity(cover);
    // Without a CoverObject the model stays; the rest is read all the same.
    cover->Load(Parse(R"(<Unit Name="C" Type="NeutralCover">
        <Position x="12500" y="0" z="12500"/></Unit>)"));
    EXPECT_EQ(Entity(cover), before);
    EXPECT_FLOAT_EQ(cover->GetPosition().x, 12500.0f);
    cover->Update(1.0f);
    // Load has moved the cover, but the places are checked only after an Update; place 0 then
    // stands at 12500 - 1300 = 11200.
    EXPECT_NEAR(cover->m_Places[0].Position.x, 12500.0f - 1300.0f, 0.5f);

    cover->Load(Parse(R"(<Unit Name="C" Type="NeutralCover">
        <Position x="8500" y="0" z="8500"/><PlayerNumber x="-1"/>
        <CoverObject Name="Cover/p8.x"/></Unit>)"));
    // The entity differs because this element does name a model, and the eight places below show
    // that it is the one from the file.
    EXPECT_NE(Entity(cover), before);
    EXPECT_FLOAT_EQ(cover->GetPosition().x, 8500.0f);
    cover->Update(1.0f);
    EXPECT_EQ(cover->m_iPlaces, 8);
    EXPECT_NEAR(cover->m_Places[0].Position.x, 8500.0f - 1300.0f, 0.5f);

    // Saves into a fresh document, so the name found below was written by Save and not left over
    // from the parsed text.
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* units = doc->CreateNode("Units");
    doc->SetRoot(units);
    TXMLNode* saved = cover->Save(units);
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->FindChild("CoverObject"), nullptr);
    EXPECT_EQ(saved->FindChild("CoverObject")->GetAttribute("Name", ""), "Cover/p8.x");
}

TEST_F(NeutralCoverTest, MovingOrTurningTheCoverMovesPlacesRallyPointAndBlockedCells) {
    SENeutralCover* cover = Cover(At(8, 8), "Cover/p8.x");
    cover->Update(1.0f);
    // The wall spans x 7100..9900 at row 8.
    EXPECT_EQ(std::vector<int>(cover->m_FootprintRect, cover->m_FootprintRect + 4),
              (std::vector<int>{7, 8, 9, 8}));
    for (int column : {7, 8, 9})
        EXPECT_FALSE(Passable(column, 8)) << column;
    // Free now and blocked after the move, so the later check on column 10 cannot pass by chance.
    EXPECT_TRUE(Passable(10, 8));

    // Move only marks the places as out of date; Update works them out and clears the mark.
    // Shifted by 3000, the wall spans 10100 to 12900, which is columns 10 to 12.
    cover->Move({3000.0f, 0.0f, 0.0f});
    EXPECT_TRUE(cover->m_bPlacesDirty);
    cover->Update(1.0f);
    EXPECT_FALSE(cover->m_bPlacesDirty);
    EXPECT_EQ(std::vector<int>(cover->m_FootprintRect, cover->m_FootprintRect + 4),
              (std::vector<int>{10, 8, 12, 8}));
    EXPECT_EQ(std::vector<int>(cover->m_FixedFootprint, cover->m_FixedFootprint + 4),
              (std::vector<int>{10, 8, 12, 8}));
    // The cells of the old position have to be given back, or units would walk round a wall that
    // is no longer there.
    for (int column : {7, 8, 9})
        EXPECT_TRUE(Passable(column, 8)) << column;
    for (int column : {10, 11, 12})
        EXPECT_FALSE(Passable(column, 8)) << column;
    EXPECT_NEAR(cover->m_Places[0].Position.x, At(11, 8).x - 1300.0f, 0.5f);
    const float radius = Entity(cover)->BoundingSphere.Radius;
    // The sphere has to reach past the wall's half length of 1400; a smaller radius would mean
    // that the bounds do not fit the model.
    ASSERT_GT(radius, 1400.0f);
    const D3DXVECTOR3 fromCover = cover->m_vRallyPoint - cover->GetPosition();
    // The distance is measured on the ground, without the height, and the factor 1.0001 allows for
    // rounding.
    EXPECT_LE(std::sqrt(fromCover.x * fromCover.x + fromCover.z * fromCover.z),
              radius * 1.5f * 1.0001f);

    // A quarter turn takes the places round the cover's centre.
    cover->SetRotation({0.0f, 90.0f, 0.0f});
    cover->Update(1.0f);
    const D3DXVECTOR3 centre = cover->GetPosition();
    const D3DXVECTOR3 place = cover->m_Places[0].Position - centre;
    // Turning must not change the distance from the centre: 1300 along the wall and 150 in front
    // of it give about 1308.6 before and after.
    EXPECT_NEAR(std::sqrt(place.x * place.x + place.z * place.z), std::hypot(1300.0f, 150.0f),
                1.0f);
    EXPECT_NEAR(std::fabs(cover->m_Places[0].Rotation), 90.0f, 0.01f);
    // The turned wall runs along the column of its centre.
    EXPECT_EQ(cover->m_FootprintRect[0], 11);
    EXPECT_EQ(cover->m_FootprintRect[2], 11);
}

TEST_F(NeutralCoverTest, ANeutralBunkerFollowsItsBornPointOnlyOnAClient) {
    for (int mode : {0, 1, 2}) {
        auto* bunker = dynamic_cast<BLNeutralBunker*>(Building(0, At(4, 4), 51));
        ASSERT_NE(bunker, nullptr);
        EXPECT_EQ(bunker->m_iUnitType, 51);
        EXPECT_EQ(bunker->m_iFootprintRadius, 2);
        bunker->m_vSpawnPointDelta = {1.0f, 0.0f, 0.0f};
        // The born point is worked out at the old position and the bunker moved afterwards, so it
        // stays behind unless Update refreshes it.
        bunker->UpdateBornPoint();
        bunker->SetPosition(At(6, 4));
        // The mode is set for the Update alone; the next round's bunker is built in mode 0 again.
        App.BLNetMode = mode;
        bunker->Update(1.0f);
        App.BLNetMode = 0;
        // A delta of 1 counts as one cell. Mode 2 expects the point one cell beyond column 6,
        // modes 0 and 1 still one cell beyond column 4.
        const float expected = (mode == 2 ? At(6, 4).x : At(4, 4).x) + Cell;
        EXPECT_FLOAT_EQ(bunker->m_vSpawnPoint.x, expected) << mode;
    }
}

TEST_F(NeutralCoverTest, AnimationTablesOfBothKinds) {
    auto* bunker = dynamic_cast<BLNeutralBunker*>(Building(0, At(4, 4), 51));
    SENeutralCover* cover = Cover(At(8, 8));
    // Every slot is checked, so an entry added to either table by mistake shows up as well as a
    // missing one.
    for (int slot = 0; slot < BLUnit::AnimationSlotCount; ++slot) {
        EXPECT_EQ(bunker->GetAnimationIndex(slot), slot == 0 ? 2 : 0) << slot;
        EXPECT_EQ(cover->GetAnimationIndex(slot), slot == 14 ? 1 : 0) << slot;
    }
    EXPECT_EQ(cover->m_iUnitType, 53);
    EXPECT_EQ(cover->m_iFootprintRadius, 0);
}

TEST_F(NeutralCoverTest, Message196CarriesTheNameAndThePeerLoadsIt) {
    ConnectPeer(1);
    SENeutralCover* cover = Cover(At(8, 8));
    // Drops whatever making the cover has queued, leaving only the message of the load below.
    BLNetPacketPools::Host().Clear();
    cover->LoadCoverObject("Cover/p8.x", true);
    const std::string id = "00 00 00 08";
    // c4 is 196, followed by the four id bytes, the length 10 with its low byte first, and the ten
    // characters of "Cover/p8.x" without a closing zero.
    EXPECT_EQ(HostMessages(),
              std::vector<std::string>{"c4 " + id + " 0a 00 00 00 43 6f 76 65 72 2f 70 38 2e 78"});
    App.BLNetMode = 0;

    // Starts from p7, so that loading p8 changes both the entity and the number of places.
    SENeutralCover* replica = Cover(At(4, 4), "Cover/p7.x");
    Zelkor::ZKEntityX* before = Entity(replica);
    // The length is passed apart from the name, so a body can claim more or less than it carries.
    // The cast to unsigned turns -1 into four ff bytes.
    const auto body = [](std::int32_t length, const std::string& name) {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(std::uint32_t(length) >> (8 * i)));
        bytes.insert(bytes.end(), name.begin(), name.end());
        return bytes;
    };
    const struct {
        std::vector<std::uint8_t> Body;
        const char* What;
    } refused[] = {
        {{0x0a, 0x00}, "short header"},
        {body(-1, ""), "negative length"},
        {body(20, "Cover/p8.x"), "length beyond the body"},
        {body(300, std::string(300, 'a')), "300-byte name"},
        {body(4, "../x"), "parent folder"},
        {body(6, "/etc/x"), "absolute"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(replica->ReceiveCoverObject(c.Body.data(), c.Body.size())) << c.What;
        EXPECT_EQ(Entity(replica), before) << c.What;
    }
    const auto good = body(10, "Cover/p8.x");
    EXPECT_TRUE(replica->ReceiveCoverObject(good.data(), good.size()));
    EXPECT_NE(Entity(replica), before);
    // No Update comes in between: receiving the name has to refresh places and squads by itself.
    EXPECT_EQ(replica->m_iPlaces, 8);
    EXPECT_EQ(replica->m_iSquadCount, 2);
}

TEST_F(NeutralCoverTest, OnlyACoverWithMotionsTakesDamage) {
    SENeutralCover* still = Cover(At(4, 4), "Cover/p8.x");
    SENeutralCover* breaking = Cover(At(10, 10), "Cover/animated.x");
    // Makes sure that the reader took the motion from the file, since without a controller this
    // cover would be no different from the still one.
    ASSERT_NE(Entity(breaking)->AnimController, nullptr);
    still->TakeDamage(nullptr, 300.0f, 0);
    breaking->TakeDamage(nullptr, 300.0f, 0);
    EXPECT_FLOAT_EQ(still->m_fHealth, 1000.0f);
    // Only a loss is asked for, not a fixed amount.
    EXPECT_LT(breaking->m_fHealth, 1000.0f);
}

TEST_F(NeutralCoverTest, TheDataTreesCoversHoldTwoSquadsAndLevel60PlacesOneCoverAndFourBunkers) {
    // Leaves the temporary root for the generated data tree, so the covers and the level below are
    // the game's own files.
    g_GameSettings.RootDir = std::string(ORVANE_BINARY_DIR) + "/";
    for (const char* model : {"Cover/wall01.x", "Cover/ruin01.x"}) {
        SENeutralCover* cover = Cover(At(8, 8), model);
        cover->UpdatePlaces();
        EXPECT_EQ(cover->m_sCoverObject, model);
        EXPECT_EQ(cover->m_iPlaces, 8) << model;
        EXPECT_EQ(cover->m_iSquadCount, 2) << model;
    }
    TXMLDoc* level =
        TXMLDoc::CreateFromFile(g_GameSettings.MakeRootPath("Media/Levels/level60/units.xml"));
    ASSERT_NE(level, nullptr);
    // Parsed takes the document over, which frees it even if a later check ends the test.
    Parsed.reset(level);
    int bunkers = 0;
    std::string model;
    for (TXMLNode* unit : TXMLGetChildren(level->GetRoot("Units"))) {
        const std::string type = unit->GetAttribute("Type", "");
        // The comparison counts as 1 or 0, so this adds up the neutral bunkers.
        bunkers += type == "NeutralBunker";
        if (type == "NeutralCover" && unit->FindChild("CoverObject"))
            model = unit->FindChild("CoverObject")->GetAttribute("Name", "");
    }
    EXPECT_EQ(bunkers, 4);
    EXPECT_EQ(model, "Cover/wall01.x");
}

} // namespace
