// The Particles and PS Groups pages' work on the particle-system manager: the
// descriptor writer against golden files and the game's own reader, the
// template-name rules, new templates made from the shown system, group names,
// start-time typing, members added as named copies and removed in step, and
// the page's check boxes under a display.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Dialogs/Dialogs.h"
#include "Dialogs/DialogsInternal.h"
#include "Editor/BL_Editor.h"
#include "Editor/Pages/BL_EditorParticlesPage.h"
#include "Models/Particles/ZK_Particle.h"
#include "Platform/Dialogs/DialogDisplay.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/TempFolder.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_PlacedParticleSystem.h"

namespace {

using namespace Zelkor;

// Calls the editor's particle functions directly on a manager whose files lie in a temp folder;
// only the last test opens a window. The editor is never handed the manager: even the static
// NextParticleGroupName sees this one's groups, so they meet through shared state.
class ParticlesPage : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing descriptor is reported: record it instead of a message box.
        ZK.RegisterErrorHandler([](const char*, const char*) {});
        g_GameSettings.RootDir = Folder.Path + "/";
        // The folders must exist before any descriptor is written or loaded, and the root must
        // point at them, so that the editor's saves land in the temp folder.
        std::filesystem::create_directories(Folder.Path + "/Media/Textures/Particles");
        std::filesystem::create_directories(Folder.Path + "/Media/ParticleSystems");
        Manager.CreateMaterials();
        ASSERT_NE(Manager.m_pParticleSystem, nullptr);
    }
    // Groups left in the manager are deleted here, and the list is emptied so that nothing keeps
    // the freed pointers.
    void TearDown() override {
        for (BLParticleGroup* group : Manager.m_Groups)
            delete group;
        Manager.m_Groups.clear();
        ZK.RegisterErrorHandler(nullptr);
    }
    std::string Path(const std::string& file) const {
        return Folder.Path + "/Media/ParticleSystems/" + file;
    }
    // Wraps the given attributes and child elements in a descriptor, writes it and loads it. The
    // strings go in as they are, so they must already be valid XML. Returns the template's index,
    // which the callers check to be at least 0.
    int Load(const std::string& file, const std::string& name, const std::string& attributes,
             const std::string& children = "") {
        TempFolder::Write(Path(file), "<FX><ParticleSystem Name=\"" + name + "\" " + attributes +
                                          ">" + children + "</ParticleSystem></FX>");
        return Manager.LoadParticleSystemDescriptor(Path(file));
    }
    // Shows a live emitter of the template on the Particles page.
    void Show(int index) {
        // Sets what the editor looks at to find the shown system: the current page, 7 for
        // Particles, and the placed system with its live emitter. A test that calls this removes
        // the emitter itself at its end.
        Shown.m_iTemplate = index;
        Shown.m_pEmitter = Manager.CreateEmitter(nullptr, index);
        Editor.m_iCurrentPage = 7;
        Editor.m_pShownParticleSystem = &Shown;
    }
    // The whole file is returned unparsed, so indentation, attribute order and line ends all count
    // in the comparisons.
    std::string Written(const std::string& file) const {
        const auto bytes = TempFolder::Read(Path(file));
        return std::string(bytes.begin(), bytes.end());
    }

    TempFolder Folder;
    BLParticleSystemManager Manager;
    BLEditor Editor;
    BLPlacedParticleSystem Shown;
};

// A control without a widget counts as disabled.
bool ControlEnabled(HWND control) {
    const auto* record = Platform::Dialogs::Find(control);
    return record && record->widget && gtk_widget_get_sensitive(record->widget);
}

// Every optional child element at once. The rotation vectors run from 1 to 9, so a swapped axis or
// element would show in the output.
constexpr char AllChildren[] =
    "<AlphaFade AlphaInit=\"200\" AlphaDelta=\"-2.5\"/><Scale ScaleInit=\"1.5\" "
    "ScaleDelta=\"0.01\"/><ParticleRotation RotationInit=\"30\" RotationDelta=\"0.125\"/>"
    "<Rotation><RotationBase x=\"1\" y=\"2\" z=\"3\"/><RotationAng x=\"4\" y=\"5\" z=\"6\"/>"
    "<RotationDist x=\"7\" y=\"8\" z=\"9\"/></Rotation><Spray SpraySpread=\"0.3\" "
    "SprayVelocity=\"12\"><SprayRotation x=\"10\" y=\"20\" z=\"30\"/></Spray>";

TEST_F(ParticlesPage, DescriptorsMatchTheirGoldenFiles) {
    struct Case {
        const char* file;
        const char* attributes;
        const char* children;
        const char* golden;
    };
    // The first case shows which attributes are written even when empty or zero; unset ones such
    // as Gravity are left out. The second sets everything and carries a _P123 suffix, which is
    // missing from the written name. The third mixes set and unset values.
    const Case cases[] = {
        {"none.xml", "NumParticles=\"3\" Delay=\"4\"", "",
         "<FX>\n    <ParticleSystem Name=\"none\" Texture=\"\" RenderStyle=\"0\" "
         "SmoothAlphaFade=\"0\" NumParticles=\"3\" Delay=\"4\" Movement=\"0\" />\n</FX>\n"},
        {"all_P123.xml",
         "RenderStyle=\"1\" SmoothAlphaFade=\"1\" Gravity=\"-0.75\" DragFactor=\"0.5\" "
         "PrtTimeLimit=\"40\" NumParticles=\"27\" RandomVelocity=\"1.25\" "
         "RandomDistance=\"3.5\" Delay=\"2\" EmtTimeLimit=\"90\" Movement=\"1\"",
         AllChildren,
         "<FX>\n    <ParticleSystem Name=\"all\" Texture=\"\" RenderStyle=\"1\" "
         "SmoothAlphaFade=\"1\" Gravity=\"-0.75\" DragFactor=\"0.5\" PrtTimeLimit=\"40\" "
         "NumParticles=\"27\" RandomVelocity=\"1.25\" RandomDistance=\"3.5\" Delay=\"2\" "
         "EmtTimeLimit=\"90\" Movement=\"1\">\n"
         "        <AlphaFade AlphaInit=\"200\" AlphaDelta=\"-2.5\" />\n"
         "        <Scale ScaleInit=\"1.5\" ScaleDelta=\"0.01\" />\n"
         "        <ParticleRotation RotationInit=\"30\" RotationDelta=\"0.125\" />\n"
         "        <Rotation>\n"
         "            <RotationBase x=\"1\" y=\"2\" z=\"3\" />\n"
         "            <RotationAng x=\"4\" y=\"5\" z=\"6\" />\n"
         "            <RotationDist x=\"7\" y=\"8\" z=\"9\" />\n"
         "        </Rotation>\n"
         "        <Spray SpraySpread=\"0.3\" SprayVelocity=\"12\">\n"
         "            <SprayRotation x=\"10\" y=\"20\" z=\"30\" />\n"
         "        </Spray>\n"
         "    </ParticleSystem>\n</FX>\n"},
        {"mixed.xml", "RenderStyle=\"2\" Gravity=\"2\" NumParticles=\"1\" Delay=\"1\"",
         "<Scale ScaleInit=\"2\" ScaleDelta=\"-0.001\"/>",
         "<FX>\n    <ParticleSystem Name=\"mixed\" Texture=\"\" RenderStyle=\"2\" "
         "SmoothAlphaFade=\"0\" Gravity=\"2\" NumParticles=\"1\" Delay=\"1\" Movement=\"0\">\n"
         "        <Scale ScaleInit=\"2\" ScaleDelta=\"-0.001\" />\n"
         "    </ParticleSystem>\n</FX>\n"},
    };
    for (const Case& c : cases) {
        // The template name is the file name without its four-character ending, so all_P123.xml
        // loads as all_P123. The golden text has the name all, while the file keeps its own name.
        const std::string name = std::string(c.file).substr(0, std::strlen(c.file) - 4);
        const int index = Load(c.file, name, c.attributes, c.children);
        ASSERT_GE(index, 0) << c.file;
        // The source file is removed before the save, so the text compared below can only be what
        // the editor wrote.
        std::filesystem::remove(Path(c.file));
        Editor.SaveParticleSystemXml(index);
        EXPECT_EQ(Written(c.file), c.golden) << c.file;
    }
}

TEST_F(ParticlesPage, WrittenDescriptorsReadBackToTheSameFile) {
    const int first = Load("trip.xml", "trip",
                           "RenderStyle=\"1\" Gravity=\"-0.75\" DragFactor=\"0.5\" "
                           "PrtTimeLimit=\"40\" NumParticles=\"27\" RandomVelocity=\"1.25\" "
                           "Delay=\"2\" EmtTimeLimit=\"90\" Movement=\"1\"",
                           AllChildren);
    ASSERT_GE(first, 0);
    Editor.SaveParticleSystemXml(first);
    // The first save brings the hand-written input into the writer's own form. The comparison is
    // then between two outputs of the writer, with the reader in between.
    const std::string once = Written("trip.xml");
    // The reader hands back a template of a known name: rename the first so
    // the file makes a second one, written under another file name.
    Manager.m_Templates[std::size_t(first)]->m_pMaterial->Name = "trip_old";
    const int second = Manager.LoadParticleSystemDescriptor(Path("trip.xml"));
    // A higher index proves that the file made a new template and did not hand back the first.
    ASSERT_GT(second, first);
    Manager.SetMappedName(second, "trip2.xml");
    Editor.SaveParticleSystemXml(second);
    // Only the file is called trip2; the name inside is still trip, so the texts can be equal.
    EXPECT_EQ(Written("trip2.xml"), once);
}

TEST_F(ParticlesPage, TemplateSuffixesAndFolderNames) {
    // A suffix is _P followed by exactly three digits. Two digits or another letter leave the name
    // alone, and a name that is nothing but a suffix becomes empty.
    const std::pair<const char*, const char*> suffixes[] = {
        {"fire_P123", "fire"}, {"fire_P12", "fire_P12"},   {"smoke_P001", "smoke"},
        {"_P001", ""},         {"fire_Q123", "fire_Q123"}, {"fire", "fire"},
    };
    for (const auto& [name, shown] : suffixes)
        EXPECT_EQ(BLEditor::StripTemplateSuffix(name), shown) << name;
    // The last folder and the file name are kept, joined by a forward slash whatever the input
    // used. A path with fewer parts comes back whole.
    const std::pair<const char*, const char*> paths[] = {
        {"C:\\Game\\Media\\ZKO\\fx\\ring.x", "fx/ring.x"},
        {"Media/ZKO/fx/ring.x", "fx/ring.x"},
        {"fx/ring.x", "fx/ring.x"},
        {"ring.x", "ring.x"},
        {"", ""},
    };
    for (const auto& [path, result] : paths)
        EXPECT_EQ(BL_Util::GetFolderAndFileName(path), result) << path;
}

TEST_F(ParticlesPage, NewTemplatesFromTheShownSystemTakeTheNextFreeName) {
    const int smoke = Load("smoke.xml", "smoke",
                           "RenderStyle=\"1\" Gravity=\"-2\" NumParticles=\"5\" Delay=\"3\" "
                           "Movement=\"1\" EmtTimeLimit=\"50\"",
                           "<AlphaFade AlphaInit=\"100\" AlphaDelta=\"-1\"/>");
    ASSERT_GE(smoke, 0);
    EXPECT_EQ(Editor.MakeParticleSystemFromShown(), -1); // nothing shown
    Show(smoke);
    // The new name is the shown system's name with a counter. The shown system stays smoke after
    // the first call, so the second call gives smoke_02 and not a name built on smoke_01.
    const int first = Editor.MakeParticleSystemFromShown();
    ASSERT_GT(first, smoke);
    EXPECT_EQ(Manager.FindTemplate("smoke_01"), first);
    EXPECT_EQ(Manager.GetDescriptorName(first), "smoke_01.xml");
    EXPECT_EQ(Editor.m_iPlacedParticleSystem, first);
    EXPECT_EQ(Editor.m_bNewTemplatePending, 1);
    const int second = Editor.MakeParticleSystemFromShown();
    EXPECT_EQ(Manager.FindTemplate("smoke_02"), second);

    const BLParticleTemplate& made = *Manager.m_Templates[std::size_t(first)];
    const ZKParticle* source = Manager.m_Templates[std::size_t(smoke)]->m_pParticleType;
    // RenderStyle 1 in the source descriptor is the alpha method.
    EXPECT_EQ(made.m_pMaterial->RenderMethod, ZKParticleEngine::MethodAlpha);
    // The movement bit is masked out on both sides, so the copy may differ from its source in that
    // bit alone.
    EXPECT_EQ(made.m_pParticleType->Flags & ~ZK_PART_MOVEMENT, source->Flags & ~ZK_PART_MOVEMENT);
    EXPECT_FLOAT_EQ(made.m_pParticleType->Gravity, -2.0f);
    EXPECT_FLOAT_EQ(made.m_pParticleType->InitialAlpha, 100.0f);
    EXPECT_EQ(made.m_pEmitterType->NumParticles, 5);
    EXPECT_EQ(made.m_pEmitterType->TimeLimit, 50);
    // The copied emitter type has to point at the copied particle type. If it still pointed at the
    // source's, the new system would draw with smoke's settings.
    EXPECT_EQ(made.m_pEmitterType->ParticleType, made.m_pParticleType);

    // A given name that exists answers its template; a path is refused.
    EXPECT_EQ(Editor.MakeParticleSystemFromShown("smoke_01"), first);
    EXPECT_EQ(Editor.MakeParticleSystemFromShown("a/b"), -1);
    Manager.RemoveEmitter(Shown.m_pEmitter);
}

TEST_F(ParticlesPage, NewGroupsTakeTheFirstFreeName) {
    // The groups are allocated with new because TearDown deletes whatever is in the list.
    auto add = [&](const char* name) {
        auto* group = new BLParticleGroup();
        group->m_Name = name;
        Manager.m_Groups.push_back(group);
    };
    add("PS_Group_01");
    // The search starts at 00 and takes the first gap: with only 01 in use it finds 00, and once
    // both are taken it finds 02.
    EXPECT_EQ(BLEditor::NextParticleGroupName(), "PS_Group_00");
    add("PS_Group_00");
    BLParticleGroup* made = Editor.CreateParticleGroup();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_Name, "PS_Group_02");
    EXPECT_EQ(Editor.m_pPlacedParticleGroup, made);
    EXPECT_EQ(Manager.m_Groups.back(), made);

    // Deleting the group being placed and selected leaves no reference to it.
    Editor.m_pSelectedGroup = made;
    // Groups are deleted by index. The new one was appended behind two others, so it is number 2.
    Editor.DeleteParticleGroup(2);
    EXPECT_EQ(Editor.m_pPlacedParticleGroup, nullptr);
    EXPECT_EQ(Editor.m_pSelectedGroup, nullptr);
    EXPECT_EQ(Manager.m_Groups.size(), 2u);
}

TEST_F(ParticlesPage, TypedStartTimesKeepOnlyANumber) {
    // Digits are kept, a minus only at the front and a dot only once. In "-1.2.3" the second dot
    // is dropped, giving "-1.23"; in "2-3" the minus comes too late and "23" remains. Text without
    // any number ends up empty.
    const std::pair<const char*, const char*> cases[] = {
        {"1a5", "15"}, {"-1.2.3", "-1.23"}, {"2-3", "23"}, {"abc", ""}, {".5.", ".5"},
    };
    for (const auto& [typed, kept] : cases) {
        // The filter works in place, so each literal is copied into a writable buffer first.
        char text[32];
        std::snprintf(text, sizeof text, "%s", typed);
        BLEditor::FilterStartTimeText(text);
        EXPECT_STREQ(text, kept) << typed;
    }
}

TEST_F(ParticlesPage, MembersAreNamedCopiesRemovedInStep) {
    TempFolder::Write(Path("smoke.xml"), "<FX><ParticleSystem Name=\"smoke\" NumParticles=\"2\" "
                                         "Delay=\"1\"/></FX>");
    TempFolder::Write(Path("fire.xml"), "<FX><ParticleSystem Name=\"fire\" NumParticles=\"2\" "
                                        "Delay=\"1\"/></FX>");
    BLParticleGroup* group = Editor.CreateParticleGroup();
    Editor.m_pSelectedGroup = group;
    // A file that does not load gives null and adds no member, as the count of three further down
    // confirms.
    EXPECT_EQ(Editor.AddParticleGroupMember(Path("missing.xml")), nullptr);
    ASSERT_NE(Editor.AddParticleGroupMember(Path("smoke.xml")), nullptr);
    // Counted after the first add, which loaded smoke and made its named copy. The second add of
    // the same file must find that copy and leave the count as it is.
    const std::size_t templates = Manager.m_Templates.size();
    ASSERT_NE(Editor.AddParticleGroupMember(Path("smoke.xml")), nullptr);
    EXPECT_EQ(Manager.m_Templates.size(), templates); // the copy is made once
    ASSERT_NE(Editor.AddParticleGroupMember(Path("fire.xml")), nullptr);
    const int copy = Manager.FindTemplate("PS_Group_00_smoke");
    ASSERT_GE(copy, 0);
    EXPECT_EQ(Manager.GetDescriptorName(copy), "PS_Group_00_smoke.xml");
    ASSERT_EQ(group->m_Emitters.size(), 3u);
    EXPECT_EQ(group->m_TemplateIndices[0], copy);
    EXPECT_EQ(group->m_TemplateIndices[1], copy);
    // Adding a member does not select it.
    EXPECT_EQ(Editor.m_pSelectedGroupMember, nullptr);

    char typed[] = "2x5";
    Editor.SetParticleGroupMemberStart(2, typed);
    EXPECT_FLOAT_EQ(group->m_StartTimes[2], 25.0f);
    // Kept to follow the member through the removal: when index 0 goes, the last of three moves
    // from index 2 to index 1, and its start time and template index must arrive there with it.
    ZKEmitter* last = group->m_Emitters[2];
    // The member about to be removed is selected first, so the check below can show that the
    // selection is cleared with it.
    Editor.m_pSelectedGroupMember = group->m_Emitters[0];
    Editor.RemoveParticleGroupMember(0);
    Editor.RemoveParticleGroupMember(7); // no such member: nothing
    ASSERT_EQ(group->m_Emitters.size(), 2u);
    EXPECT_EQ(group->m_StartTimes.size(), 2u);
    EXPECT_EQ(group->m_TimeLeft.size(), 2u);
    EXPECT_EQ(group->m_LocalTransforms.size(), 2u);
    EXPECT_EQ(group->m_TemplateIndices.size(), 2u);
    EXPECT_EQ(group->m_Emitters[1], last);
    EXPECT_FLOAT_EQ(group->m_StartTimes[1], 25.0f);
    EXPECT_EQ(group->m_TemplateIndices[1], Manager.FindTemplate("PS_Group_00_fire"));
    EXPECT_EQ(Editor.m_pSelectedGroupMember, nullptr);

    // Change uses the loaded template itself and keeps the start time.
    EXPECT_EQ(Editor.ChangeParticleGroupMember(1, Path("missing.xml")), nullptr);
    // Unlike adding, a change makes no copy under the group's name, so the index afterwards is
    // that of smoke itself and not of PS_Group_00_smoke.
    ZKEmitter* changed = Editor.ChangeParticleGroupMember(1, Path("smoke.xml"));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(group->m_Emitters[1], changed);
    EXPECT_EQ(group->m_TemplateIndices[1], Manager.FindTemplate("smoke"));
    EXPECT_FLOAT_EQ(group->m_StartTimes[1], 25.0f);
    EXPECT_TRUE(changed->Flags & ZK_EMIT_KEEP);
}

TEST_F(ParticlesPage, UntickingAlphaClearsItsFlagAndDisablesBothBoxes) {
    REQUIRE_DIALOG_DISPLAY();
    const int index = Load("fade.xml", "fade", "RenderStyle=\"1\" NumParticles=\"2\" Delay=\"1\"",
                           "<AlphaFade AlphaInit=\"200\" AlphaDelta=\"-2\"/>");
    ASSERT_GE(index, 0);
    // The window is made before the system is shown, so the page has to be filled by the explicit
    // refresh below.
    Editor.CreateEditorWindow(nullptr);
    HWND page = Editor.GetPageWindow(7);
    ASSERT_NE(page, nullptr);
    Show(index);
    Editor.RefreshParticlesPage(page);
    ZKParticle* particle = Manager.m_Templates[std::size_t(index)]->m_pParticleType;
    EXPECT_EQ(IsDlgButtonChecked(page, 1082), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(ControlEnabled(GetDlgItem(page, 1057)));
    char text[32] = {};
    GetDlgItemTextA(page, 1054, text, sizeof text);
    // Numbers are shown with five decimals, whatever the descriptor wrote.
    EXPECT_STREQ(text, "200.00000");
    EXPECT_EQ(SendDlgItemMessageA(page, 1055, CB_GETCURSEL, 0, 0), 1); // "Alpha Blend"

    // Changing the box by this call sends no click notification, so the page's values are applied
    // by hand on the next line.
    CheckDlgButton(page, 1082, BST_UNCHECKED);
    Editor.ApplyParticlesPage();
    // The flag is cleared on the template's particle type itself, which is why the saved file
    // later has no AlphaFade element.
    EXPECT_EQ(particle->Flags & ZK_PART_ALPHA, 0u);
    EXPECT_FALSE(ControlEnabled(GetDlgItem(page, 1054)));
    EXPECT_FALSE(ControlEnabled(GetDlgItem(page, 1057)));
    EXPECT_TRUE(Shown.m_bModified);

    // Saving clears the mark; a second save of an unchanged system writes nothing.
    Editor.SaveShownParticleSystem();
    EXPECT_FALSE(Shown.m_bModified);
    EXPECT_EQ(Manager.GetDescriptorName(index), "fade.xml");
    EXPECT_EQ(Written("fade.xml").find("<AlphaFade"), std::string::npos);
    // The file is removed so that its absence after the second save proves that nothing was
    // written.
    std::filesystem::remove(Path("fade.xml"));
    Editor.SaveShownParticleSystem();
    EXPECT_FALSE(std::filesystem::exists(Path("fade.xml")));
    // The emitter made by Show is handed back while the manager still exists.
    Manager.RemoveEmitter(Shown.m_pEmitter);
}

} // namespace
