// The movie holder: the ".sbt" subtitle reader as a table of texts, the strict
// time lookup, and the holder opening a real movie with its subtitles beside it
// on the recording device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Support/BL_MoviePlayer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Services/Video/ZK_Movie.h"
#include "Sound/SoundControl.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "Video/VideoControl.h"
#include "Engine/Services/Video/MovieFixtures.h"

namespace MoviePlayerTestFile {

namespace {

struct Expected {
    std::string Text;
    float Start, End;
};

// Passes the length along with the data, so the reader gets the end of the text explicitly. Each
// call starts from an empty list.
std::vector<BLSubtitle> Parse(const std::string& text) {
    std::vector<BLSubtitle> subtitles;
    BLMoviePlayer::ParseSubtitles(text.data(), text.size(), subtitles);
    return subtitles;
}

TEST(SubtitleReader, Entries) {
    struct Case {
        const char* Name;
        std::string Text;
        std::vector<Expected> Entries;
    };
    // Times are in milliseconds, and the number after the comma is a plain count of them: "3,5" is
    // 3005, not 3500, and 01:02:03,004 is 3600000 + 120000 + 3000 + 4 = 3723004. An entry is
    // stored only once the line feed of its closing line has been read, so a text that stops
    // earlier loses its last entry. In the broken time the start is read as 5000 before the bad
    // arrow, and the end keeps 2000 from the entry before.
    const Case cases[] = {
        {"one line", "1\n0:0:1,500 --> 0:0:4,0\nHello\n\n", {{"Hello", 1500, 4000}}},
        {"hours and minutes", "7\n01:02:03,004 --> 1:2:3,5\nx\n\n", {{"x", 3723004, 3723005}}},
        {"two lines joined",
         "1\n0:0:1,0 --> 0:0:2,0\nTop\nBottom\n\n",
         {{"Top\nBottom", 1000, 2000}}},
        {"crlf as lf", "1\r\n0:0:1,500 --> 0:0:4,0\r\nHello\r\n\r\n", {{"Hello", 1500, 4000}}},
        {"tabs dropped, high bytes kept",
         "1\n0:0:0,1 --> 0:0:0,2\n\ta\xcf\xf0\x7f b\n\n",
         {{"a\xcf\xf0\x7f b", 1, 2}}},
        {"closing line after two lines is skipped whatever it holds",
         "1\n0:0:1,0 --> 0:0:2,0\nA\nB\nignored\n2\n0:0:3,0 --> 0:0:4,0\nC\n\n",
         {{"A\nB", 1000, 2000}, {"C", 3000, 4000}}},
        {"last entry without its blank line is lost",
         "1\n0:0:1,0 --> 0:0:2,0\nA\n\n2\n0:0:3,0 --> 0:0:4,0\nB\n",
         {{"A", 1000, 2000}}},
        {"blank line without its line feed is lost", "1\n0:0:1,0 --> 0:0:2,0\nA\n", {}},
        {"second line's closing line without a line feed", "1\n0:0:1,0 --> 0:0:2,0\nA\nB\n", {}},
        {"broken time keeps earlier values",
         "1\n0:0:1,0 --> 0:0:2,0\nA\n\n2\n0:0:5,0 -> 0:0:9,0\nB\n\n",
         {{"A", 1000, 2000}, {"B", 5000, 2000}}},
        {"huge numbers saturate",
         "1\n99999999999:0:0,0 --> 0:0:0,0\nA\n\n",
         {{"A", 2147483647.0f * 3600000.0f, 0}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<BLSubtitle> got = Parse(c.Text);
        // Stops the test on a wrong count, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(got.size(), c.Entries.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Text, c.Entries[i].Text) << i;
            EXPECT_FLOAT_EQ(got[i].StartTime, c.Entries[i].Start) << i;
            EXPECT_FLOAT_EQ(got[i].EndTime, c.Entries[i].End) << i;
        }
    }
}

TEST(SubtitleReader, LookupIsStrictAndTheEarlierEntryWins) {
    BLMoviePlayer player;
    // The two entries overlap between 3000 and 4000, which is what lets the table show which one
    // wins.
    player.m_Subtitles = Parse("1\n0:0:1,500 --> 0:0:4,0\nfirst\n\n"
                               "2\n0:0:3,0 --> 0:0:6,0\nsecond\n\n");
    // An entry shows only while start < time < end. At 1500 nothing shows yet, at 3500 both fit
    // and the earlier is taken, at 4000 the first has just ended and the second takes over, and at
    // 6000 nothing is left.
    const struct {
        float Time;
        const char* Text; // null: none
    } cases[] = {{1500, nullptr},  {1501, "first"},  {3500, "first"}, {3999, "first"},
                 {4000, "second"}, {5999, "second"}, {6000, nullptr}, {0, nullptr}};
    for (const auto& c : cases) {
        const std::string* text = player.FindSubtitle(c.Time);
        if (!c.Text)
            EXPECT_EQ(text, nullptr) << c.Time;
        else
            EXPECT_TRUE(text && *text == c.Text) << c.Time;
    }
}

TEST(SubtitleReader, ExtensionReplacement) {
    // Only the part after the last dot is replaced, so "m.v.avi" keeps "m.v". A dot in a folder
    // name does not count: "a.b/intro" has no extension and gets the new one added.
    const char* cases[][2] = {{"Media\\Video\\intro.avi", "Media\\Video\\intro.sbt"},
                              {"a.b/intro", "a.b/intro.sbt"},
                              {"C:\\x.y\\m.v.avi", "C:\\x.y\\m.v.sbt"}};
    for (const auto& c : cases)
        EXPECT_EQ(BLMoviePlayer::ReplaceExtension(c[0], ".sbt"), c[1]);
}

TEST(SubtitleReader, AMissingFileLeavesTheListAndAFileAppends) {
    TempFolder folder;
    BLMoviePlayer player;
    player.m_Subtitles = Parse("1\n0:0:1,0 --> 0:0:2,0\nkept\n\n");
    // A missing file is not an error, as a movie may have no subtitles; the entries already loaded
    // stay.
    player.LoadSubtitles(folder.Path + "/none.sbt");
    ASSERT_EQ(player.m_Subtitles.size(), 1u);
    TempFolder::Write("more.sbt", "1\n0:0:3,0 --> 0:0:4,0\nadded\n\n");
    // Loading adds behind the existing entries. Close is what empties the list, so loading twice
    // without it mixes two sets.
    player.LoadSubtitles(folder.Path + "/more.sbt");
    ASSERT_EQ(player.m_Subtitles.size(), 2u);
    EXPECT_EQ(player.m_Subtitles[1].Text, "added");
}

TEST(MoviePlayer, OpensTheMovieWithItsSubtitlesAndCloseLetsThemGo) {
    TempFolder folder;
    HWND window = RecordingEngine::Start(320, 240);
    ASSERT_NE(window, nullptr);
    // The error handler, sound output and video clock are global settings, each set back at the
    // end of the test.
    Zelkor::ZK.RegisterErrorHandler([](const char*, const char*) {});
    Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::None);
    // With the manual clock real time does not move the movie on, so its position can be compared
    // with exactly zero after opening.
    Platform::Video::SetClock(Platform::Video::ClockKind::Manual);
    MovieFixtures::BarMovie fixture;
    ASSERT_TRUE(MovieFixtures::WriteBarMovie("intro.avi", fixture));
    // Open is given only the movie's path. It finds this file by the same base name with ".sbt",
    // so the two must lie side by side.
    TempFolder::Write("intro.sbt", "1\n0:0:0,100 --> 0:0:0,900\nline\n\n");
    {
        // The scope destroys the player before the engine is stopped below, while the engine it
        // registered its movie with still runs.
        BLMoviePlayer player;
        ASSERT_TRUE(player.Open(folder.Path + "/intro.avi", "GameMovie"));
        ASSERT_NE(player.m_pMovie, nullptr);
        EXPECT_NE(player.m_pMovie->Texture, nullptr);
        // The second argument of Open is the name under which the engine registers the movie, and
        // the lookup returns the very object the player holds.
        EXPECT_EQ(Zelkor::ZK.FindResource("GameMovie", Zelkor::ZK_RESOURCE_MOVIE), player.m_pMovie);
        ASSERT_EQ(player.m_Subtitles.size(), 1u);
        EXPECT_EQ(player.m_pMovie->GetPosition(), 0.0f);
        // Close undoes all of Open: the pointer is cleared, the subtitles are dropped and the name
        // is free in the engine again.
        player.Close();
        EXPECT_EQ(player.m_pMovie, nullptr);
        EXPECT_TRUE(player.m_Subtitles.empty());
        EXPECT_EQ(Zelkor::ZK.FindResource("GameMovie", Zelkor::ZK_RESOURCE_MOVIE), nullptr);
    }
    Zelkor::ZK.RegisterErrorHandler(nullptr);
    RecordingEngine::Stop(window);
    Platform::Video::SetClock(Platform::Video::ClockKind::Real);
    Platform::Sound::SetOutputKind(Platform::Sound::OutputKind::Default);
}

} // namespace

} // namespace MoviePlayerTestFile
