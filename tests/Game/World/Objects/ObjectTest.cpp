/*
 * Drives BLObject through loading a model by relative path, reloading, destruction, naming, XML
 * saving and child removal. The ObjectTest cases share a fixture that builds a temporary game
 * root, points the global g_GameSettings.RootDir at it before any load, and collects the engine's
 * error texts in g_fatal. Leaks are looked for by comparing the engine's object resource count
 * before and after a step. The later tests need no model files and use plain TEST.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Engine/Models/Formats/XModelFixture.h"
#include "Support/CharacterFixture.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

namespace ObjectsObjectTestFile {

namespace {

using Zelkor::ZK;

// At namespace scope because the error handler is a lambda without captures and can reach nothing
// local to the fixture. SetUp clears it, so each test sees only its own errors.
std::vector<std::string> g_fatal;

// A game root with an .x tree and a ZKO house below "Media/ZKO".
class ObjectTest : public testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { g_fatal.push_back(text ? text : ""); });
        g_GameSettings.RootDir = Folder.Path + "/";
        std::filesystem::create_directories(Folder.Path + "/Media/Textures");
        // The tree's effect and textures are found below "Media/Textures".
        const std::string textures = Folder.Path + "/Media/Textures/";
        TempFolder::Write(textures + "fx/static.fx", XModel::kStaticEffect);
        TempFolder::Write(textures + "textures/wall.bmp", XModel::Bitmap(0xE04020));
        TempFolder::Write(textures + "textures/roof.bmp", XModel::Bitmap(0x2040E0));
        TempFolder::Write(Folder.Path + "/Media/ZKO/obj.trees/tree01.X",
                          XWriter::Write(XModel::StaticModel(), XWriter::Form::Text));
        const auto house = CharacterFixture::ZKOBytes(CharacterFixture::MakeTube("house-source"));
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on with an
        // empty house file.
        ASSERT_FALSE(house.empty());
        TempFolder::Write(Folder.Path + "/Media/ZKO/obj.house/house01.zko", house);
        // The same ZKO bytes under a name that contains ".x" but does not end in it: loading
        // succeeds only if the final extension decides.
        TempFolder::Write(Folder.Path + "/Media/ZKO/obj.house/house01.x.bak", house);
    }
    void TearDown() override { ZK.RegisterErrorHandler(nullptr); }
    TempFolder Folder;
};

TEST_F(ObjectTest, ExtensionPicksTheLoader) {
    HWND window = RecordingEngine::Start(64, 64); // .x hierarchies need a device
    ASSERT_NE(window, nullptr);
    const struct {
        const char* Path;
        int XModel;
    } cases[] = {
        {"obj.trees/tree01.X", 1},
        {"obj.house/house01.zko", 0},
        {"obj.house/house01.x.bak", 0}, // only an exact .x or .X is a hierarchy
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        BLObject object;
        ASSERT_TRUE(object.LoadModel(c.Path));
        EXPECT_EQ(object.m_bXModel, c.XModel);
        EXPECT_EQ(object.m_Name, c.Path);
        EXPECT_EQ(object.m_FullPath, Folder.Path + "/Media/ZKO/" + c.Path);
        ASSERT_NE(object.m_pModel, nullptr);
        // The casts check the model's real type independently of the m_bXModel flag; for each case
        // exactly one of the two must succeed.
        EXPECT_EQ(dynamic_cast<Zelkor::ZKObjectX*>(object.m_pModel) != nullptr, c.XModel == 1);
        EXPECT_EQ(dynamic_cast<Zelkor::ZKObject*>(object.m_pModel) != nullptr, c.XModel == 0);
    }
    EXPECT_TRUE(g_fatal.empty());
    // Each BLObject lived inside the loop body, so the models are released before the device
    // stops.
    RecordingEngine::Stop(window);
}

TEST_F(ObjectTest, PathsOutsideTheModelFolderAndMissingModelsFail) {
    // A copy outside "Media/ZKO" that the refused paths would reach.
    TempFolder::Write(Folder.Path + "/outside.zko",
                      TempFolder::Read(Folder.Path + "/Media/ZKO/obj.house/house01.zko"));
    // From Media/ZKO, "../../outside.zko" climbs two folders to the copy in the root, and
    // "obj.house/../../../outside.zko" enters one and climbs three to the same place. The file
    // exists there, so a missing file cannot explain the refusal. The last two stay inside the
    // folder but name nothing.
    for (const char* path :
         {"../../outside.zko", "obj.house/../../../outside.zko", "..\\..\\outside.zko",
          "C:\\models\\a.X", "/tmp/a.X", "\\outside.zko", "obj.none/none.X", "obj.none/none.zko"}) {
        SCOPED_TRACE(path);
        BLObject object;
        ASSERT_TRUE(object.LoadModel("obj.house/house01.zko"));
        Zelkor::ZKEngineResource* earlier = object.m_pModel;
        EXPECT_FALSE(object.LoadModel(path));
        EXPECT_EQ(object.m_pModel, earlier); // the earlier model stays
        EXPECT_EQ(object.m_Name, "obj.house/house01.zko");
    }
    // These failures return false without calling the error handler, unlike an empty path.
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(ObjectTest, EmptyPathIsReported) {
    BLObject object;
    EXPECT_FALSE(object.LoadModel(""));
    // Comparing the whole list demands exactly one report, carrying the text of the failed
    // condition.
    EXPECT_EQ(g_fatal, std::vector<std::string>{"!iFileName.empty()"});
    EXPECT_EQ(object.m_pModel, nullptr);
}

TEST_F(ObjectTest, ReloadReplacesTheModel) {
    BLObject object;
    ASSERT_TRUE(object.LoadModel("obj.house/house01.zko"));
    // Counted with the first model already loaded: a reload that left the old resource beside a
    // new one would raise the number.
    const int before = ZK.GetResourceList(Zelkor::ZK_RESOURCE_OBJECT)->GetNumResources();
    ASSERT_TRUE(object.LoadModel("obj.house/house01.zko"));
    EXPECT_EQ(ZK.GetResourceList(Zelkor::ZK_RESOURCE_OBJECT)->GetNumResources(), before);
}

TEST_F(ObjectTest, DestructorReleasesModelAndHeightPlane) {
    const int before = ZK.GetResourceList(Zelkor::ZK_RESOURCE_OBJECT)->GetNumResources();
    auto* terrain = new BLTerrain();
    auto* object = new BLObject();
    ASSERT_TRUE(object->LoadModel("obj.house/house01.zko"));
    terrain->m_pHeightPlane = object;
    // The object goes first while the terrain is still alive, so the test can read that the
    // terrain's pointer was cleared and not left dangling.
    delete object;
    EXPECT_EQ(terrain->m_pHeightPlane, nullptr);
    EXPECT_EQ(ZK.GetResourceList(Zelkor::ZK_RESOURCE_OBJECT)->GetNumResources(), before);
    delete terrain;
}

// The short name is the last folder and the file, joined by a forward slash whichever separator
// came in. A bare file name stays as it is, and "/d.X" keeps its slash because the folder part
// before it is empty.
TEST(ObjectNameTest, ShortModelName) {
    const struct {
        const char* Path;
        const char* Short;
    } cases[] = {
        {"a/b/c/d.X", "c/d.X"},
        {"d.X", "d.X"},
        {"c\\d.X", "c/d.X"},
        {"Media\\ZKO\\obj.trees\\tree01.X", "obj.trees/tree01.X"},
        {"Media/ZKO\\obj.trees/tree01.X", "obj.trees/tree01.X"},
        {"", ""},
        {"/d.X", "/d.X"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BLObject::GetShortModelName(c.Path), c.Short) << c.Path;
    EXPECT_EQ(BLPrependChar("bc", 'a'), "abc");
}

TEST(ObjectElementTest, SavesAndLoadsTheName) {
    TempFolder folder;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    ASSERT_NE(doc, nullptr);
    TXMLNode* root = doc->CreateNode("Objects");
    ASSERT_TRUE(doc->SetRoot(root));
    BLObject object;
    object.m_Name = "obj.trees/tree01.X";
    TXMLNode* element = object.Save(root);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetName(), "Object");
    EXPECT_EQ(element->GetAttribute("Name", ""), "obj.trees/tree01.X");
    BLObject read;
    read.Load(element);
    EXPECT_EQ(read.m_Name, "obj.trees/tree01.X");
    EXPECT_EQ(read.m_pModel, nullptr); // the model is loaded separately
    EXPECT_EQ(object.Save(nullptr), nullptr);
}

TEST(ObjectChildrenTest, DeleteChildOnlyDeletesItsOwnEntities) {
    BLObject object;
    // On the heap because DeleteChild deletes what it finds in m_Entities; the pointer must not be
    // used after the successful call. The stranger is on the stack, so it has to be refused before
    // any delete.
    auto* own = new BLEntity();
    BLEntity stranger;
    object.m_Entities.push_back(own);
    EXPECT_FALSE(object.DeleteChild(&stranger));
    EXPECT_TRUE(object.DeleteChild(own));
    EXPECT_TRUE(object.m_Entities.empty());
    EXPECT_FALSE(object.DeleteChild(nullptr));
}

} // namespace

} // namespace ObjectsObjectTestFile
