// The PS Groups page: its dialog (group list, member list, tool buttons) and
// its operations on the particle-system manager's groups: new group names,
// members added as copies named after their group, members removed with all
// their lists kept in step, and typed start times.
#include "Editor/Pages/BL_EditorPSGroupsPage.h"

#include <cstdio>
#include <cstdlib>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_ParticleSystemManager.h"

namespace {

// This value is put into m_iCurrentPage while a member is copied, and ParticlesPageId is compared
// with iPageId in s_Pages, so both numbers must match the editor's own page ids.
constexpr int GroupsPageId = 8;
constexpr int ParticlesPageId = 7;

constexpr int GroupList = 1085, MemberList = 1088;
// The button ids must stay consecutive, with CreateButton lowest and MoveButton highest: the page
// procedure accepts exactly that range and passes on the distance from CreateButton. A new tool
// button needs an id inside the range or a new upper bound. MemberList at 1088 lies just below it,
// so its messages never count as a command.
constexpr int CreateButton = 1089, LoadButton = 1090, SaveButton = 1091, DeleteButton = 1092;
constexpr int AddButton = 1093, RemoveButton = 1094, ChangeButton = 1095, RestartButton = 1096;
constexpr int EditButton = 1097, CameraButton = 1098, MoveButton = 1099;

// What a selected group enables, and what a selected member enables.
constexpr int GroupControls[] = {AddButton,    SaveButton, RestartButton, DeleteButton,
                                 CameraButton, MoveButton, MemberList};
constexpr int MemberControls[] = {ChangeButton, RemoveButton, EditButton};

void Enable(HWND page, int id, bool on) {
    EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE);
}

// Starts the search before the first row (-1) and gives the first selected row, or -1 when none is
// selected. Both lists are single-selection, so the first match is the only one.
int SelectedRow(HWND page, int list) {
    return static_cast<int>(
        SendDlgItemMessageA(page, list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Inserts at the current row count, so the new row goes last and rows keep the order in which they
// were added. The other methods depend on this, since they use a row number directly as an index
// into m_Groups or m_Emitters. Returns the new row's index, or -1 if the control refuses it.
int AppendRow(HWND page, int list, const std::string& text) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(SendDlgItemMessageA(page, list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<char*>(text.c_str());
    return static_cast<int>(
        SendDlgItemMessageA(page, list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

// LVM_SETITEMTEXT takes the row from wParam and reads only the column and the text from the
// structure, which is why no mask is set.
void SetCell(HWND page, int list, int row, int column, const std::string& text) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    SendDlgItemMessageA(page, list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row),
                        reinterpret_cast<LPARAM>(&item));
}

void AddColumn(HWND page, int list, const char* title, int width) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = width;
    column.pszText = const_cast<char*>(title);
    SendDlgItemMessageA(page, list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
}

// The name of a member's template as the manager knows it.
std::string MemberTemplateName(const BLParticleSystemManager& manager, const BLParticleGroup& group,
                               std::size_t member) {
    int index = member < group.m_TemplateIndices.size() ? group.m_TemplateIndices[member] : -1;
    if (index < 0) {
        const auto found = manager.m_EmitterTemplates.find(group.m_Emitters[member]);
        index = found == manager.m_EmitterTemplates.end() ? -1 : found->second;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= manager.m_Templates.size())
        return {};
    const Zelkor::ZKMaterial* material =
        manager.m_Templates[static_cast<std::size_t>(index)]->m_pMaterial;
    return material ? material->Name : std::string();
}

// The filter is a label and a pattern, each closed by a NUL, with the literal's own terminator
// ending the list. It is therefore handed on as a raw pointer: a std::string built from it would
// stop after the label. Callers treat an empty result as no file chosen.
std::string ChooseFile(const char* title, const char* filter, const char* folder) {
    return BL_Util::OpenFileDialog("", filter, title, g_GameSettings.MakeRootPath(folder));
}

} // namespace

// Neither list has a sort style, which keeps row numbers equal to positions in the manager's and
// the group's vectors. LVS_EDITLABELS is what makes renaming and typed start times possible, and
// LVS_SHOWSELALWAYS keeps the selected row visible after focus moves to the game window.
void BLEditorRegisterPSGroupsPageTemplate() {
    using K = DialogControlKind;
    DialogTemplate t;
    t.id = 125;
    t.child = true;
    t.cx = 170;
    t.cy = 489;
    t.controls = {
        {K::GroupBox, -1, "Groups", 0, 0, 169, 135},
        // Evenly 23 units apart: a button round its picture takes 21.
        {K::PushButton, CreateButton, "", 4, 12, 20, 18},
        {K::PushButton, LoadButton, "", 27, 12, 20, 18},
        {K::PushButton, SaveButton, "", 50, 12, 20, 18},
        {K::PushButton, DeleteButton, "", 73, 12, 20, 18},
        {K::PushButton, RestartButton, "", 96, 12, 20, 18},
        {K::PushButton, CameraButton, "", 119, 12, 20, 18},
        {K::PushButton, MoveButton, "", 142, 12, 20, 18},
        {K::ListView, GroupList, "", 4, 33, 160, 97, false,
         LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_NOCOLUMNHEADER},
        {K::GroupBox, -1, "Particle Systems in group", 0, 136, 169, 187},
        {K::PushButton, AddButton, "Add", 4, 149, 35, 14},
        {K::PushButton, RemoveButton, "Remove", 42, 149, 35, 14},
        {K::PushButton, ChangeButton, "Change", 80, 149, 35, 14},
        {K::PushButton, EditButton, "Edit", 117, 149, 35, 14},
        {K::ListView, MemberList, "", 4, 165, 160, 153, false,
         LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_NOSORTHEADER},
    };
    RegisterDialogTemplate(t);
}

// Plain function with the dialog procedure's signature; the work is in the BLEditor member, which
// can reach the editor's state.
INT_PTR BLEditorGroupsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return BLEditor::PSGroupsPageProc(page, message, wParam, lParam);
}

INT_PTR BLEditor::PSGroupsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    // Without an editor every message is ignored. The editor must exist before WM_INITDIALOG
    // arrives, since the columns, button pictures and first rows are set up only then.
    BLEditor* editor = g_pBLEditor;
    if (!editor)
        return 0;
    if (message == WM_NOTIFY && lParam)
        editor->OnPSGroupsPageNotify(static_cast<int>(wParam), page,
                                     reinterpret_cast<const NMHDR*>(lParam));
    else if (message == WM_INITDIALOG)
        editor->InitPSGroupsPage(page);
    else if (message == WM_COMMAND && LOWORD(wParam) >= CreateButton &&
             LOWORD(wParam) <= MoveButton)
        editor->OnPSGroupsPageCommand(page, LOWORD(wParam) - CreateButton);
    // Zero is returned for notifications too, so the list view does not take over an edited label
    // by itself; the end-edit handlers write the cell text themselves. For WM_INITDIALOG, zero
    // keeps the dialog manager from setting the default focus.
    return 0;
}

// Runs once per page window. Nothing is selected yet, so the controls that depend on a group or a
// member start disabled and are switched on by clicks in the lists. Groups the manager already
// holds are listed in m_Groups order, which later row lookups need.
void BLEditor::InitPSGroupsPage(HWND page) {
    AddColumn(page, GroupList, "Name", 150);
    AddColumn(page, MemberList, "Start Time", 100);
    AddColumn(page, MemberList, "Name", 150);
    struct Tool {
        int id, bitmap;
        const char* tip;
    };
    const Tool tools[] = {
        {CreateButton, 123, "Create new PSGroup"},
        {LoadButton, 126, "Load PSGroup from file"},
        {SaveButton, 118, "Save PSGroup to file"},
        {DeleteButton, 125, "Delete selected PSGroup"},
        {RestartButton, 122, "Restart PSGroup"},
        {CameraButton, 117, "Move camera to selected PSGroup"},
        {MoveButton, 128, "Move PSGroup"},
    };
    for (const Tool& tool : tools) {
        SetButtonImage(GetDlgItem(page, tool.id), tool.bitmap, 24);
        AddToolTip(GetDlgItem(page, tool.id), tool.tip);
    }
    for (int id : GroupControls)
        Enable(page, id, false);
    for (int id : MemberControls)
        Enable(page, id, false);
    if (const BLParticleSystemManager* manager = g_pBLParticleSystemManager)
        for (const BLParticleGroup* group : manager->m_Groups)
            AppendRow(page, GroupList, group->m_Name);
}

// Rebuilds the member list from the selected group. The rows are cleared before the null checks,
// so with no manager or no group the list ends up empty.
void BLEditor::FillPSGroupMembers(HWND page) {
    SendDlgItemMessageA(page, MemberList, LVM_DELETEALLITEMS, 0, 0);
    const BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    const auto* group = static_cast<const BLParticleGroup*>(m_pSelectedGroup);
    if (!manager || !group)
        return;
    // Stops at the shorter of the two vectors, so both indexed reads stay in range. Row i always
    // shows member i.
    for (std::size_t i = 0; i < group->m_Emitters.size() && i < group->m_StartTimes.size(); ++i) {
        char start[64];
        // A start time of 1.5 is shown as "1.50000". Even the largest float needs only 46
        // characters with its sign, so 64 is enough.
        std::snprintf(start, sizeof start, "%.5f", group->m_StartTimes[i]);
        // The start time goes into column 0 because a list view lets the user edit only that
        // column; the template name in column 1 cannot be typed over.
        const int row = AppendRow(page, MemberList, start);
        SetCell(page, MemberList, row, 1,
                StripTemplateSuffix(MemberTemplateName(*manager, *group, i)));
    }
}

// The command is the button's distance from CreateButton, so RemoveButton (1094) arrives as 5. The
// manager and the selected group may both be null here, and each case checks what it needs.
void BLEditor::OnPSGroupsPageCommand(HWND page, int command) {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    auto* group = static_cast<BLParticleGroup*>(m_pSelectedGroup);
    // Gives keyboard focus to the game window, so that the next keys go there and not to the
    // dialog.
    auto focusGame = [&] {
        if (m_hGameWindow)
            SetFocus(m_hGameWindow);
    };
    // Adding CreateButton back restores the control id, so the cases can use the button names: 5 +
    // 1089 is 1094, RemoveButton.
    switch (command + CreateButton) {
    case CreateButton:
        if (BLParticleGroup* made = CreateParticleGroup()) {
            AppendRow(page, GroupList, made->m_Name);
            focusGame();
        }
        break;
    case LoadButton: {
        if (!manager)
            break;
        // An empty path ends the command before the placed group is changed.
        const std::string path =
            ChooseFile("Open XML File With Particle System Group...",
                       "PS Group Files (*.xml)\0*.xml\0", "Media\\ParticleSystems\\Groups");
        if (path.empty())
            break;
        BLParticleGroup* loaded = manager->LoadGroup(path);
        m_pPlacedParticleGroup = loaded;
        if (loaded) {
            AppendRow(page, GroupList, loaded->m_Name);
            focusGame();
        } else {
            MessageBoxA(page, "Fails to load particle system group !", "Warning !!!",
                        MB_OK | MB_ICONERROR);
        }
        break;
    }
    case SaveButton: {
        if (!manager || !group)
            break;
        // Only a save that worked is confirmed.
        if (manager->SaveGroup(group)) {
            char text[300];
            // snprintf cuts a long group name to fit the buffer and still ends the text with a
            // zero.
            std::snprintf(text, sizeof text, "Group Saved %s !", group->m_Name.c_str());
            MessageBoxA(page, text, "Information !", MB_OK | MB_ICONINFORMATION);
        } else {
            MessageBoxA(page, "Fails to save particle system group !", "Warning !!!",
                        MB_OK | MB_ICONERROR);
        }
        break;
    }
    case DeleteButton: {
        // The row is read once, before anything is removed, because the same number serves as the
        // index into m_Groups and as the list row to delete. Both must go together, or every later
        // row would name the wrong group.
        const int row = SelectedRow(page, GroupList);
        if (row < 0)
            break;
        DeleteParticleGroup(row);
        SendDlgItemMessageA(page, GroupList, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
        // The deleted row was the selected one, so no row is left for these controls to act on.
        for (int id : GroupControls)
            Enable(page, id, false);
        // The members' buttons would act on the group that went.
        if (!m_pSelectedGroup)
            for (int id : MemberControls)
                Enable(page, id, false);
        break;
    }
    case RestartButton:
        if (group)
            BLParticleGroup::Restart(group);
        break;
    case CameraButton:
        if (group && g_pWorldScene && g_pWorldScene->Camera()) {
            // The fourth row of a Direct3D matrix holds the translation, so these three values are
            // the group's position in the world.
            const D3DXVECTOR3 at{group->m_Transform._41, group->m_Transform._42,
                                 group->m_Transform._43};
            g_pWorldScene->Camera()->JumpTo(at);
            focusGame();
        }
        break;
    case MoveButton:
        if (group) {
            // Uses the same pointer that CreateParticleGroup sets, so an existing group is moved
            // in the same way as a new one is placed.
            m_pPlacedParticleGroup = group;
            focusGame();
        }
        break;
    case AddButton: {
        if (!manager || !group)
            break;
        const std::string path = ChooseFile("Open XML File With Human's Particle System...",
                                            "XML Files (*.xml)\0*.xml\0", "Media\\ParticleSystems");
        if (path.empty() || !AddParticleGroupMember(path))
            break;
        // AddParticleGroupMember gives a new member the start time 0, which this text shows. The
        // new member is the group's last, hence size() - 1 for its name.
        const int row = AppendRow(page, MemberList, "0.0");
        SetCell(page, MemberList, row, 1,
                MemberTemplateName(*manager, *group, group->m_Emitters.size() - 1));
        break;
    }
    case RemoveButton: {
        const int row = SelectedRow(page, MemberList);
        if (row < 0)
            break;
        // The member is taken out of the group before its row is deleted, and both steps use the
        // same index, so the remaining rows still match the remaining members.
        RemoveParticleGroupMember(row);
        SendDlgItemMessageA(page, MemberList, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
        break;
    }
    case ChangeButton: {
        const int row = SelectedRow(page, MemberList);
        if (!manager || row < 0)
            break;
        const std::string path = ChooseFile("Open XML File With Particle System...",
                                            "XML Files (*.xml)\0*.xml\0", "Media\\ParticleSystems");
        if (path.empty() || !ChangeParticleGroupMember(row, path) || !group)
            break;
        // Only the name cell is rewritten, as changing a member's particle system leaves its start
        // time alone.
        SetCell(page, MemberList, row, 1,
                StripTemplateSuffix(
                    MemberTemplateName(*manager, *group, static_cast<std::size_t>(row))));
        break;
    }
    case EditButton: {
        // Swaps the visible page by hand: the particles page is shown and every other page that
        // has a window is hidden. The tab control is then disabled, so the user cannot leave that
        // page through the tabs.
        HWND particles = GetPageWindow(ParticlesPageId);
        for (const BLEditorPage& p : s_Pages)
            if (p.hWindow)
                ShowWindow(p.hWindow, p.iPageId == ParticlesPageId ? SW_SHOW : SW_HIDE);
        if (m_hDialog)
            EnableWindow(GetDlgItem(m_hDialog, TabControlId), FALSE);
        if (particles)
            RefreshParticlesPage(particles);
        break;
    }
    default:
        break;
    }
}

// Handles clicks, double clicks and finished label edits for both lists; other controls and codes
// are ignored. Clicks set the selection that the button commands work on.
INT_PTR BLEditor::OnPSGroupsPageNotify(int id, HWND page, const NMHDR* header) {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    if (id == GroupList) {
        switch (header->code) {
        case NM_CLICK: {
            // Cleared first, so a click on the empty part of the list deselects the group and the
            // loop below disables its controls.
            m_pSelectedGroup = nullptr;
            const int row = SelectedRow(page, GroupList);
            if (manager && row >= 0 && static_cast<std::size_t>(row) < manager->m_Groups.size()) {
                m_pSelectedGroup = manager->m_Groups[static_cast<std::size_t>(row)];
                FillPSGroupMembers(page);
            }
            for (int control : GroupControls)
                Enable(page, control, m_pSelectedGroup != nullptr);
            // The member selected before may belong to another group, so a group click drops it.
            m_pSelectedGroupMember = nullptr;
            break;
        }
        case NM_DBLCLK: {
            const int row = SelectedRow(page, GroupList);
            // Only opens the label for editing. The typed text comes back later through
            // LVN_ENDLABELEDITA.
            if (row >= 0)
                SendDlgItemMessageA(page, GroupList, LVM_EDITLABELA, static_cast<WPARAM>(row), 0);
            break;
        }
        case LVN_ENDLABELEDITA: {
            // NMHDR is the first member of NMLVDISPINFOA, which makes this cast valid for this
            // code. The text pointer is null when the user cancelled the edit, and the old name
            // then stays.
            const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(header);
            const int row = info->item.iItem;
            if (!info->item.pszText || !manager || row < 0 ||
                static_cast<std::size_t>(row) >= manager->m_Groups.size())
                break;
            const std::string name = info->item.pszText;
            // The name becomes the group's file name when it is saved.
            if (name.find_first_of("\\/") != std::string::npos)
                break;
            SetCell(page, GroupList, row, 0, name);
            // Only the group's own name changes. Templates copied for its members earlier keep the
            // prefix built from the old name.
            manager->m_Groups[static_cast<std::size_t>(row)]->m_Name = name;
            break;
        }
        default:
            break;
        }
        return 0;
    }
    if (id != MemberList)
        return 0;
    const auto* group = static_cast<const BLParticleGroup*>(m_pSelectedGroup);
    switch (header->code) {
    case NM_CLICK: {
        const int row = SelectedRow(page, MemberList);
        // True only for a row that maps to an existing member of the selected group. It decides
        // both the button states and whether the emitter pointer is set or cleared.
        const bool member =
            group && row >= 0 && static_cast<std::size_t>(row) < group->m_Emitters.size();
        for (int control : MemberControls)
            Enable(page, control, member);
        m_pSelectedGroupMember =
            member ? group->m_Emitters[static_cast<std::size_t>(row)] : nullptr;
        break;
    }
    case NM_DBLCLK: {
        const int row = SelectedRow(page, MemberList);
        if (row >= 0)
            SendDlgItemMessageA(page, MemberList, LVM_EDITLABELA, static_cast<WPARAM>(row), 0);
        break;
    }
    case LVN_ENDLABELEDITA: {
        const auto* info = reinterpret_cast<const NMLVDISPINFOA*>(header);
        if (!info->item.pszText)
            break;
        // Filters the text in place before it is shown, so the cell displays exactly the
        // characters that are turned into the start time.
        FilterStartTimeText(info->item.pszText);
        SetCell(page, MemberList, info->item.iItem, 0, info->item.pszText);
        SetParticleGroupMemberStart(info->item.iItem, info->item.pszText);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Counts up from 0 and returns the first name no group uses, so gaps are filled again: with
// PS_Group_00 and PS_Group_02 present the result is PS_Group_01. Two digits are a minimum width,
// and 100 gives PS_Group_100. Without a manager the first name is returned at once.
std::string BLEditor::NextParticleGroupName() {
    const BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    char name[32];
    for (int n = 0;; ++n) {
        std::snprintf(name, sizeof name, "PS_Group_%02d", n);
        if (!manager || !manager->FindGroup(name))
            return name;
    }
}

// Reduces typed text to a plain decimal number in place: digits, a minus in the very first
// position and the first dot stay, all else is dropped. "-1.5.2s" becomes "-1.52", "1e3" becomes
// "13", and " -2" becomes "2" because the minus was not the first character. Filtering the result
// again changes nothing.
void BLEditor::FilterStartTimeText(char* text) {
    if (!text)
        return;
    // The write position never passes the read position, as at most one character is written for
    // each one read, so no second buffer is needed.
    char* out = text;
    bool dot = false;
    for (const char* in = text; *in; ++in) {
        const char c = *in;
        const bool keep = (c >= '0' && c <= '9') || (c == '-' && in == text) || (c == '.' && !dot);
        if (c == '.')
            dot = true;
        if (keep)
            *out++ = c;
    }
    *out = 0;
}

// Appends an empty group and marks it as the one being placed. It goes at the end of m_Groups,
// matching the row the Create command appends. The manager's list holds the pointer from then on,
// and the group leaves it through DeleteParticleGroup.
BLParticleGroup* BLEditor::CreateParticleGroup() {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    if (!manager)
        return nullptr;
    auto* group = new BLParticleGroup();
    group->m_Name = NextParticleGroupName();
    manager->m_Groups.push_back(group);
    m_pPlacedParticleGroup = group;
    return group;
}

// Loads a descriptor, copies its particle system under a name that starts with the group's name,
// and adds an emitter of that copy to the selected group. Returns null with the group unchanged if
// the descriptor cannot be loaded or the copy fails; the loaded template is not taken back out in
// the second case.
Zelkor::ZKEmitter* BLEditor::AddParticleGroupMember(const std::string& descriptorPath) {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    auto* group = static_cast<BLParticleGroup*>(m_pSelectedGroup);
    if (!manager || !group)
        return nullptr;
    const int loaded = manager->LoadParticleSystemDescriptor(descriptorPath);
    if (loaded < 0 || static_cast<std::size_t>(loaded) >= manager->m_Templates.size())
        return nullptr;
    const Zelkor::ZKMaterial* material =
        manager->m_Templates[static_cast<std::size_t>(loaded)]->m_pMaterial;
    // Group "PS_Group_00" with material "Smoke" gives "PS_Group_00_Smoke". A template without a
    // material leaves just the group name and the underscore.
    const std::string name = group->m_Name + "_" + (material ? material->Name : std::string());

    // The copy is made from a temporary emitter shown as the selected member.
    Zelkor::ZKEmitter* temporary = manager->CreateEmitter(nullptr, loaded);
    // The copying call receives only a name and finds its source through the editor's state. The
    // current page and selected member are therefore set up for it first, and the page is put back
    // afterwards.
    const int page = m_iCurrentPage;
    m_iCurrentPage = GroupsPageId;
    m_pSelectedGroupMember = temporary;
    const int index = MakeParticleSystemFromShown(name.c_str());
    m_iCurrentPage = page;
    manager->RemoveEmitter(temporary);
    // The temporary emitter is gone: nothing stays selected.
    m_pSelectedGroupMember = nullptr;
    if (index < 0)
        return nullptr;

    // The member uses the copied template, not the loaded one, so the descriptor's own template is
    // left out of the group.
    Zelkor::ZKEmitter* emitter = manager->CreateEmitter(nullptr, index);
    D3DXMATRIX identity;
    // An identity local transform places the member at the group's origin, without an offset or
    // rotation of its own.
    Zelkor::ZK.MatrixIdentity(&identity);
    group->m_TemplateIndices.push_back(index);
    BLParticleGroup::AddSystem(group, emitter, 0.0f, identity);
    return emitter;
}

// A member is one index across five vectors. All of them must lose the same element, or the
// members after it would take over their neighbour's times, transform or template.
void BLEditor::RemoveParticleGroupMember(int member) {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    auto* group = static_cast<BLParticleGroup*>(m_pSelectedGroup);
    if (!group || member < 0 || static_cast<std::size_t>(member) >= group->m_Emitters.size())
        return;
    const auto at = static_cast<std::size_t>(member);
    Zelkor::ZKEmitter* emitter = group->m_Emitters[at];
    // The dummy emitter belongs to the manager, so a slot that holds it is erased without removing
    // the emitter itself.
    if (manager && emitter && emitter != manager->m_pDummyEmitter)
        manager->RemoveEmitter(emitter);
    // Only the pointer value is compared here, which is valid although the emitter has already
    // been removed.
    if (m_pSelectedGroupMember == emitter)
        m_pSelectedGroupMember = nullptr;
    group->m_Emitters.erase(group->m_Emitters.begin() + member);
    group->m_TimeLeft.erase(group->m_TimeLeft.begin() + member);
    group->m_StartTimes.erase(group->m_StartTimes.begin() + member);
    group->m_LocalTransforms.erase(group->m_LocalTransforms.begin() + member);
    // The index list can be shorter than the others, so it is erased only where it has an entry
    // for this member.
    if (at < group->m_TemplateIndices.size())
        group->m_TemplateIndices.erase(group->m_TemplateIndices.begin() + member);
}

// Takes a position in m_Groups, which is also the row in the group list. An invalid position
// changes nothing.
void BLEditor::DeleteParticleGroup(int position) {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    if (!manager || position < 0 || static_cast<std::size_t>(position) >= manager->m_Groups.size())
        return;
    BLParticleGroup* group = manager->m_Groups[static_cast<std::size_t>(position)];
    // Nothing of the editor may point into the group once it is gone.
    if (m_pSelectedGroup == group) {
        m_pSelectedGroup = nullptr;
        m_pSelectedGroupMember = nullptr;
    }
    if (m_pPlacedParticleGroup == group)
        m_pPlacedParticleGroup = nullptr;
    manager->RemoveGroup(position);
}

// Text left without digits, such as an empty string or a lone "-", gives 0, and so does a null
// pointer. The text is filtered even when the member index turns out to be invalid.
void BLEditor::SetParticleGroupMemberStart(int member, char* text) {
    auto* group = static_cast<BLParticleGroup*>(m_pSelectedGroup);
    FilterStartTimeText(text);
    if (!group || member < 0 || static_cast<std::size_t>(member) >= group->m_StartTimes.size())
        return;
    group->m_StartTimes[static_cast<std::size_t>(member)] =
        text ? static_cast<float>(std::atof(text)) : 0.0f;
    // Only the stored start time was changed above, so the group is started again to run with it.
    BLParticleGroup::Restart(group);
}

// Replaces the emitter within its slot, so the member keeps its position, start time and local
// transform. Unlike AddParticleGroupMember it uses the loaded template directly, without a copy
// named after the group.
Zelkor::ZKEmitter* BLEditor::ChangeParticleGroupMember(int member,
                                                       const std::string& descriptorPath) {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    auto* group = static_cast<BLParticleGroup*>(m_pSelectedGroup);
    if (!manager || !group || member < 0 ||
        static_cast<std::size_t>(member) >= group->m_Emitters.size())
        return nullptr;
    // Loading comes first, so a descriptor that fails to load leaves the old emitter in place.
    const int loaded = manager->LoadParticleSystemDescriptor(descriptorPath);
    if (loaded < 0)
        return nullptr;
    const auto at = static_cast<std::size_t>(member);
    // The selection must let go of the old emitter before it is removed, or the editor would keep
    // a pointer to it.
    if (m_pSelectedGroupMember == group->m_Emitters[at])
        m_pSelectedGroupMember = nullptr;
    manager->RemoveEmitter(group->m_Emitters[at]);
    Zelkor::ZKEmitter* emitter = manager->CreateEmitter(nullptr, loaded);
    if (emitter)
        emitter->Flags |= Zelkor::ZK_EMIT_KEEP;
    group->m_Emitters[at] = emitter;
    if (at < group->m_TemplateIndices.size())
        group->m_TemplateIndices[at] = loaded;
    // The new emitter was created without reference to the group's position, so the transforms are
    // worked out again once it is in its slot.
    BLParticleGroup::UpdateTransforms(group);
    return emitter;
}
