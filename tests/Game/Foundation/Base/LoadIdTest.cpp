// Load ids and the variable serializer: slot reuse, ids taken back from
// elements (and the refused ones), the byte-wise order of saved members and
// group references resolved after loading.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Base/BL_VarSerializer.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Game/Foundation/UserFolders.h"
#include "Simulation/Core/BL_Group.h"
#include "Units/Model/BL_Unit.h"

namespace {

// Adds nothing to the generator, so the id handling is tested alone. Constructing one already
// takes an id.
struct Plain : BLLoadIdGenerator {};

class LoadIdTest : public testing::Test {
protected:
    // The id table is shared by all objects in the process. Trimming it before and after each test
    // lets the tests count on ids starting at 0.
    LoadIdTest() { BLLoadIdGenerator::TrimTable(); }
    ~LoadIdTest() override { BLLoadIdGenerator::TrimTable(); }
    std::unique_ptr<TXMLDoc> Doc{TXMLDoc::Create()};
    // Makes a new root element on each call. An empty id leaves the attribute out altogether
    // instead of writing an empty one.
    TXMLNode* Element(const std::string& id) {
        TXMLNode* node = Doc->CreateNode("Object");
        Doc->SetRoot(node);
        if (!id.empty())
            node->SetAttribute("Id", id);
        return node;
    }
};

TEST_F(LoadIdTest, FreedSlotsAreReusedLowestFirst) {
    ASSERT_EQ(BLLoadIdGenerator::TableSize(), 0u);
    auto a = std::make_unique<Plain>();
    auto b = std::make_unique<Plain>();
    auto c = std::make_unique<Plain>();
    EXPECT_EQ(a->m_nLoadId, 0);
    EXPECT_EQ(b->m_nLoadId, 1);
    EXPECT_EQ(c->m_nLoadId, 2);
    b.reset();
    Plain d;
    // Slot 1 is the lowest free one, so it is taken before the table grows to a fourth slot.
    EXPECT_EQ(d.m_nLoadId, 1);
    EXPECT_EQ(BLLoadIdGenerator::Find(1), &d);
}

TEST_F(LoadIdTest, LoadedIdMovesTheObjectAndDisplacesTheHolder) {
    Plain objects[6];
    ASSERT_EQ(objects[5].m_nLoadId, 5);
    // The object leaves slot 5 empty and takes slot 2 from the object that held it.
    objects[5].LoadId(Element("2"));
    EXPECT_EQ(objects[5].m_nLoadId, 2);
    EXPECT_EQ(BLLoadIdGenerator::Find(2), &objects[5]);
    EXPECT_EQ(BLLoadIdGenerator::Find(5), nullptr);
    // The displaced object dies without freeing the slot it lost.
    objects[2].Unregister();
    EXPECT_EQ(BLLoadIdGenerator::Find(2), &objects[5]);
}

TEST_F(LoadIdTest, IdTenIntoThreeSlotsGrowsTheTableToEleven) {
    Plain a, b, c;
    ASSERT_EQ(BLLoadIdGenerator::TableSize(), 3u);
    c.LoadId(Element("10"));
    // The table is indexed by id, so id 10 needs slots 0 to 10. The slots skipped on the way stay
    // empty.
    EXPECT_EQ(BLLoadIdGenerator::TableSize(), 11u);
    for (std::uint32_t id = 3; id < 10; ++id)
        EXPECT_EQ(BLLoadIdGenerator::Find(id), nullptr) << id;
    EXPECT_EQ(BLLoadIdGenerator::Find(10), &c);
}

TEST_F(LoadIdTest, HostileIdsAreRefusedAndTheIdKept) {
    // Must exist before the first refusal, as the log is later read from its state folder.
    UserFolders folders;
    Plain a;
    // One above the limit, far above it, a sign, trailing letters, no attribute, a leading space,
    // and a number too large even for 64 bits. Only plain digits up to the limit are accepted.
    for (const char* text :
         {"1000001", "4000000000", "-1", "12abc", "", " 7", "99999999999999999999"}) {
        a.LoadId(Element(text));
        EXPECT_EQ(a.m_nLoadId, 0) << text;
    }
    // The table must not grow for a refused id; otherwise a single bad number could demand
    // billions of slots.
    EXPECT_LE(BLLoadIdGenerator::TableSize(), 1u);
    a.LoadId(Element("1000000")); // the largest accepted id
    EXPECT_EQ(a.m_nLoadId, 1000000);
    a.LoadId(Element(""));
    a.SetIdFromString("0");
    // The log is closed before it is read, so that everything written is in the file.
    BL_Util::CloseGameLogs();
    std::string log;
    BL_Util::ReadTextFile(folders.State() + "main_log.txt", log);
    EXPECT_NE(log.find("BLLoadIdGenerator::SetIdFromString refused the id \"4000000000\""),
              std::string::npos);
}

TEST_F(LoadIdTest, MissingIdKeepsTheCurrentOne) {
    Plain a, b;
    b.LoadId(Element(""));
    EXPECT_EQ(b.m_nLoadId, 1);
    // The text saved for a null pointer parses to the largest 32-bit value, far above the accepted
    // ids, so it cannot be mistaken for an object.
    EXPECT_EQ(BLLoadIdGenerator::ParseId("NULL_BLLoadIdGenerator_Object"), 0xFFFFFFFFu);
    EXPECT_EQ(BLLoadIdGenerator::ParseId("42"), 42u);
}

// Registers one member of each kind under its name, deliberately out of byte order. The registered
// addresses point into this very object.
struct Members : BLVarSerializer {
    Members() {
        RegisterVar("m_nB", &m_nB);
        RegisterVar("m_bA", &m_bA);
        RegisterVar("Zeta", &Zeta);
        RegisterVar("m_uBits", &m_uBits);
        RegisterVar("m_fF", &m_fF);
        RegisterVar("m_sText", &m_sText);
        RegisterVar("m_vV", &m_vV);
        // A group pointer goes through a holder: it is saved as the group's id and turned back
        // into a pointer in PostLoad.
        RegisterHolder("m_pGroup1", MakeGroupPtrHolder(&m_pGroup1));
    }
    int m_nB = 3;
    bool m_bA = true;
    float Zeta = 1.5f;
    // Too large for a signed int, so it shows whether unsigned values survive the trip through
    // text.
    unsigned m_uBits = 0x80000000u;
    float m_fF = 0.25f;
    std::string m_sText = "text";
    D3DXVECTOR3 m_vV{1, 2, 3};
    BLGroup* m_pGroup1 = nullptr;
};

TEST_F(LoadIdTest, MembersAreSavedInByteOrderAndReadBack) {
    Members saved;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Vars");
    doc->SetRoot(root);
    saved.Save(root);
    std::vector<std::string> names;
    for (TXMLNode* child : TXMLGetChildren(root))
        names.push_back(child->GetName());
    // Names are ordered by byte value, not by registration: capital Z comes before small m, so
    // Zeta leads.
    const std::vector<std::string> expected = {"Zeta",      "m_bA",    "m_fF",    "m_nB",
                                               "m_pGroup1", "m_sText", "m_uBits", "m_vV"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(root->GetChildAttribute("m_pGroup1", "Id", ""), "NULL_BLLoadIdGenerator_Object");
    // The element itself carries the id of the object that saved it.
    EXPECT_EQ(root->GetAttribute("Id", ""), std::to_string(saved.m_nLoadId));

    // The members checked below are first changed from their defaults, so a load that did nothing
    // would fail.
    Members loaded;
    loaded.m_nB = 0;
    loaded.m_bA = false;
    loaded.Zeta = 0;
    loaded.m_uBits = 0;
    loaded.m_sText.clear();
    loaded.m_vV = D3DXVECTOR3(0, 0, 0);
    loaded.Load(root);
    EXPECT_EQ(loaded.m_nB, 3);
    EXPECT_TRUE(loaded.m_bA);
    EXPECT_EQ(loaded.Zeta, 1.5f);
    EXPECT_EQ(loaded.m_uBits, 0x80000000u);
    EXPECT_EQ(loaded.m_sText, "text");
    EXPECT_EQ(loaded.m_vV, D3DXVECTOR3(1, 2, 3));
}

TEST_F(LoadIdTest, GroupReferencesResolveAfterLoading) {
    UserFolders folders;
    BLGroup group;
    BLUnit unit;
    Members owner;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Vars");
    doc->SetRoot(root);
    owner.m_pGroup1 = &group;
    owner.Save(root);
    EXPECT_EQ(root->GetChildAttribute("m_pGroup1", "Id", ""), group.GetIdString());

    Members loaded;
    // Loading reads the values only. References wait for a second pass, when the objects they name
    // can all be there.
    loaded.Load(root);
    EXPECT_EQ(loaded.m_pGroup1, nullptr); // resolved only by PostLoad
    loaded.PostLoad(root);
    EXPECT_EQ(loaded.m_pGroup1, &group);

    // An id that names a unit resolves to null; a free id leaves the member
    // and is logged.
    TXMLNode* reference = root->FindChild("m_pGroup1");
    reference->SetAttribute("Id", unit.GetIdString()); // the later attribute is not read
    TXMLNode* other = doc->CreateNode("Vars");
    // These nodes are not attached to the document, so the test has to free them.
    std::unique_ptr<TXMLNode> hold(other);
    other->AddChild("m_pGroup1")->SetAttribute("Id", unit.GetIdString());
    loaded.PostLoad(other);
    // The id is in use, but by a unit and not a group, so the pointer set before is replaced by
    // null.
    EXPECT_EQ(loaded.m_pGroup1, nullptr);
    // Set again so that the next step can show that an id nobody holds leaves the pointer alone.
    loaded.m_pGroup1 = &group;
    TXMLNode* missing = doc->CreateNode("Vars");
    std::unique_ptr<TXMLNode> holdMissing(missing);
    missing->AddChild("m_pGroup1")->SetAttribute("Id", "999");
    loaded.PostLoad(missing);
    EXPECT_EQ(loaded.m_pGroup1, &group);
    BL_Util::CloseGameLogs();
    std::string log;
    BL_Util::ReadTextFile(folders.State() + "main_log.txt", log);
    EXPECT_NE(log.find("BLVarSerializer::::TBLVarPtrHolder<BLLoadIdGenerator>::PostLoad Impossible "
                       "to find object with id 999"),
              std::string::npos)
        << log;
}

// With duplicates the first match wins. The comparison is case-sensitive, and a miss returns the
// end of the range.
TEST(FindStringTest, FindsTheFirstEqualString) {
    const std::string names[] = {"a", "b", "b"};
    EXPECT_EQ(BL_Util::FindString(names, names + 3, "b"), names + 1);
    EXPECT_EQ(BL_Util::FindString(names, names + 3, "B"), names + 3);
}

} // namespace
