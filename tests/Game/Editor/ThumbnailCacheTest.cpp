// The model-thumbnail cache: "Thumbs.xml" written on the editor's end only
// after a new picture, time halves of 2^31 and more kept bit for bit, long
// names cut to the record, the show-or-render decision and picture names.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Editor/BL_Editor.h"
#include "Editor/BL_EditorThumbnails.h"
#include "Support/TempFolder.h"

namespace ThumbnailCacheTestFile {

namespace fs = std::filesystem;

namespace {

// Follows thumbnail records from one editor to the next through the file on disk, then tests the
// BLThumbnails helpers without an editor. An editor writes its m_ThumbCache when it is destroyed,
// provided m_bThumbnailsChanged is set, and a later one fills its own with LoadThumbsCache; the
// inner scopes in the tests exist to trigger that write. The fixture points the global game
// settings at a temporary folder, which must happen before an editor loads or saves.
class ThumbnailCache : public ::testing::Test {
protected:
    // The root as the game sets it from its program's path: with a backslash.
    void SetUp() override { g_GameSettings.SetRootFromProgramPath(Folder.Path + "/bin/Veltara"); }
    std::string CacheFile() const { return Folder.Path + "/Media/ZKO/Thumbs/Thumbs.xml"; }

    TempFolder Folder;
};

TEST_F(ThumbnailCache, WrittenOnlyAfterARenderAndReadBackBitForBit) {
    {
        BLEditor editor;
        editor.LoadThumbsCache(); // finds no file and makes nothing
        EXPECT_FALSE(fs::exists(Folder.Path + "/Media/ZKO/Thumbs"));
        // The record is added but the changed flag stays unset, so the destructor at the end of
        // this scope writes nothing.
        editor.m_ThumbCache.push_back({"Rocks/a.x", 0x80000001u, 0xFFFFFFFFu});
    }
    EXPECT_FALSE(fs::exists(CacheFile())) << "nothing was rendered";
    {
        BLEditor editor;
        editor.m_ThumbCache.push_back({"Rocks/a.x", 0x80000001u, 0xFFFFFFFFu});
        editor.m_ThumbCache.push_back({"Trees/b.X", 7u, 0x01D00000u});
        editor.m_bThumbnailsChanged = 1;
    }
    ASSERT_TRUE(fs::exists(CacheFile()));
    std::ifstream file(CacheFile());
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    // The halves are stored as signed 32-bit decimals: 0x80000001 is -2147483648 + 1 =
    // -2147483647, and 0xFFFFFFFF is -1. Loading must turn them back into the same bits.
    EXPECT_NE(text.find("CreationTimeLow=\"-2147483647\""), std::string::npos) << text;
    EXPECT_NE(text.find("CreationTimeHigh=\"-1\""), std::string::npos) << text;
    BLEditor editor;
    editor.LoadThumbsCache();
    ASSERT_EQ(editor.m_ThumbCache.size(), 2u);
    EXPECT_STREQ(editor.m_ThumbCache[0].szObjectName, "Rocks/a.x");
    EXPECT_EQ(editor.m_ThumbCache[0].dwCreationTimeLow, 0x80000001u);
    EXPECT_EQ(editor.m_ThumbCache[0].dwCreationTimeHigh, 0xFFFFFFFFu);
    EXPECT_EQ(editor.m_ThumbCache[1].dwCreationTimeHigh, 0x01D00000u);
    // The result points into the vector itself, so adding records may invalidate it.
    EXPECT_EQ(editor.FindThumb("Trees/b.X"), &editor.m_ThumbCache[1]);
    EXPECT_EQ(editor.FindThumb("trees/b.x"), nullptr) << "names are matched exactly";
}

TEST_F(ThumbnailCache, ALongNameIsCutToTheRecord) {
    fs::create_directories(Folder.Path + "/Media/ZKO/Thumbs");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(CacheFile()) << "<Thumbs><Object ObjectName=\"" << std::string(400, 'n')
                               << "\" CreationTimeLow=\"1\"/><Other/></Thumbs>";
    BLEditor editor;
    editor.LoadThumbsCache();
    ASSERT_EQ(editor.m_ThumbCache.size(), 2u);
    // 259 characters remain of the 400, followed by the terminating zero.
    EXPECT_EQ(std::string(editor.m_ThumbCache[0].szObjectName), std::string(259, 'n'));
    // An element with another name still makes a record; its absent attributes become 0 and an
    // empty name.
    EXPECT_EQ(editor.m_ThumbCache[1].dwCreationTimeLow, 0u);
    EXPECT_STREQ(editor.m_ThumbCache[1].szObjectName, "");
}

TEST(Thumbnails, DecisionAndPictureNames) {
    using BLThumbnails::Action;
    struct Case {
        const char* Name;
        bool Matches, Exists;
        Action Expected;
    };
    // The name is judged first: an empty one or a .zko in either case clears the picture whatever
    // the flags say. Other names are shown only when the time matches and the picture exists; if
    // either fails, the picture is rendered.
    const Case cases[] = {
        {"", true, true, Action::Clear},
        {"Rocks/a.zko", false, false, Action::Clear},
        {"Rocks/a.ZKO", true, true, Action::Clear},
        {"Rocks/a.x", true, true, Action::Show},
        {"Rocks/a.x", false, true, Action::Render},
        {"Rocks/a.x", true, false, Action::Render},
        {"hero.X", false, false, Action::Render},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BLThumbnails::Decide(c.Name, c.Matches, c.Exists), c.Expected)
            << c.Name << " " << c.Matches << c.Exists;
    EXPECT_EQ(BLThumbnails::PictureFileName("Rocks/a.x"), "Rocks_a.dds");
    // The folder is part of the picture name, so models of the same name in different folders get
    // separate pictures.
    EXPECT_NE(BLThumbnails::PictureFileName("Rocks/a.x"),
              BLThumbnails::PictureFileName("Trees/a.x"));
    EXPECT_EQ(BLThumbnails::PictureFileName("hero.X"), "hero.dds");
    // The dot belongs to the folder, so it is not taken for the start of an extension and nothing
    // is cut off.
    EXPECT_EQ(BLThumbnails::PictureFileName("v1.2/mesh"), "v1.2_mesh.dds");
}

TEST(Thumbnails, CreationTimeIsAWindowsFileTime) {
    TempFolder folder;
    const std::string path = folder.Path + "/model.x";
    std::ofstream(path) << "x";
    std::uint32_t low = 0, high = 0;
    ASSERT_TRUE(BLThumbnails::FileCreationTime(path, &low, &high));
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    const std::uint64_t ticks = (std::uint64_t(high) << 32) | low;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // File times count 100 ns ticks from 1601, and 11644473600 seconds lie between that and the
    // Unix epoch. Unix second 0 would thus be 116444736000000000 ticks.
    const std::uint64_t expected = (std::uint64_t(now) + 11644473600ull) * 10000000ull;
    // The smaller value is taken from the larger because an unsigned difference would wrap; up to
    // one hour of deviation is accepted.
    EXPECT_LT(ticks > expected ? ticks - expected : expected - ticks, 3600ull * 10000000ull);
    EXPECT_FALSE(BLThumbnails::FileCreationTime(folder.Path + "/missing.x", &low, &high));
}

} // namespace

} // namespace ThumbnailCacheTestFile
