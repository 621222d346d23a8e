// The generated content of the shots and impacts: every descriptor, group,
// decal and mesh the effects name is there; groups name only descriptors that
// exist; the effect meshes load, the air strike's carrier with its dummy
// frames and animation; the effect-mesh shader compiles with "g_fAlphaFade".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "D3DX/Effect/D3DX9Effect.h"
#include "D3DX/Mesh/D3DX9Anim.h"
#include "Game/Content/ContentTree.h"
#include "Platform/D3DX/Mesh/TestAllocator.h"
#include "Platform/Direct3D/D3D9Fixture.h"

namespace {

// A folder and a missing path both give false. An empty Texture attribute therefore fails too: the
// path shrinks to "Textures/Particles/", which is no regular file.
bool Exists(const std::string& relative) {
    return std::filesystem::is_regular_file(ContentTree::Media(relative));
}

// Every particle descriptor the game's code names by file is generated, with a
// texture that exists: a missing one only logs once and shows nothing.
TEST(ContentEffectsTest, EveryDescriptorTheGameLoadsIsThere) {
    // Forward slashes or the escaped backslashes of a C++ string.
    const std::regex named(R"(Media(?:/|\\\\)ParticleSystems(?:/|\\\\)([A-Za-z0-9_]+)\.xml)");
    // A set, since several sources may name the same descriptor: each file is then loaded and
    // checked once.
    std::set<std::string> names;
    // The scan reads the sources at run time, so the Game folder must lie beside the folder that
    // ORVANE_TEST_DATA names.
    const std::filesystem::path game = std::filesystem::path(ORVANE_TEST_DATA) / ".." / "Game";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h")
            continue;
        std::ifstream in(entry.path());
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // Capture 1 is the bare name: "Media/ParticleSystems/FLARE_01.xml" gives "FLARE_01". The
        // iterator reads from text, which has to outlive the loop. A name put together at run time
        // does not match and is not covered here.
        for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it)
            names.insert((*it)[1].str());
    }
    // Without a lower bound, a pattern that no longer matches would leave the set empty, and the
    // loop below would pass without checking anything.
    ASSERT_GT(names.size(), 20u) << "the scan found too few names under " << game;
    for (const std::string& name : names) {
        const std::string path = "ParticleSystems/" + name + ".xml";
        SCOPED_TRACE(path);
        auto doc = ContentTree::Load(ContentTree::Media(path));
        ASSERT_NE(doc, nullptr);
        const auto systems = ContentTree::Children(doc->GetRoot("FX"), "ParticleSystem");
        // Has to stop the test, because the next check indexes systems[0]. Several systems are
        // accepted here, but only the first one's texture is looked up.
        ASSERT_FALSE(systems.empty());
        EXPECT_TRUE(Exists("Textures/Particles/" + systems[0]->GetAttribute("Texture", "")));
    }
}

// The particle manager's built-in templates (blood, damage smoke, a dying
// vehicle's fire) load their textures by name: without the file a template
// has no texture, and the engine spawns no particle of it.
TEST(ContentEffectsTest, EveryBuiltInTemplateTextureIsThere) {
    const std::filesystem::path source = std::filesystem::path(ORVANE_TEST_DATA) / ".." / "Game" /
                                         "World" / "Effects" / "BL_ParticleSystemManager.cpp";
    std::ifstream in(source);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // The delimiter "re" is needed because the pattern itself contains )", which would end a plain
    // raw string. Exactly one space is wanted on each side of the equals sign; an assignment laid
    // out otherwise is not found.
    const std::regex named(R"re(\.Texture = "([^"]+)")re");
    std::set<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), named), end; it != end; ++it)
        names.insert((*it)[1].str());
    // Counts distinct names. A source that cannot be opened gives empty text and 0 names, so it
    // fails here; a fourth texture among the templates needs this number raised.
    ASSERT_EQ(names.size(), 3u) << "the scan of " << source << " found another set of textures";
    for (const std::string& name : names)
        EXPECT_TRUE(Exists("Textures/Particles/" + name)) << name;
}

// The lists are fixed, unlike the scans above, so a name stays covered even when no source spells
// out its full path. A failed ASSERT ends the whole test and leaves the later entries unchecked,
// while a failed EXPECT lets the loops go on.
TEST(ContentEffectsTest, EveryNamedFileIsThere) {
    const char* descriptors[] = {"NAPALM_FIRE",
                                 "LIGHTNING_FLASH",
                                 "StopTimeShot",
                                 "TIMEGHOST_DISAPEAR",
                                 "AIR_EXPLOSION",
                                 "SHOT_SMOKE_BIG",
                                 "AIR_EXPLOSION_BIG",
                                 "LIGHT_EXPLOSION_AIR",
                                 "SMOKE_TRAIL_01",
                                 "FLARE_01",
                                 "KAMIKADZE_FIRE",
                                 "FireTorch",
                                 "LIGHT_EXPLOSION",
                                 "DIRT_EXPLOSION",
                                 "ExplosionGroup_EXPLOSION_ARTILLERY_SMOKE_KERNEL",
                                 "AIR_STRIKE_EXPLOSION",
                                 "DUST_EXPLOSION",
                                 "SMOKE_EXPLOSION",
                                 "ROCKET_SMOKE_TRAIL"};
    for (const char* name : descriptors) {
        const std::string path = std::string("ParticleSystems/") + name + ".xml";
        SCOPED_TRACE(path);
        auto doc = ContentTree::Load(ContentTree::Media(path));
        ASSERT_NE(doc, nullptr);
        TXMLNode* root = doc->GetRoot("FX");
        ASSERT_NE(root, nullptr);
        const auto systems = ContentTree::Children(root, "ParticleSystem");
        // Stricter than the scanning test: a second system in one of these files fails.
        ASSERT_EQ(systems.size(), 1u);
        EXPECT_TRUE(Exists("Textures/Particles/" + systems[0]->GetAttribute("Texture", "")));
    }
    for (const char* group : {"ExplosionGroup", "ExplosionGroup01", "WaterExplosion"}) {
        const std::string path = std::string("ParticleSystems/Groups/") + group + ".xml";
        SCOPED_TRACE(path);
        auto doc = ContentTree::Load(ContentTree::Media(path));
        ASSERT_NE(doc, nullptr);
        const auto members = ContentTree::Children(doc->GetRoot("PSGroup"), "ParticleSystem");
        EXPECT_FALSE(members.empty());
        // The Name attribute must carry its own extension, as nothing is appended to it here.
        for (TXMLNode* member : members)
            EXPECT_TRUE(Exists("ParticleSystems/" + member->GetAttribute("Name", "")));
    }
    for (const char* decal :
         {"voronka_001.DDS", "voronka_001_N.DDS", "voronka_002.DDS", "voronka_002_N.dds",
          "voronka_003.DDS", "voronka_003_N.dds", "tw_vzriv1_cm.dds", "tw_vzriv1_nm.dds",
          "LightDecal01.dds", "LightDecal02.dds", "ExplosionWave.dds", "ShockWaveBlue.dds",
          "Burned_Ground_CM.dds"})
        EXPECT_TRUE(Exists(std::string("Textures/Decals/") + decal)) << decal;
    // The numbers are padded to two digits, so the files run from Lightning_Frame00.dds to
    // Lightning_Frame07.dds without a gap.
    for (int n = 0; n < 8; ++n) {
        char name[96];
        std::snprintf(name, sizeof name, "Textures/Particles/LightningAnim/Lightning_Frame%02d.dds",
                      n);
        EXPECT_TRUE(Exists(name)) << name;
    }
    // The frame list ends at the first missing frame.
    EXPECT_FALSE(Exists("Textures/Particles/LightningAnim/Lightning_Frame08.dds"));
}

class ContentEffectMeshTest : public D3D9Testing::DeviceTest {};

TEST_F(ContentEffectMeshTest, MeshShaderCompilesWithItsFade) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* errors = nullptr;
    const std::string path = ContentTree::Media("ShaderFX/EffectMesh.fx");
    // The message is built only when the check fails, and errors may still be null then, hence the
    // test before reading it.
    ASSERT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect,
                                        &errors),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    EXPECT_NE(effect->GetParameterByName(nullptr, "g_fAlphaFade"), nullptr);
    D3DXHANDLE first = nullptr;
    // A null handle starts the search at the first technique. Equality with "RenderEffect" thus
    // shows two things: it validates on this device, and no valid technique stands before it.
    ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &first), D3D_OK);
    EXPECT_EQ(first, effect->GetTechniqueByName("RenderEffect"));
    effect->Release();
    // A successful compile can still hand back a buffer of warnings.
    if (errors)
        errors->Release();
}

TEST_F(ContentEffectMeshTest, MeshesLoadAndTheAirStrikeCarriesItsDummies) {
    struct Case {
        const char* File;
        bool Animated;
    };
    for (const Case& c : {Case{"ZKO/FX/Lightning.x", false}, Case{"ZKO/FX/BlastRose.X", true},
                          Case{"ZKO/FX/BlastRose01.X", true}, Case{"ZKO/FX/StopTime.x", false},
                          Case{"ZKO/FX/AirStrikeExplosion.X", true}}) {
        SCOPED_TRACE(c.File);
        // The loader builds the frames through this allocator, and D3DXFrameDestroy needs the same
        // one to free them, so it must outlive them.
        XTest::Allocator alloc;
        D3DXFRAME* frames = nullptr;
        ID3DXAnimationController* controller = nullptr;
        ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(ContentTree::Media(c.File).c_str(), D3DXMESH_MANAGED,
                                              device, &alloc, nullptr, &frames, &controller),
                  D3D_OK);
        ASSERT_NE(frames, nullptr);
        // The mesh has to hang on the root frame itself; child frames are not searched.
        EXPECT_NE(frames->pMeshContainer, nullptr);
        // Works both ways: a still mesh that brings a controller fails just like an animated one
        // without.
        EXPECT_EQ(controller != nullptr, c.Animated);
        if (std::string(c.File).find("AirStrike") != std::string::npos) {
            char name[32];
            // Checks where the numbering ends as well: 01 to 04 must be found, 05 to 09 must not.
            // For n = 5 the search should give null, and n <= 4 is false, so both sides agree.
            for (int n = 1; n <= 9; ++n) {
                std::snprintf(name, sizeof name, "dummy_dust_%02d", n);
                EXPECT_EQ(D3DXFrameFind(frames, name) != nullptr, n <= 4) << name;
            }
            // The same for the smoke frames: 01 to 06 are present, 07 to 19 absent.
            for (int n = 1; n <= 19; ++n) {
                std::snprintf(name, sizeof name, "dummy_smoke_%02d", n);
                EXPECT_EQ(D3DXFrameFind(frames, name) != nullptr, n <= 6) << name;
            }
            // The earlier controller check does not stop the test, so this one guards the call
            // below.
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(controller->GetNumAnimationSets(), 1u);
        }
        D3DXFrameDestroy(frames, &alloc);
        if (controller)
            controller->Release();
    }
}

} // namespace
