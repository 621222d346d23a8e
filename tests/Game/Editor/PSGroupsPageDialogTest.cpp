// The PS Groups page on the display: the lists filled from the manager, new
// groups, a click on a group listing its members and enabling its buttons, a
// click below the rows disabling them, renaming, typed start times, members
// added and removed, save (confirmed only when it worked) and load back, and
// delete leaving no reference to the group.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Dialogs/DialogsInternal.h"
#include "Editor/BL_Editor.h"
#include "Platform/Dialogs/DialogDisplay.h"
#include "Support/TempFolder.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_ParticleSystemManager.h"

namespace PSGroupsPageDialogTestFile {
namespace {

using Zelkor::ZK;

constexpr int GroupList = 1085, MemberList = 1088;
// These follow the group selection. The member list is among them because it has nothing to show
// without a group.
constexpr int GroupButtons[] = {1091, 1092, 1093, 1096, 1098, 1099, MemberList};
// These need a selected member, not just a selected group.
constexpr int MemberButtons[] = {1094, 1095, 1097};

// A control that cannot be found counts as disabled, so a true result also proves that the control
// exists. GTK's sensitive flag is the widget's own, so a disabled parent does not change the
// answer.
bool Enabled(HWND page, int id) {
    auto* record = Platform::Dialogs::Find(GetDlgItem(page, id));
    return record && record->widget && gtk_widget_get_sensitive(record->widget);
}

// Drives the page with the messages a user's clicks would send, then compares the list cells with
// the manager's groups and the editor's selection pointers. Dialogs take their answers from a
// queue, so an answer has to be pushed before the click that opens the dialog.
class PSGroupsPageDialog : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DIALOG_DISPLAY();
        // An empty handler swallows the engine's error reports for the length of a test; TearDown
        // sets it back to null.
        ZK.RegisterErrorHandler([](const char*, const char*) {});
        g_GameSettings.RootDir = Folder.Path + "/";
        // The Groups folder below this one is left out on purpose: the save test needs its first
        // save to fail.
        std::filesystem::create_directories(Folder.Path + "/Media/ParticleSystems");
        Manager.CreateMaterials();
        TempFolder::Write(Path("smoke.xml"), "<FX><ParticleSystem Name=\"smoke\" "
                                             "NumParticles=\"2\" Delay=\"1\"/></FX>");
        // The group has to be in the manager before the window is created, because the page fills
        // its list at that moment. Its number 01 leaves 00 free for the first group a test
        // creates.
        auto* existing = new BLParticleGroup();
        existing->m_Name = "PS_Group_01";
        Manager.m_Groups.push_back(existing);
        Editor.CreateEditorWindow(nullptr);
        page = Editor.GetPageWindow(8);
        ASSERT_NE(page, nullptr);
        Editor.SetActivePage(8);
    }
    // The tests own the groups left in the manager. They are deleted here and the list is emptied,
    // so the manager's destructor finds no freed pointers. Unused dialog answers are dropped so
    // that they cannot answer a dialog of the next test.
    void TearDown() override {
        ClearDialogAnswers();
        for (BLParticleGroup* group : Manager.m_Groups)
            delete group;
        Manager.m_Groups.clear();
        ZK.RegisterErrorHandler(nullptr);
    }
    std::string Path(const std::string& file) const {
        return Folder.Path + "/Media/ParticleSystems/" + file;
    }
    // Sends the page the command directly instead of pressing the widget, so the handler runs even
    // for a disabled button. The delete test uses this to click Remove with no group selected.
    void Click(int id) {
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    // The selection is set first and the click reported second, because the notification carries
    // no row and the handler has to look at the list. Row -1 addresses all items in a list view,
    // and with a zero state that clears the selection, as a click below the last row does.
    void ClickRow(int list, int row) {
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED;
        item.state = row >= 0 ? LVIS_SELECTED : 0;
        SendDlgItemMessageA(page, list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(&item));
        NMHDR header{GetDlgItem(page, list), static_cast<UINT_PTR>(list), NM_CLICK};
        SendMessageA(page, WM_NOTIFY, static_cast<WPARAM>(list), reinterpret_cast<LPARAM>(&header));
    }
    // Reports a finished label edit. A null text is the list view's way of saying that the edit
    // was cancelled.
    void EndEdit(int list, int row, char* text) {
        NMLVDISPINFOA info{};
        info.hdr = {GetDlgItem(page, list), static_cast<UINT_PTR>(list), LVN_ENDLABELEDITA};
        info.item.iItem = row;
        info.item.pszText = text;
        SendMessageA(page, WM_NOTIFY, static_cast<WPARAM>(list), reinterpret_cast<LPARAM>(&info));
    }
    // The row travels in the message parameter and the column in the item. The buffer starts
    // zeroed, so a cell that writes nothing reads as an empty string, and text beyond 63
    // characters would be cut.
    std::string Cell(int list, int row, int column) {
        char text[64] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendDlgItemMessageA(page, list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(&item));
        return text;
    }
    int Rows(int list) {
        return static_cast<int>(SendDlgItemMessageA(page, list, LVM_GETITEMCOUNT, 0, 0));
    }
    // An empty path stands for a cancelled file dialog.
    void AnswerFile(const std::string& path) {
        DialogAnswer answer;
        answer.kind = DialogAnswer::Kind::File;
        answer.path = path;
        PushDialogAnswer(answer);
    }

    // Members are destroyed from the bottom up: the editor goes before the manager, and the folder
    // with their files goes last.
    TempFolder Folder;
    BLParticleSystemManager Manager;
    BLEditor Editor;
    HWND page = nullptr;
};

TEST_F(PSGroupsPageDialog, GroupsAreListedCreatedSelectedAndRenamed) {
    // Filled from the manager when the page was made; only Create and Load work.
    ASSERT_EQ(Rows(GroupList), 1);
    EXPECT_EQ(Cell(GroupList, 0, 0), "PS_Group_01");
    EXPECT_TRUE(Enabled(page, 1089));
    EXPECT_TRUE(Enabled(page, 1090));
    for (int id : GroupButtons)
        EXPECT_FALSE(Enabled(page, id)) << id;

    // The new group takes the lowest free number: 01 is in use, so it becomes 00, yet it is
    // appended as row 1. It is set up for placing but not selected.
    Click(1089);
    ASSERT_EQ(Manager.m_Groups.size(), 2u);
    EXPECT_EQ(Cell(GroupList, 1, 0), "PS_Group_00");
    EXPECT_EQ(Editor.m_pPlacedParticleGroup, Manager.m_Groups[1]);
    EXPECT_EQ(Editor.m_pSelectedGroup, nullptr); // not selected

    ClickRow(GroupList, 1);
    EXPECT_EQ(Editor.m_pSelectedGroup, Manager.m_Groups[1]);
    for (int id : GroupButtons)
        EXPECT_TRUE(Enabled(page, id)) << id;
    ClickRow(GroupList, -1); // below the last row
    EXPECT_EQ(Editor.m_pSelectedGroup, nullptr);
    for (int id : GroupButtons)
        EXPECT_FALSE(Enabled(page, id)) << id;

    // Nothing is selected at this point, so the rename has to go by the row in the notification
    // and not by the selected group.
    char renamed[] = "Blast";
    EndEdit(GroupList, 0, renamed);
    EXPECT_EQ(Manager.m_Groups[0]->m_Name, "Blast");
    EXPECT_EQ(Cell(GroupList, 0, 0), "Blast");
    // A name with a folder in it would be saved outside the groups folder.
    char escaping[] = "..\\Blast";
    EndEdit(GroupList, 0, escaping);
    EXPECT_EQ(Manager.m_Groups[0]->m_Name, "Blast");
    EndEdit(GroupList, 0, nullptr); // a cancelled edit
    EXPECT_EQ(Cell(GroupList, 0, 0), "Blast");
    char past[] = "Far";
    EndEdit(GroupList, 5, past); // no group there
    EXPECT_EQ(Rows(GroupList), 2);
}

TEST_F(PSGroupsPageDialog, MembersAreAddedTimedRemovedSavedAndLoadedBack) {
    Click(1089);
    ClickRow(GroupList, 1);
    // The pointer stays good when a load adds a group later, because the manager's list holds
    // pointers and not the groups themselves.
    auto* group = static_cast<BLParticleGroup*>(Editor.m_pSelectedGroup);
    ASSERT_NE(group, nullptr);
    AnswerFile("");
    Click(1093); // cancelled
    EXPECT_TRUE(group->m_Emitters.empty());
    // The same file is added twice, so both members carry the same copied name, the group's name
    // in front of the template's.
    for (int i = 0; i < 2; ++i) {
        AnswerFile(Path("smoke.xml"));
        Click(1093);
    }
    ASSERT_EQ(group->m_Emitters.size(), 2u);
    ASSERT_EQ(Rows(MemberList), 2);
    EXPECT_EQ(Cell(MemberList, 1, 0), "0.0");
    EXPECT_EQ(Cell(MemberList, 1, 1), "PS_Group_00_smoke");
    EXPECT_EQ(Editor.m_pSelectedGroupMember, nullptr);

    ClickRow(MemberList, 1);
    EXPECT_EQ(Editor.m_pSelectedGroupMember, group->m_Emitters[1]);
    for (int id : MemberButtons)
        EXPECT_TRUE(Enabled(page, id)) << id;
    // The letter is dropped, so "1a5" becomes "15" and then 15.0. The cell shows the filtered text
    // at first; only the next listing formats it as "15.00000".
    char typed[] = "1a5";
    EndEdit(MemberList, 1, typed);
    EXPECT_EQ(Cell(MemberList, 1, 0), "15");
    EXPECT_FLOAT_EQ(group->m_StartTimes[1], 15.0f);
    EXPECT_TRUE(group->m_bRunning || !group->m_TimeLeft.empty());

    // A click on a group lists its members with "%.5f" start times.
    ClickRow(GroupList, 1);
    EXPECT_EQ(Cell(MemberList, 1, 0), "15.00000");
    EXPECT_EQ(Cell(MemberList, 0, 1), "PS_Group_00_smoke");

    // No groups folder yet: the save fails and says so.
    PushDialogAnswer(DialogAnswer{});
    Click(1091);
    // Stops here if no dialog was asked, since back() on an empty list is undefined.
    ASSERT_FALSE(AskedDialogs().empty());
    EXPECT_EQ(AskedDialogs().back(), "Warning !!!|Fails to save particle system group !");
    std::filesystem::create_directories(Folder.Path + "/Media/ParticleSystems/Groups");
    PushDialogAnswer(DialogAnswer{});
    Click(1091);
    EXPECT_EQ(AskedDialogs().back(), "Information !|Group Saved PS_Group_00 !");
    const std::string saved = Folder.Path + "/Media/ParticleSystems/Groups/PS_Group_00.xml";
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_TRUE(std::filesystem::exists(Path("PS_Group_00_smoke.xml")));

    // Loading adds a third group even though one of the same name exists. It becomes the group to
    // place, while the selection stays on the old group, which is why the removal further down
    // still acts on that one.
    AnswerFile(saved);
    Click(1090);
    ASSERT_EQ(Manager.m_Groups.size(), 3u);
    const BLParticleGroup* loaded = Manager.m_Groups[2];
    EXPECT_EQ(Editor.m_pPlacedParticleGroup, loaded);
    EXPECT_EQ(Cell(GroupList, 2, 0), "PS_Group_00");
    ASSERT_EQ(loaded->m_Emitters.size(), 2u);
    EXPECT_FLOAT_EQ(loaded->m_StartTimes[0], 0.0f);
    EXPECT_FLOAT_EQ(loaded->m_StartTimes[1], 15.0f);
    // Equal indices show that the loaded group found the templates already in the manager and made
    // no second set.
    EXPECT_EQ(loaded->m_TemplateIndices, group->m_TemplateIndices);

    // Remove keeps the four member lists in step.
    ClickRow(MemberList, 0);
    Click(1094);
    ASSERT_EQ(group->m_Emitters.size(), 1u);
    EXPECT_EQ(group->m_StartTimes.size(), 1u);
    EXPECT_EQ(group->m_TimeLeft.size(), 1u);
    EXPECT_EQ(group->m_LocalTransforms.size(), 1u);
    // With row 0 gone the second member moves up, and its start time of 15 has to move with it.
    EXPECT_FLOAT_EQ(group->m_StartTimes[0], 15.0f);
    EXPECT_EQ(Rows(MemberList), 1);
    EXPECT_EQ(Cell(MemberList, 0, 0), "15.00000");
}

TEST_F(PSGroupsPageDialog, AFileThatDoesNotLoadIsReported) {
    // Well-formed XML without a name or members, so the failure comes from the content and not
    // from the parser.
    TempFolder::Write(Path("broken.xml"), "<PSGroup/>");
    AnswerFile(Path("broken.xml"));
    PushDialogAnswer(DialogAnswer{});
    Click(1090);
    EXPECT_EQ(AskedDialogs().back(), "Warning !!!|Fails to load particle system group !");
    EXPECT_EQ(Manager.m_Groups.size(), 1u);
    EXPECT_EQ(Rows(GroupList), 1);
    EXPECT_EQ(Editor.m_pPlacedParticleGroup, nullptr);
}

TEST_F(PSGroupsPageDialog, DeleteLeavesNoReferenceToTheGroup) {
    // The new group is now the one being placed, the selected one and the owner of the selected
    // member, so all three editor pointers have something to lose when it is deleted.
    Click(1089);
    ClickRow(GroupList, 1);
    AnswerFile(Path("smoke.xml"));
    Click(1093);
    ClickRow(MemberList, 0);
    ASSERT_NE(Editor.m_pSelectedGroupMember, nullptr);
    Click(1092);
    EXPECT_EQ(Manager.m_Groups.size(), 1u);
    EXPECT_EQ(Rows(GroupList), 1);
    EXPECT_EQ(Editor.m_pSelectedGroup, nullptr);
    EXPECT_EQ(Editor.m_pSelectedGroupMember, nullptr);
    EXPECT_EQ(Editor.m_pPlacedParticleGroup, nullptr);
    for (int id : GroupButtons)
        EXPECT_FALSE(Enabled(page, id)) << id;
    for (int id : MemberButtons)
        EXPECT_FALSE(Enabled(page, id)) << id;
    // Remove, Change and Edit have no group to act on.
    Click(1094);
    EXPECT_EQ(Manager.m_Groups.size(), 1u);
}

TEST_F(PSGroupsPageDialog, EditHandsTheParticlesPageTheMemberAndLocksTheTabs) {
    Click(1089);
    ClickRow(GroupList, 1);
    AnswerFile(Path("smoke.xml"));
    Click(1093);
    ClickRow(MemberList, 0);
    // Edit shows the Particles page in place of this one, but the current page stays 8. The tab
    // control is disabled for that time, so the user cannot switch away by a tab.
    Click(1097);
    EXPECT_TRUE(IsWindowVisible(Editor.GetPageWindow(7)));
    EXPECT_FALSE(IsWindowVisible(page));
    EXPECT_FALSE(Enabled(Editor.GetDialog(), BLEditor::TabControlId));
    EXPECT_EQ(Editor.m_iCurrentPage, 8);
    EXPECT_EQ(Editor.ShownParticleEmitter(), Editor.m_pSelectedGroupMember);
}

} // namespace
} // namespace PSGroupsPageDialogTestFile
