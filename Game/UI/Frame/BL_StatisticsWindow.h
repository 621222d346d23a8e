// The end-of-match statistics window: the winning side's picture, the six
// counters of both players, the play time and the result line, with one
// button that closes it and decides what comes next (the next campaign level,
// the outro video, the final scroll or the main menu). The game interface
// owns it, lets it paint every frame and deletes it on request.
#pragma once

#include <cstdint>
#include <string>

class BLPlayer;

namespace Zelkor {
class ZKGUIBitmap;
class ZKGUICheckbox;
class ZKGUIWindow;
class ZKXFont;
} // namespace Zelkor

// What the window asks of the game; tests answer with their own.
class BLStatisticsEnvironment {
public:
    virtual ~BLStatisticsEnvironment() = default;
    // The application's screen size in pixels.
    virtual float ScreenWidth() const;
    virtual float ScreenHeight() const;
    virtual std::string RootPath(const std::string& relative) const;
    // A named sound at volume factor 1.0; nothing for another name.
    virtual void PlayNamedSound(const std::string& name);
    // A music file below the game root, looping.
    virtual void PlayMusic(const std::string& file);
    // The game clock's frame time in ticks.
    virtual float FrameTicks() const;
    // Player 0 or 1 of the match, or null.
    virtual const BLPlayer* Player(int index) const;
    virtual void DrawText(Zelkor::ZKXFont* font, const std::string& text, const int rect[4],
                          unsigned format, std::uint32_t colour, std::uint32_t shadow,
                          int shadowOffset);
    // What decides the next level.
    virtual int GameType() const;
    virtual bool Skirmish() const;
    virtual bool MissionLoaded() const;
    virtual std::string CurrentLevel() const;
    virtual std::string OutroMovie() const;
    // Plays the outro, whose end loads the next level; false when nothing plays.
    virtual bool PlayOutro(const std::string& name);
    virtual void StartFinalScroll();
    virtual void RequestLoadLevel(const std::string& name);

    static BLStatisticsEnvironment& Default();
};

class BLStatisticsWindow {
public:
    // The last campaign level: winning it ends the campaign.
    static constexpr int LastLevel = 14;
    static constexpr float FadeRate = 0.14f;
    // Centred, vertically centred, word break.
    static constexpr unsigned TextFormat = 0x15;

    BLStatisticsWindow(bool victory, int side, int level);
    virtual ~BLStatisticsWindow();
    BLStatisticsWindow(const BLStatisticsWindow&) = delete;
    BLStatisticsWindow& operator=(const BLStatisticsWindow&) = delete;

    virtual void Paint();
    // The button's click: back to the previous window, on to what comes
    // next; the window itself goes at the game interface's next update.
    void CloseAndContinue();

    // "Statistics\\" and the winning side's picture.
    static std::string PictureName(bool victory, int side);
    static const char* SoundName(bool victory);
    // Below "Media\\Music\\".
    static const char* MusicName(bool victory, int side);
    // The play time behind its label: minutes (at least two digits) and seconds.
    static std::string PlayTimeText(const std::string& label, float seconds);
    // The number read with "level%d" (0 when the name does not match).
    static int LevelNumber(const std::string& levelName);

    Zelkor::ZKGUIBitmap* m_pBackground = nullptr;
    Zelkor::ZKGUICheckbox* m_pBtnOk = nullptr;
    bool m_bVictory = false;
    int m_nSide = 0;
    int m_nLevel = 0;
    Zelkor::ZKGUIWindow* m_pWindow = nullptr;
    Zelkor::ZKXFont* m_pFont = nullptr;

    // The game's environment unless a test sets its own (null: the game's).
    static inline BLStatisticsEnvironment* s_pEnvironment = nullptr;

protected:
    // For test doubles of the game interface's frame: builds nothing.
    BLStatisticsWindow() = default;

private:
    static BLStatisticsEnvironment& Env();
    static void OnOk(void* element, void* user);
    // The next level's rule after a won campaign level.
    void ContinueCampaign();
};
