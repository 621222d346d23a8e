// The game's own templates file as the build writes it: every key the interface, the HUD and the
// missions look up as required is there, texts are Windows-1251, the map
// entries name levels that exist, and what the screens draw is a real text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "System/Win32.h"
#include "UI/Frame/BL_GameUI.h"

namespace {

using Platform::Cp1251ToUtf8;
using Platform::Utf8ToCp1251;

// Loads the built templates file anew for each fixture test and checks its entries, either by key
// or by walking all of them by index. DrawnKey picks the entries whose text reaches the screen,
// and KeyParts with IsReadingOfKey tells a real text from one pieced together out of its key.
// Template texts are held in Windows-1251 while the literals here are UTF-8, so one side is
// converted before they are compared or printed. Level folders and voice cues are looked up on
// disk under this same path, which ends in a slash so that relative names can be appended
// directly.
const std::string Source = std::string(ORVANE_BINARY_DIR) + "/Media/";

// Lookups go by exact name, so spellings such as "Aligment", "Buidlings" and "Loose" must stay as
// they are here and in the templates file alike.
const char* const RequiredKeys[] = {
    "HUDAbilitySubstrate",
    "HUDAutohideButton",
    "HUDBtnAssault",
    "HUDBtnAttackGround",
    "HUDBtnAutohide",
    "HUDBtnCC",
    "HUDBtnCancel",
    "HUDBtnClose",
    "HUDBtnCredits",
    "HUDBtnCreditsBack",
    "HUDBtnDefense",
    "HUDBtnDifficult",
    "HUDBtnDifficultCancel",
    "HUDBtnDifficultOk",
    "HUDBtnDismiss",
    "HUDBtnDone",
    "HUDBtnDown",
    "HUDBtnEditCancel",
    "HUDBtnEditOk",
    "HUDBtnGameplay",
    "HUDBtnGoto",
    "HUDBtnGrenade",
    "HUDBtnHero",
    "HUDBtnIngameLoad",
    "HUDBtnIngameMainMenu",
    "HUDBtnIngameObjectives",
    "HUDBtnIngameOptions",
    "HUDBtnIngameOptionsBack",
    "HUDBtnIngameOptionsGame",
    "HUDBtnIngameOptionsSound",
    "HUDBtnIngameOptionsVideo",
    "HUDBtnIngameQuit",
    "HUDBtnIngameRestart",
    "HUDBtnIngameResume",
    "HUDBtnIngameSave",
    "HUDBtnLoad",
    "HUDBtnLoadSave",
    "HUDBtnMenu",
    "HUDBtnNetwork",
    "HUDBtnNetworkAligment",
    "HUDBtnNetworkBack",
    "HUDBtnNetworkCreate",
    "HUDBtnNetworkInputIP",
    "HUDBtnNetworkJoin",
    "HUDBtnNextMsg",
    "HUDBtnObjArrow",
    "HUDBtnOk",
    "HUDBtnOptions",
    "HUDBtnOptionsBack",
    "HUDBtnOptionsCancel",
    "HUDBtnOptionsOk",
    "HUDBtnOptionsVideoResDown",
    "HUDBtnOptionsVideoResUp",
    "HUDBtnPatrol",
    "HUDBtnPowerfield",
    "HUDBtnPrevMsg",
    "HUDBtnProfile",
    "HUDBtnQuickSquad",
    "HUDBtnQuit",
    "HUDBtnRepareBuilding",
    "HUDBtnRepareUnits",
    "HUDBtnScrollNext",
    "HUDBtnScrollPrev",
    "HUDBtnScrollUp",
    "HUDBtnSelection",
    "HUDBtnSellBuilding",
    "HUDBtnSetMines",
    "HUDBtnShowMsg",
    "HUDBtnShowObjectives",
    "HUDBtnSkirmish",
    "HUDBtnSkirmishCancel",
    "HUDBtnSkirmishChooseSide",
    "HUDBtnSkirmishOk",
    "HUDBtnSound",
    "HUDBtnSpecAbility",
    "HUDBtnStart",
    "HUDBtnStasis",
    "HUDBtnStop",
    "HUDBtnStopTime",
    "HUDBtnSuicide",
    "HUDBtnTask",
    "HUDBtnTimeReturn",
    "HUDBtnUnitOut",
    "HUDBtnUnitOutFromBunker",
    "HUDBtnVideo",
    "HUDBtnWalk",
    "HUDBtnWalkTogether",
    "HUDBuff",
    "HUDBuildingButton",
    "HUDCenter",
    "HUDDifficultBackground",
    "HUDEditBox",
    "HUDHealthBar",
    "HUDHealthBarBack",
    "HUDHealthBarsWindow",
    "HUDLeft",
    "HUDLoadSaveBackground",
    "HUDMainMenuTitle",
    "HUDMainMenuWindow",
    "HUDMainPanelWindow",
    "HUDManaBar",
    "HUDMessageBackground",
    "HUDMessageIcon",
    "HUDMiniHealthBar",
    "HUDNewObjective",
    "HUDObjectivesWindow",
    "HUDOptionsBackground",
    "HUDQuickSquadsBack",
    "HUDResourcePanel",
    "HUDRight",
    "HUDTaskCooldown",
    "HUDTooltipAirRecon",
    "HUDTooltipAirStrike",
    "HUDTooltipAssault",
    "HUDTooltipAttackGround",
    "HUDTooltipBackground",
    "HUDTooltipCC",
    "HUDTooltipCancelOrder",
    "HUDTooltipDefense",
    "HUDTooltipDismiss",
    "HUDTooltipDispell",
    "HUDTooltipGrenade",
    "HUDTooltipHero",
    "HUDTooltipMenu",
    "HUDTooltipMinesLeft",
    "HUDTooltipMoveTogether",
    "HUDTooltipNeedLaboratory",
    "HUDTooltipObjectives",
    "HUDTooltipPatrol",
    "HUDTooltipPowerfield",
    "HUDTooltipPrice",
    "HUDTooltipRepare",
    "HUDTooltipRepareTech",
    "HUDTooltipRepareUnits",
    "HUDTooltipSellBuilding",
    "HUDTooltipSellBuilding02",
    "HUDTooltipSetMines",
    "HUDTooltipShowMsg",
    "HUDTooltipStasis",
    "HUDTooltipStop",
    "HUDTooltipStopHeal",
    "HUDTooltipStopRepare",
    "HUDTooltipStopTime",
    "HUDTooltipSuicide",
    "HUDTooltipTGKamikadze",
    "HUDTooltipTGKatushas",
    "HUDTooltipTGOld",
    "HUDTooltipTGQorr",
    "HUDTooltipTGRobots",
    "HUDTooltipTGT34",
    "HUDTooltipTimeReturn",
    "HUDTooltipUnaccessible",
    "HUDTooltipUnitOut",
    "HUDTooltipWalk",
    "HUDTxtBriefing",
    "HUDTxtBuildingLimitReached",
    "HUDTxtBuildingNotAccessible",
    "HUDTxtBunkersCapture",
    "HUDTxtCancel",
    "HUDTxtClose",
    "HUDTxtControlPoints",
    "HUDTxtCreateClientConnected",
    "HUDTxtCreateClientNotConnected",
    "HUDTxtCreateGameAligmentDemon",
    "HUDTxtCreateGameAligmentHuman",
    "HUDTxtCreateGameMapSelect",
    "HUDTxtCreateGameTitle",
    "HUDTxtEasy",
    "HUDTxtEditBoxCreate",
    "HUDTxtEditBoxJoin",
    "HUDTxtEmpty",
    "HUDTxtEnergy",
    "HUDTxtFood",
    "HUDTxtGoto",
    "HUDTxtGroups",
    "HUDTxtHard",
    "HUDTxtHigh",
    "HUDTxtJoinGameInputIP",
    "HUDTxtJoinGameRefresh",
    "HUDTxtJoinGameTitle",
    "HUDTxtLater",
    "HUDTxtLevel",
    "HUDTxtLoadGameTitle",
    "HUDTxtLow",
    "HUDTxtMainMenu",
    "HUDTxtMiddle",
    "HUDTxtMoney",
    "HUDTxtMsgBoxCantSave",
    "HUDTxtMsgBoxConnectionError",
    "HUDTxtMsgBoxConnectionLost",
    "HUDTxtMsgBoxDifficult",
    "HUDTxtMsgBoxLoose",
    "HUDTxtMsgBoxMainMenu",
    "HUDTxtMsgBoxQuit",
    "HUDTxtMsgBoxRestart",
    "HUDTxtMsgBoxRestartLevel",
    "HUDTxtMsgBoxServerWaiting",
    "HUDTxtMsgBoxWin",
    "HUDTxtNewObjective",
    "HUDTxtNext",
    "HUDTxtNo",
    "HUDTxtNoQuickSave",
    "HUDTxtNormal",
    "HUDTxtNotEnoughEnergy",
    "HUDTxtNotEnoughFood",
    "HUDTxtNotEnoughMinerals",
    "HUDTxtObjectiveDone",
    "HUDTxtObjectivesDescription",
    "HUDTxtObjectivesPrimary",
    "HUDTxtObjectivesSecondary",
    "HUDTxtObjectivesTitle",
    "HUDTxtOff",
    "HUDTxtOk",
    "HUDTxtOn",
    "HUDTxtOptionsGameLogos",
    "HUDTxtOptionsGameOccludedUnits",
    "HUDTxtOptionsGameScrollSpeed",
    "HUDTxtOptionsGameTitle",
    "HUDTxtOptionsSoundMusicVolume",
    "HUDTxtOptionsSoundTitle",
    "HUDTxtOptionsSoundVolume",
    "HUDTxtOptionsVideoAnisoTex",
    "HUDTxtOptionsVideoBloom",
    "HUDTxtOptionsVideoFullscreen",
    "HUDTxtOptionsVideoImage",
    "HUDTxtOptionsVideoMotionBlur",
    "HUDTxtOptionsVideoObjectsTex",
    "HUDTxtOptionsVideoResolution",
    "HUDTxtOptionsVideoShaders",
    "HUDTxtOptionsVideoShadows",
    "HUDTxtOptionsVideoTerrainTex",
    "HUDTxtOptionsVideoTitle",
    "HUDTxtOptionsVideoWater",
    "HUDTxtOrderTime",
    "HUDTxtPause",
    "HUDTxtPrev",
    "HUDTxtProfileDelete",
    "HUDTxtProfileEmpty",
    "HUDTxtProfileInputNew",
    "HUDTxtProfileInputRename",
    "HUDTxtProfileInvalidName",
    "HUDTxtProfileNew",
    "HUDTxtProfileRename",
    "HUDTxtQuickSaveSuccessfull",
    "HUDTxtQuit",
    "HUDTxtReadyPercent",
    "HUDTxtResearchTime",
    "HUDTxtRestart",
    "HUDTxtSaveDamaged",
    "HUDTxtSaveDialogChooseName",
    "HUDTxtSaveGameTitle",
    "HUDTxtSkipBriefing",
    "HUDTxtStartMission",
    "HUDTxtTime",
    "HUDTxtTimeRemain",
    "HUDTxtUpgradeComplete",
    "HUDTxtYes",
    "StatBackground",
    "StatBtnOk",
    "StatBuidlingsBuilt",
    "StatBuidlingsLost",
    "StatEnemiesKilled",
    "StatEnemyBuildingsKilled",
    "StatGameTime",
    "StatUnitsBuilt",
    "StatUnitsLost",
    "HUDTxtCreateGameMap01",
    "HUDTxtCreateSkirmishMap00",
};

// The keys whose Text the screens draw: menu and page captions, option labels and
// choices, the message boxes, the loading screen, the HUD's tooltips and counters,
// the statistics window.
bool DrawnKey(std::string_view key) {
    // The first matching family settles the answer, and the two backgrounds are the exceptions
    // within theirs. A key shorter than the prefix is no problem, since substr stops at the end of
    // the key.
    for (std::string_view prefix : {"HUDTxt", "HUDTooltip", "Stat"})
        if (key.substr(0, prefix.size()) == prefix)
            return key != "StatBackground" && key != "HUDTooltipBackground";
    // The buttons painted with their template's caption.
    for (std::string_view button :
         {"HUDBtnStart", "HUDBtnLoad", "HUDBtnSkirmish", "HUDBtnNetwork", "HUDBtnOptions",
          "HUDBtnCredits", "HUDBtnQuit", "HUDBtnProfile", "HUDBtnVideo", "HUDBtnSound",
          "HUDBtnGameplay", "HUDBtnOptionsBack", "HUDBtnNetworkCreate", "HUDBtnNetworkJoin",
          "HUDBtnNetworkBack", "HUDBtnCreditsBack"})
        if (key == button)
            return true;
    // The in-game menu's buttons are taken as a family, and 12 is the length of that prefix. The
    // buttons above are compared whole instead, so "HUDBtnLoad" counts as drawn while
    // "HUDBtnLoadSave" does not.
    return key.substr(0, 12) == "HUDBtnIngame";
}

// The word-for-word reading of a key's parts that once stood in for the texts
// ("Настройки видео заголовок" for "HUDTxtOptionsVideoTitle").
const std::pair<const char*, const char*> Readings[] = {
    {"Options", "настройки"},
    {"Video", "видео"},
    {"Sound", "звук"},
    {"Game", "игра"},
    {"Title", "заголовок"},
    {"Back", "назад"},
    {"Resolution", "разрешение"},
    {"Fullscreen", "весь экран"},
    {"Image", "изображение"},
    {"Terrain", "местность"},
    {"Tex", "текстуры"},
    {"Objects", "объекты"},
    {"Water", "вода"},
    {"Bloom", "свечение"},
    {"Motion", "движение"},
    {"Blur", "размытие"},
    {"Shadows", "тени"},
    {"Aniso", "анизотропная"},
    {"Shaders", "шейдеры"},
    {"Music", "музыка"},
    {"Volume", "громкость"},
    {"Scroll", "прокрутка"},
    {"Speed", "скорость"},
    {"Occluded", "скрытые"},
    {"Units", "бойцы"},
    {"Logos", "заставки"},
    {"Network", "сеть"},
    {"Create", "создать"},
    {"Join", "присоединиться"},
    {"Cancel", "отмена"},
    {"Ok", "готово"},
    {"Skirmish", "схватка"},
    {"Choose", "выбор"},
    {"Side", "сторона"},
    {"Client", "клиент"},
    {"Connected", "подключён"},
    {"Not", "не"},
    {"Map", "карта"},
    {"Select", "выбор"},
    {"Edit", "правка"},
    {"Box", "окно"},
    {"Input", "ввод"},
    {"IP", "и п"},
    {"Katushas", "катюши"},
    {"T34", "т 34"},
    {"Window", "окно"},
    {"Panel", "панель"},
    {"Health", "здоровье"},
    {"Bar", "полоса"},
    {"Background", "фон"},
    {"Stop", "стоп"},
    {"Time", "время"},
    {"Return", "возврат"},
    {"Unit", "боец"},
    {"Out", "выход"},
    {"Attack", "атака"},
    {"Ground", "земля"},
    {"CC", "ц ц"},
    {"TG", "т г"},
    {"Order", "приказ"},
    {"Research", "исследование"},
    {"Bunkers", "бункеры"},
    {"Capture", "захват"},
    {"Control", "контроль"},
    {"Points", "точки"},
    {"Credits", "авторы"},
    {"Load", "загрузить"},
    {"Save", "сохранить"},
    {"Difficult", "сложность"},
    {"Next", "далее"},
    {"Prev", "назад"},
    {"Msg", "сообщение"},
    {"Quick", "быстрые"},
    {"Squad", "отряд"},
    {"Heal", "лечение"},
    {"Repare", "ремонт"},
    {"Tech", "техника"},
    {"Move", "движение"},
    {"Together", "вместе"},
    {"Mines", "мины"},
    {"Left", "слева"},
};

// Windows-1251 text in lower case (the Cyrillic capitals and Ё).
std::string Lower1251(std::string text) {
    for (char& ch : text) {
        // Where plain char is signed, Cyrillic bytes are negative: the range tests below would
        // miss them, and std::tolower must not be given such a value.
        const auto byte = static_cast<unsigned char>(ch);
        // The capitals А to Я fill 0xC0 to 0xDF with their small letters 0x20 higher, so Н (0xCD)
        // becomes н (0xED). Ё lies outside that block and is only 0x10 below ё, hence its own
        // branch. Other bytes from 0x80 up stay as they are.
        if (byte >= 0xC0 && byte <= 0xDF)
            ch = static_cast<char>(byte + 0x20);
        else if (byte == 0xA8)
            ch = static_cast<char>(0xB8);
        else if (byte < 0x80)
            ch = static_cast<char>(std::tolower(byte));
    }
    return text;
}

// The key's parts after its family prefix: "HUDTxtOptionsVideoTitle" gives
// Options, Video, Title; runs of capitals ("IP", "CC") stay one part. The
// in-game menu's "Ingame" names where a button is, not what it says.
std::vector<std::string> KeyParts(std::string_view key) {
    // "HUD" has to come last because the longer HUD prefixes begin with it: tried first, it would
    // turn "HUDTxtLevel" into Txt and Level.
    for (std::string_view prefix : {"HUDTxt", "HUDBtn", "HUDTooltip", "Stat", "HUD"})
        if (key.substr(0, prefix.size()) == prefix) {
            key.remove_prefix(prefix.size());
            // Only one prefix is taken off; going on could strip a second one from what is left of
            // the key.
            break;
        }
    std::vector<std::string> parts;
    // Each pass takes the part from i up to j and goes on at j. In "TGKatushas" the run of
    // capitals reaches the K, which is given back, leaving TG and Katushas. In "TGT34" the second
    // T is given back the same way, and as a digit is not a capital, T34 stays whole.
    for (std::size_t i = 0; i < key.size();) {
        std::size_t j = i + 1;
        // The second character decides what kind of part this is: another capital means a run such
        // as "IP", anything else an ordinary word. A single letter at the very end of the key has
        // no second character and becomes a part of its own.
        const bool capitals = j < key.size() && std::isupper(static_cast<unsigned char>(key[j]));
        while (j < key.size() && (capitals ? std::isupper(static_cast<unsigned char>(key[j]))
                                           : !std::isupper(static_cast<unsigned char>(key[j]))))
            ++j;
        // A run that reaches the end of the key, as in "NetworkInputIP", has no following word and
        // keeps its last letter. A run holds at least two capitals, so giving one back still
        // leaves a part and the loop moves on.
        if (capitals && j < key.size())
            --j; // "IPAddress": the last capital starts the next part
        // "HUDBtnIngameOptionsVideo" gives just Options and Video, so its reading is two words
        // long.
        if (key.substr(i, j - i) != "Ingame")
            parts.emplace_back(key.substr(i, j - i));
        i = j;
    }
    return parts;
}

// True when the text is the key read part by part (two parts or more; a text
// of one word may well be its key's only word, "Видео" for "HUDBtnVideo").
bool IsReadingOfKey(const std::string& text, std::string_view key) {
    const std::vector<std::string> parts = KeyParts(key);
    if (parts.size() < 2)
        return false;
    std::string reading;
    for (const std::string& part : parts) {
        // part is a std::string, so this compares the characters and not the pointers. The match
        // is exact, case included.
        const auto* found = std::find_if(std::begin(Readings), std::end(Readings),
                                         [&](const auto& entry) { return part == entry.first; });
        // One part without an entry, such as Main in "HUDTxtMainMenu", means that no reading can
        // be formed and any text passes. A word newly used in keys must be added to Readings
        // before its literal reading can be recognised.
        if (found == std::end(Readings))
            return false;
        // The table is UTF-8, so each word is converted here to match the encoding of the
        // template's text.
        reading += (reading.empty() ? "" : " ") + Utf8ToCp1251(found->second);
    }
    // Letter case is ignored, so a reading that begins with a capital is still found. The whole
    // text has to match: a sentence that merely contains the key's words is a real text.
    return Lower1251(text) == Lower1251(reading);
}

class ContentTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        UI.LoadUITemplatesFrom(Source + "GUI/UITemplates.xml", 1024.0f, 768.0f);
        // A fatal failure in SetUp keeps the test's body from running, so a file that did not load
        // is reported once here and not as a long list of absent keys.
        ASSERT_GT(UI.GetUITemplateCount(), 0);
    }
    BLGameUI UI;
};

TEST_F(ContentTemplatesTest, EveryRequiredKeyIsThere) {
    // EXPECT rather than ASSERT, so one run names every key that is absent.
    for (const char* key : RequiredKeys)
        EXPECT_NE(UI.FindUITemplate(key, false), nullptr) << key;
}

TEST_F(ContentTemplatesTest, TextsAreWindows1251) {
    // "Уровень" in Windows-1251 bytes.
    EXPECT_EQ(UI.FindUITemplate("HUDTxtLevel", false)->Text, "\xD3\xF0\xEE\xE2\xE5\xED\xFC");
    // "Лёгкая": the letter ё is one byte there.
    EXPECT_EQ(UI.FindUITemplate("HUDTxtEasy", false)->Text, "\xCB\xB8\xE3\xEA\xE0\xFF");
}

TEST_F(ContentTemplatesTest, MapEntriesNameExistingLevels) {
    // For these map entries UserString holds the name of a folder under Levels, as opposed to the
    // Text that other entries are checked for.
    for (const char* key : {"HUDTxtCreateGameMap01", "HUDTxtCreateSkirmishMap00"}) {
        const BLUITemplate* entry = UI.FindUITemplate(key, false);
        // This one has to be fatal, as the entry is read on the next line.
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_TRUE(std::filesystem::is_directory(Source + "Levels/" + entry->UserString)) << key;
    }
}

// A plain TEST without the fixture: the recogniser is checked on fixed pairs, whatever the
// templates file holds.
TEST(ContentTemplatesReading, TellsAKeyReadPartByPartFromAText) {
    struct Case {
        const char* Text;
        const char* Key;
        bool Reading;
    };
    // "HUDBtnNetworkInputIP" splits into Network, Input and IP, which read "сеть ввод и п"; the
    // capitals in the case's text do not matter. The last three must not count: two words against
    // a key of three parts, a key of a single part, and one word out of three.
    const Case cases[] = {
        {"Настройки видео заголовок", "HUDTxtOptionsVideoTitle", true},
        {"Настройки видео разрешение", "HUDTxtOptionsVideoResolution", true},
        {"Настройки видео", "HUDBtnIngameOptionsVideo", true},
        {"Сеть ввод И П", "HUDBtnNetworkInputIP", true},
        {"Т Г катюши", "HUDTooltipTGKatushas", true},
        {"Т Г Т 34", "HUDTooltipTGT34", true},
        {"Настройки видео", "HUDTxtOptionsVideoTitle", false},
        {"Видео", "HUDBtnVideo", false},
        {"Разрешение", "HUDTxtOptionsVideoResolution", false},
    };
    // Converted first because IsReadingOfKey expects the text as a template stores it.
    for (const Case& c : cases)
        EXPECT_EQ(IsReadingOfKey(Utf8ToCp1251(c.Text), c.Key), c.Reading) << c.Key;
}

TEST_F(ContentTemplatesTest, EveryTextTheScreensDrawIsARealText) {
    // Counts the entries that were really checked, for the lower bound at the end of the test.
    int drawn = 0;
    for (int i = 0; i < UI.GetUITemplateCount(); ++i) {
        const BLUITemplate* entry = UI.GetUITemplate(i);
        if (!entry || !DrawnKey(entry->Name))
            continue;
        ++drawn;
        // Used only in the failure message, so that a text prints readably where the output is
        // UTF-8.
        const std::string shown = Cp1251ToUtf8(entry->Text);
        EXPECT_FALSE(entry->Text.empty()) << entry->Name;
        // A template that shows its own key needs a check of its own: the reading is made of the
        // words in Readings and would not match it.
        EXPECT_NE(entry->Text, entry->Name);
        EXPECT_FALSE(IsReadingOfKey(entry->Text, entry->Name)) << entry->Name << ": " << shown;
    }
    // Every key the screens look up is among them.
    for (const char* key : RequiredKeys) {
        // The loop above sees only the entries that the file has, so an absent key would pass it
        // unnoticed. This pass starts from the list of keys instead.
        if (DrawnKey(key)) {
            EXPECT_NE(UI.FindUITemplate(key, false), nullptr) << key;
        }
    }
    // Without a lower bound the test would also pass if DrawnKey matched next to nothing, for
    // instance after the key families were renamed.
    EXPECT_GT(drawn, 100);
}

TEST_F(ContentTemplatesTest, EachShortageHasItsOwnText) {
    // Food is shown as energy: running out of it when ordering a unit and the
    // energy counter's full mark are still two different things to say.
    const char* const keys[] = {"HUDTxtNotEnoughMinerals", "HUDTxtNotEnoughFood",
                                "HUDTxtNotEnoughEnergy"};
    // Three keys give six ordered pairs, so each two texts are compared twice. The pointers come
    // from the same array, which makes a != b mean two different entries of it.
    for (const char* a : keys)
        for (const char* b : keys)
            if (a != b) {
                EXPECT_NE(UI.FindUITemplate(a, false)->Text, UI.FindUITemplate(b, false)->Text)
                    << a << " and " << b;
            }
}

TEST_F(ContentTemplatesTest, EveryMissionMessageHasItsVoiceCue) {
    // The HUD speaks a shown message through "Music/cues/<key>.wav" of each
    // template with that text; the missions' messages are the "Level..Msg.." keys.
    int messages = 0;
    for (int i = 0; i < UI.GetUITemplateCount(); ++i) {
        const std::string& key = UI.GetUITemplate(i)->Name;
        // rfind from position 0 asks whether the key begins with "Level", while "Msg" may stand
        // anywhere after that. Message box texts such as "HUDTxtMsgBoxWin" are thereby left out.
        if (key.rfind("Level", 0) != 0 || key.find("Msg") == std::string::npos)
            continue;
        ++messages;
        // The key is used as the file name unchanged, so renaming a message's key means renaming
        // its sound file too, letter case included where the file system tells it apart.
        EXPECT_TRUE(std::filesystem::is_regular_file(Source + "Music/cues/" + key + ".wav")) << key;
    }
    // Guards against a loop that finds hardly any messages and so has nothing to fail on.
    EXPECT_GT(messages, 200);
}

} // namespace
