// The option selectors of the three options pages (a label, a value and two
// arrows stepping through fixed choices bound to an int), the process-wide
// list of display modes the video page offers, the index variables the pages
// show some settings through, and the skirmish screen's map entries. The
// pages and the skirmish screen are BLPregameInterface's
// (BL_PregameOptions.cpp, BL_PregameSkirmish.cpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Zelkor {
class ZKGUICheckbox;
class ZKXFont;
struct ZK_MODE_DESCRIPTION;
} // namespace Zelkor

class BLOptionSelector {
public:
    // The label is the Text of the key's template; the index starts as the
    // variable's value; the arrows are made hidden in the GUI's current window.
    BLOptionSelector(const std::string& labelKey, int x, int y, int* variable, int flag);
    BLOptionSelector(const BLOptionSelector&) = delete;
    BLOptionSelector& operator=(const BLOptionSelector&) = delete;

    // The Text of the key's template, or the key itself when there is none.
    void AddChoice(const std::string& key);
    // Click handler of both arrows; the user pointer is the selector.
    static void OnArrow(void* element, void* selector);
    static void Paint(BLOptionSelector* selector, Zelkor::ZKXFont* font);

    int ChoiceCount() const { return static_cast<int>(m_vChoices.size()); }
    bool Changed() const { return m_pVariable && m_nIndex != *m_pVariable; }
    void ResetIndex();
    void ShowArrows();
    void FadeOutArrows();

    Zelkor::ZKGUICheckbox* m_pRightArrow = nullptr;
    Zelkor::ZKGUICheckbox* m_pLeftArrow = nullptr;
    int* m_pVariable = nullptr;
    int m_nIndex = 0;
    int m_nX = 0, m_nY = 0;
    std::string m_sLabel;
    std::vector<std::string> m_vChoices;
    int m_nChangeFlag = 0;
};

// The display modes the video page offers: (width, height), built once per
// process from the engine's display-mode table.
extern std::vector<std::pair<int, int>> g_vDisplayModes;
int GetDisplayModeCount();
// False (and 0 x 0) for an index outside the list.
bool GetDisplayMode(int index, int& width, int& height);
void AddDisplayMode(int width, int height);
// Empties the list and fills it from a table of `capacity` records ended by
// a record whose index is -1: modes of at least 1024 x 768 at 32 bits, each
// size once, ordered by width.
void BuildDisplayModeList(const Zelkor::ZK_MODE_DESCRIPTION* table, int capacity);
// The first entry of that size, or -1.
int FindDisplayMode(int width, int height);

// The settings the pages show through an index, computed when the interface
// is built. The resolution index outlives the interface (0 at program start).
extern int g_nResolutionIndex, g_nSoundIndex, g_nMusicIndex, g_nScrollIndex, g_nDifficultyIndex;

// What the options pages read of the application when they are built; the
// application's by default, replaced by tests.
class BLOptionsSource {
public:
    virtual ~BLOptionsSource() = default;
    // 0 single player, 1 host, 2 client.
    virtual int NetworkMode() const;
    virtual int ScreenWidth() const;
    virtual int ScreenHeight() const;
    static BLOptionsSource& Default();
};

// A map of the skirmish screen: its display text and its level.
struct BLSkirmishMapEntry {
    std::string m_sText;
    std::string m_sLevel;
};
