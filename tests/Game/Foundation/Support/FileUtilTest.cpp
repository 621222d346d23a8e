/*
 * Exercises the BL_Util path and file helpers against real files: pure string splitting first,
 * then listing, making, moving, reading and deleting on disk. The disk tests create a TempFolder,
 * or UserFolders in the last one, before any path is touched, build a small tree and then compare
 * the helper's result with std::filesystem. Helper arguments mostly use backslashes while the
 * checks use forward slashes, so the tests also cover the translation between the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Foundation/Support/BL_Util.h"
#include "Game/Foundation/UserFolders.h"

namespace {

namespace fs = std::filesystem;

// Takes the list by value, so the caller's copy keeps its order. Sorting both sides keeps the
// listing checks independent of the order in which the disk returns names.
std::vector<std::string> Sorted(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
}

TEST(FileUtilTest, PathSplitting) {
    // Both slashes separate folders, and RemoveExtension also turns "/" into "\". The last dot
    // counts even inside a folder name: "dir.d/file" splits into "dir" and "d/file", so these two
    // helpers need a path whose folders have no dots if the file has none.
    const struct {
        const char* Path;
        const char* NamePart;
        const char* NoExtension;
        const char* Extension;
    } cases[] = {
        {"a/b\\c.txt", "c.txt", "a\\b\\c", "txt"},
        {"archive.tar.gz", "archive.tar.gz", "archive.tar", "gz"},
        {"noext", "noext", "noext", ""},
        {"dir.d/file", "file", "dir", "d/file"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BL_Util::GetFileNamePart(c.Path), c.NamePart) << c.Path;
        EXPECT_EQ(BL_Util::RemoveExtension(c.Path), c.NoExtension) << c.Path;
        EXPECT_EQ(BL_Util::GetExtension(c.Path), c.Extension) << c.Path;
    }
    EXPECT_EQ(BL_Util::StripTrailingBackslash("a\\b\\"), "a\\b");
    EXPECT_EQ(BL_Util::StripTrailingBackslash("a\\b"), "a\\b");
}

TEST(FileUtilTest, ListingTable) {
    TempFolder folder;
    TempFolder::Write("Profiles/Player/profile.xml", "x");
    TempFolder::Write("Profiles/Second/Saves/info.sav", "x");
    TempFolder::Write("Profiles/last_profile.txt", "Player");
    TempFolder::Write("Profiles/.hidden/secret.txt", "x");
    // The rows pin down the flag bits: 1 descends into subfolders, 2 gives bare names instead of
    // paths, 4 lists folders instead of files, and 8 adds "." and "..". Descending skips the
    // inside of dot folders, which is why secret.txt is missing from the "*.*" row, though .hidden
    // itself is listed as a folder. Patterns ignore case, and a missing folder gives an empty
    // list.
    const struct {
        const char* Folder;
        const char* Pattern;
        unsigned Flags;
        std::vector<std::string> Expected;
    } cases[] = {
        {"Profiles/", "*", 2 | 4, {".hidden", "Player", "Second"}},
        {"Profiles", "*", 2 | 4, {".hidden", "Player", "Second"}},
        {"Profiles\\", "*", 2 | 4 | 8, {".", "..", ".hidden", "Player", "Second"}},
        {"Profiles", "*.txt", 2, {"last_profile.txt"}},
        {"Profiles", "*.TXT", 0, {"Profiles\\last_profile.txt"}},
        {"Profiles", "*.*", 1 | 2, {"info.sav", "last_profile.txt", "profile.xml"}},
        {"Profiles",
         "*",
         1 | 4,
         {"Profiles\\.hidden", "Profiles\\Player", "Profiles\\Second", "Profiles\\Second\\Saves"}},
        {"Missing", "*", 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> list;
        BL_Util::ListDirectory(list, c.Folder, c.Pattern, c.Flags);
        EXPECT_EQ(Sorted(list), Sorted(c.Expected)) << c.Folder << " " << c.Pattern;
    }
    // ListDirectory appends and does not clear: "kept" plus last_profile.txt makes two. Callers
    // that reuse a list must empty it themselves.
    std::vector<std::string> appended = {"kept"};
    BL_Util::ListDirectory(appended, "Profiles", "*.txt", 2);
    EXPECT_EQ(appended.size(), 2u);
}

TEST(FileUtilTest, MakeMoveAndReadText) {
    TempFolder folder;
    EXPECT_TRUE(BL_Util::MakeDirectory("a\\b\\c", false));
    EXPECT_TRUE(fs::is_directory("a/b/c"));
    // Making a folder that already exists counts as success, so callers need not test for it
    // first.
    EXPECT_TRUE(BL_Util::MakeDirectory("a\\b\\c", false));
    // With true the last part is taken as a file name and only the folders before it are made. A
    // bare file name has none, which still succeeds.
    EXPECT_TRUE(BL_Util::MakeDirectory("file.txt", true));
    EXPECT_TRUE(BL_Util::MakeDirectory("x\\y\\file.txt", true));
    EXPECT_TRUE(fs::is_directory("x/y"));
    EXPECT_FALSE(fs::exists("x/y/file.txt"));

    // The explicit length keeps the embedded null, where a plain literal would end. ReadTextFile
    // drops the carriage return and stops at the null, leaving "one\ntwo".
    TempFolder::Write("a/b/c/t.txt", std::string("one\r\ntwo\0three", 15));
    std::string text;
    EXPECT_TRUE(BL_Util::ReadTextFile("a\\b\\c\\t.txt", text));
    EXPECT_EQ(text, "one\ntwo");
    EXPECT_FALSE(BL_Util::ReadTextFile("none.txt", text));

    EXPECT_TRUE(BL_Util::MovePath("a\\b\\", "a\\moved\\"));
    EXPECT_TRUE(fs::exists("a/moved/c/t.txt"));
    fs::create_directory("a/other");
    EXPECT_FALSE(BL_Util::MovePath("a\\moved", "a\\other")); // never replaces a folder
    EXPECT_TRUE(fs::exists("a/moved/c/t.txt"));
}

TEST(FileUtilTest, DeleteFolderTreeKeepsHiddenFoldersAndLinkTargets) {
    TempFolder folder;
    TempFolder::Write("outside/precious.txt", "keep");
    TempFolder::Write("tree/a/b/file.txt", "x");
    TempFolder::Write("tree/top.txt", "x");
    // The link targets are absolute because a relative target would be resolved from the link's
    // own folder, not from the current one.
    fs::create_directory_symlink(fs::absolute("outside"), "tree/a/link");
    fs::create_symlink(fs::absolute("outside/precious.txt"), "tree/filelink");
    EXPECT_TRUE(BL_Util::DeleteFolderTree("tree"));
    EXPECT_FALSE(fs::exists("tree"));
    // The links go with the tree but are not followed: the four bytes of "keep" survive outside
    // it.
    EXPECT_EQ(TempFolder::Read("outside/precious.txt").size(), 4u);

    TempFolder::Write("tree2/sub/.hidden/kept.txt", "x");
    TempFolder::Write("tree2/other/gone.txt", "x");
    // A dot folder is kept with its contents, so its parents must stay too and the call returns
    // false. The rest is still deleted, so false does not mean that nothing changed.
    EXPECT_FALSE(BL_Util::DeleteFolderTree("tree2\\"));
    EXPECT_TRUE(fs::exists("tree2/sub/.hidden/kept.txt"));
    EXPECT_FALSE(fs::exists("tree2/other"));
}

TEST(FileUtilTest, CyrillicFolderIsMadeListedAndDeletedBelowAnAlias) {
    UserFolders folders;
    // "Игрок" in Windows-1251; on disk the name is UTF-8.
    const std::string name = "\xC8\xE3\xF0\xEE\xEA";
    const std::string profiles = g_GameSettings.DataDir + "Profiles\\";
    ASSERT_TRUE(BL_Util::MakeDirectory(profiles + name + "\\Saves", false));
    EXPECT_TRUE(fs::is_directory(folders.Data() +
                                 "Profiles/\xD0\x98\xD0\xB3\xD1\x80\xD0\xBE\xD0\xBA/Saves"));
    std::vector<std::string> list;
    BL_Util::ListDirectory(list, profiles, "*", 2 | 4);
    // The listing turns the UTF-8 name back into the five Windows-1251 bytes, so a listed name can
    // be passed straight back to the helpers.
    EXPECT_EQ(list, std::vector<std::string>{name});
    EXPECT_TRUE(BL_Util::DeleteFolderTree(profiles + name));
    EXPECT_TRUE(fs::is_empty(folders.Data() + "Profiles"));
}

} // namespace
