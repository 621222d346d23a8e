// The match: creating the two players, the local player, the end of the match
// and the levels it opens, pausing, the ambient sounds, the unit classes and
// brains at level load, the drag arrow, the player's aim the match reads,
// and the "MissionOptions" element of "scene.xml".
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_MatchNet.h"
#include "Simulation/Match/BL_MissionCalls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Base/BL_CursorGround.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_RunningMission.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Graphics/ZK_Graphics.h"
#include "Simulation/Buildings/BL_Hierarchy.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "System/Win32.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"

namespace {

// Logs before raising the engine's error, so the text is already in the log if that call doesn't
// come back. Callers still return a value after it and don't count on it ending the program.
void Fatal(const char* text) {
    BL_Util::GetMainLog().Error("%s", text);
    Zelkor::ZK.FatalError(text, "Error");
}

namespace BLGameProcessFile {

// Mode 0 and a missing net state both count as a game on one machine.
bool IsNetGame() {
    return g_pNetState && g_pNetState->BLNetMode > 0;
}

} // namespace BLGameProcessFile

// A value from 0 to 1 on the C runtime's scale, whatever the host's RAND_MAX.
float RandomUnit() {
    return static_cast<float>(Platform::WinRand()) / static_cast<float>(Platform::WIN_RAND_MAX);
}

// "humans", "demons" or "neutrals"; -1 for anything else.
int ParseSide(const std::string& text) {
    // These are the side numbers Create works with: 1 and 0 oppose each other, while 2 has no
    // opposite of its own.
    if (text == "humans")
        return 1;
    if (text == "demons")
        return 0;
    if (text == "neutrals")
        return 2;
    return -1;
}

} // namespace

BLGameProcess::BLGameProcess() : m_OwnWorker(std::make_unique<BLProcessWorker>()) {
    // The match reads the worker through this borrowed pointer, which can be swapped for another
    // while m_OwnWorker keeps ownership of the default one.
    m_pWorker = m_OwnWorker.get();
    // A whole number of seconds from 0 to 29 before the first ambient sound; at 0 it plays on the
    // first update.
    m_fAmbientTimer = static_cast<float>(Platform::WinRand() % 30);
    Attach(s_pInstance, this);
}

BLGameProcess::~BLGameProcess() {
    m_OwnWorker.reset(); // ends its thread before the players go
    m_pWorker = nullptr;
    // This points into m_Players, so it is cleared before the players are destroyed.
    m_pLocalPlayer = nullptr;
    for (auto& player : m_Players)
        player.reset();
    Detach(s_pInstance, this);
}

// Resolves the side first, then builds player 0 as the local one and player 1 as the opponent.
// Outside a network game the opponent gets side 0 against side 1, and side 1 against anything
// else, so a local side of 2 faces side 1.
void BLGameProcess::Create(int side) {
    auto make = [](const char* name, int number, const float(&colour)[4], int controller) {
        auto player = std::make_unique<BLPlayer>(name, number);
        std::copy(std::begin(colour), std::end(colour), player->m_Color);
        player->m_iController = controller;
        return player;
    };
    static constexpr float Red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr float Blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The assignments below destroy players left from an earlier call, which would leave this
    // pointer dangling until ChooseLocalPlayer sets it again.
    m_pLocalPlayer = nullptr;
    if (BLGameProcessFile::IsNetGame()) {
        const bool host = g_pNetState->BLNetMode == 1;
        if (side == -1) {
            side = host ? BLNetServerSide(side) : BLNetClientSide(side);
        }
        // The local player is number 0 on both machines, so the number can't identify a player
        // across the network; m_iNetOwner does. On the host the local player has id 0 and the
        // remote one 1, on the client it is the reverse, so id 0 means the host's player on either
        // machine.
        m_Players[0] = make("PLAYER_LOCAL", 0, Red, 0);
        m_Players[0]->m_iNetOwner = host ? 0 : 1;
        m_Players[0]->SetCombatSide(side);
        m_Players[1] = make("PLAYER_REMOTE", 1, Blue, 1);
        m_Players[1]->m_iNetOwner = host ? 1 : 0;
        // Sides 0 and 1 are swapped for the remote player; another value, such as 2, is given to
        // both.
        m_Players[1]->SetCombatSide(side == 0 ? 1 : side == 1 ? 0 : side);
    } else {
        m_Players[0] = make("PLAYER_HUMAN", 0, Red, 0);
        // Outside a skirmish the side comes from the level's MissionOptions, so Load has to run
        // before Create(-1).
        if (side == -1)
            side = g_pGameState && g_pGameState->IsSkirmish() ? g_pGameState->Skirmish().Side
                                                              : m_iMissionCombatSide;
        m_Players[0]->SetCombatSide(side);
        m_Players[0]->m_iNetOwner = 0;
        m_Players[1] = make("PLAYER_COMPUTER", 1, Blue, 1);
        m_Players[1]->SetCombatSide(m_Players[0]->m_iCombatSide == 1 ? 0 : 1);
        m_Players[1]->m_iNetOwner = 1;
    }
    ChooseLocalPlayer();
    // Both numbers start at -1, so this also reports a match in which neither has been filled in.
    if (m_iHumansPlayerNumber == m_iDemonsPlayerNumber)
        Fatal("BLGameProcess::Create, HumansPlayerNumber == DemonsPlayerNumber!!!");
}

BLPlayer* BLGameProcess::GetPlayer(int number) {
    for (auto& player : m_Players)
        if (player && player->m_iNumber == number)
            return player.get();
    Fatal("BLGameProcess::GetPlayer, UNKNOWN PLAyER NUMBER!!!");
    return nullptr;
}

// The argument's type picks the overload: an unsigned value is matched against m_iNetOwner, a
// plain int against m_iNumber. On a client the two differ for the same player, so a cast here
// changes who is found.
BLPlayer* BLGameProcess::GetPlayer(unsigned netId) {
    for (auto& player : m_Players)
        if (player && player->m_iNetOwner == static_cast<int>(netId))
            return player.get();
    if (netId != 2)
        Fatal("BLGameProcess::GetPlayer, UNKNOWN PLAyER NUMBER!!!");
    return nullptr;
}

// Picks the player by number, not by array slot or controller, and depends on Create giving one
// player the number 0.
void BLGameProcess::ChooseLocalPlayer() {
    for (auto& player : m_Players)
        if (player && player->m_iNumber == 0) {
            m_pLocalPlayer = player.get();
            return;
        }
    Fatal("Local player don't selected !");
}

void BLGameProcess::GameOver(int winner) {
    return BLMissionCalls::Seam(&BLMissionCalls::GameOver, winner).Otherwise([&] {
        // The main menu's battle is scenery behind the menu: a side losing its
        // last hero there must not put a defeat screen over the menu.
        if (m_bGameOver || g_GameSettings.IsMainMenu)
            return;
        // Set before Win and Lose run, so a further GameOver call returns at the check above and
        // the first result stands. UpdatePlayers also stops on it.
        m_bGameOver = true;
        // Which level object ended the match: a defeat nobody expected is traced
        // from this line.
        const std::string cause = BLRunningMission::Cause();
        BL_Util::GetMainLog().Message("Match decided on %s: player %d wins, through %s",
                                      g_GameSettings.LevelName.c_str(), winner,
                                      cause.empty() ? m_sGameOverCause.c_str() : cause.c_str());
        int level = 0;
        // "level7" gives 7; a name that doesn't fit the pattern gives 0.
        if (std::sscanf(g_GameSettings.LevelName.c_str(), "level%d", &level) != 1)
            level = 0;
        BLPlayer* winning = nullptr;
        for (auto& player : m_Players)
            if (player && player->m_iNumber == winner)
                winning = player.get();
        if (winning)
            winning->Win(level);
        BLPlayer* other = nullptr;
        // The loser is player 1 when 0 wins, and player 0 for any other winner.
        for (auto& player : m_Players)
            if (player && player->m_iNumber == (winner == 0 ? 1 : 0))
                other = player.get();
        if (BLGameProcessFile::IsNetGame()) {
            // Each machine reports only its own defeat. If player 1 wins, the loser found above is
            // local player 0 and Lose runs; if player 0 wins, the remote player's defeat is left
            // alone. The return below also keeps network games from changing campaign progress.
            if (winning != m_pLocalPlayer && other)
                other->Lose();
            return;
        }
        if (other)
            other->Lose();
        if (winning && winning == m_pLocalPlayer) {
            const bool skirmish = g_pGameState && g_pGameState->IsSkirmish();
            int& accessible = g_GameSettings.g_NumLevelsAccessible;
            // Winning the highest open level opens the next: with 3 accessible, winning level 3
            // gives 4, while replaying level 2 leaves 3.
            if (level >= accessible && !skirmish)
                accessible = level + 1;
            // Winning level 14 would give 15, which is brought back to 14. The clamp and the save
            // below run after a skirmish win too.
            accessible = std::clamp(accessible, 1, 14);
            if (SEUserProfileManager* profiles = SEUserProfileManager::Get())
                if (SEUserProfile* profile = profiles->GetCurrentProfile())
                    profile->Save();
        }
    });
}

void BLGameProcess::ImportantUnitDie(int player) {
    // Stored before GameOver is called, because GameOver logs it when the running mission names no
    // cause.
    m_sGameOverCause = "the death of player " + std::to_string(player) + "'s important unit";
    if (player == m_iHumansPlayerNumber)
        GameOver(m_iDemonsPlayerNumber);
    else if (player == m_iDemonsPlayerNumber)
        GameOver(m_iHumansPlayerNumber);
    else
        Fatal("BLGameProcess::ImportantUnitDie, unknown Player Number!!!");
}

void BLGameProcess::UpdatePlayers() {
    // Players stop updating once the match is decided; UpdatePlayersOrders has no such check and
    // carries on.
    if (m_bGameOver)
        return;
    for (auto& player : m_Players)
        if (player)
            player->Update();
}

void BLGameProcess::UpdatePlayersOrders() {
    // Controller 0 is what Create gives the local player, so the opponent is skipped.
    for (auto& player : m_Players)
        if (player && player->m_iController == 0)
            player->UpdateSendedUnits();
}

void BLGameProcess::UpdateAmbientSound() {
    m_fAmbientTimer -= g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
    if (m_fAmbientTimer > 0.0f)
        return;
    // The ambient group (object class 54, effect kind 0), heard alike
    // wherever the camera is.
    BLSoundCue ambient;
    ambient.ObjectClass = 54;
    ambient.EffectKind = 0;
    ambient.Effect = 1;
    ambient.Event = 15;
    ambient.Factor = AmbientVolume;
    ambient.Flat = true;
    BLMatchEvents::CueAs(ambient);
    // With the default pause of 20 and dispersion of 30, the next sound comes 20 to 50 seconds
    // later; a random value of 0.5 gives 35. The timer is set afresh, so time overrun is not
    // carried over.
    m_fAmbientTimer = RandomUnit() * m_fAmbientDispersion + m_fAmbientPause;
}

// Needs the players from Create and the loaded prototypes. Each building type is entered in both
// hierarchies first; names and trainer tables follow in a second pass, once the entries are
// complete.
void BLGameProcess::InitUnitClasses() {
    for (int type = 0; type < BLAllUnits::NumTypes; ++type) {
        BLUnit* prototype = g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(type) : nullptr;
        if (!prototype || prototype->m_iUnitKind != BLUnitKind::Building)
            continue;
        for (auto& player : m_Players)
            if (player)
                player->m_pHierarchy->NewBuiding(type);
    }
    for (auto& player : m_Players)
        if (player) {
            player->m_pHierarchy->SetEntryNames();
            player->m_pHierarchy->BuildTrainerTable();
        }
}

void BLGameProcess::CreateBrains() {
    for (auto& player : m_Players)
        if (player)
            player->CreateBrain();
}

void BLGameProcess::SetPaused(bool pause) {
    // A network game keeps its clock running while paused, since the other machine plays on; only
    // a game on one machine changes the timer's speed.
    const bool single = !BLGameProcessFile::IsNetGame();
    // Presentation takes the selection off (remembered) and, in a game of
    // one machine, holds the world's sounds; resuming gives both back.
    if (!m_iPaused && pause) {
        if (single && g_pBLTimer)
            g_pBLTimer->ChangeSpeed(0.0f, 1.5f);
        BLMatchEvents::Paused(true, single);
    } else if (m_iPaused && !pause) {
        if (single && g_pBLTimer)
            g_pBLTimer->ChangeSpeed(1.0f, 1.5f);
        BLMatchEvents::Paused(false, single);
    }
    // Written last because the tests above compare the old state with the new one. Pausing twice
    // therefore neither changes the speed again nor sends a second event.
    m_iPaused = pause ? 1 : 0;
}

// ---- MissionOptions ----

TXMLNode* BLGameProcess::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("MissionOptions");
    // Saves the side the local player actually has, which may have come from a skirmish or the
    // network and not from the level.
    node->SetAttribute("CombatSide", BLAllUnits::GetCombatSideName(
                                         m_pLocalPlayer ? m_pLocalPlayer->m_iCombatSide : -1));
    node->AddChildInt("LangExist", m_bLangExist ? 1 : 0);
    node->AddChildInt("ImpExist", m_bImpExist ? 1 : 0);
    node->AddChildInt("FinishedCondition", m_iFinishedCondition);
    node->AddChildInt("GameType", m_iGameType);
    return node;
}

void BLGameProcess::Load(TXMLNode* node) {
    if (!node)
        return;
    // A missing attribute reads as an empty string, which ParseSide turns into -1, so it is
    // reported just like an unknown name.
    m_iMissionCombatSide = ParseSide(node->GetAttribute("CombatSide", ""));
    if (m_iMissionCombatSide == -1)
        Fatal("Player CombatSide is unknown!!!!");
    m_bLangExist = node->GetChildInt("LangExist", 0) != 0;
    m_bImpExist = node->GetChildInt("ImpExist", 0) != 0;
    m_iFinishedCondition = node->GetChildInt("FinishedCondition", 0);
    // Falls back to 1, the field's initial value, where the other options fall back to 0.
    m_iGameType = node->GetChildInt("GameType", 1);
}

TXMLNode* BLGameProcess::SaveState(TXMLNode* parent) {
    TXMLNode* node = Save(parent);
    if (node)
        node->AddChild("State");
    return node;
}

void BLGameProcess::LoadState(TXMLNode* node) {
    Load(node);
    // Must follow Load, which sets the side that Create(-1) may read. With a null node, Load
    // changes nothing and the players are still created.
    Create(-1);
    if (node)
        node->FindChild("State"); // it carries nothing
}

void BLGameProcess::Render() {
    Zelkor::ZKGraphics& graphics = Zelkor::ZK.Graphics;
    D3DXVECTOR3 arrow[4];
    if (GetDragArrow(arrow)) {
        graphics.SetColor(Zelkor::ZKGraphics::MakeColor(0, 255, 0));
        // Four points make two separate lines: 0 to 1 and 2 to 3.
        graphics.LineList3D(arrow, 4);
    }
    if (!g_GameSettings.e_ShowCompAIInfo)
        return;
    const int width = g_GameSettings.r_ScreenWidth, height = g_GameSettings.r_ScreenHeight;
    for (auto& player : m_Players) {
        // Shows the opponent's figures, and only once CreateBrains has given that player a brain.
        if (!player || player->m_iNumber != 1 || !player->m_pBrain)
            continue;
        graphics.SetTextForeground(Zelkor::ZKGraphics::MakeColor(250, 250, 50));
        graphics.printf(width - 250, height / 2, "Minerals:   %i", player->m_iMinerals);
        graphics.printf(width - 250, height / 2 + 10, "Food:       %i/%i", player->m_iFoodUsage,
                        player->m_iFood);
        if (BLPlayerBrain::IsEnabled(*player->m_pBrain))
            BLPlayerBrain::DebugDraw(*player->m_pBrain, width - 300, height / 2 + 20);
    }
}

// ---- What the match reads of the player's input ----

D3DXVECTOR3 BLGameProcess::GroundPoint() {
    return BLCursorGround::Point();
}

BLUnit* BLGameProcess::SelectionHasAbility() const {
    if (!m_pLocalPlayer)
        return nullptr;
    for (BLUnit* unit : m_pLocalPlayer->m_SelectedUnits)
        if (unit->CanAttackSquare())
            return unit;
    return nullptr;
}

// ---- The drag arrow ----

bool BLGameProcess::GetDragArrow(D3DXVECTOR3 (&points)[4]) const {
    const BLPlayer* player = m_pLocalPlayer;
    if (!player || !g_GameSettings.g_UnitsDirectionEnable)
        return false;
    const D3DXVECTOR3 from = player->m_vOrderPoint;
    D3DXVECTOR3 to = player->m_vDragEnd;
    // A drag end of exactly zero means there is no drag. The 150 radius hides the arrow for small
    // movements and also keeps the length used as a divisor below away from zero.
    if ((to.x == 0.0f && to.y == 0.0f && to.z == 0.0f) ||
        BL_Util::IsWithinRadiusXZ(from, to, 150.0f))
        return false;
    float dx = to.x - from.x, dz = to.z - from.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    dx /= length;
    dz /= length;
    // 490000 is 700 squared. A drag of 1000 is cut to 700 in the same direction; shorter ones keep
    // their length.
    if (length * length > 490000.0f) {
        to.x = from.x + dx * 700.0f;
        to.z = from.z + dz * 700.0f;
    }
    // Takes the height from the terrain plus 50, so the lines stay above the ground; without a
    // terrain the height is 50.
    auto ground = [](float x, float z) {
        return D3DXVECTOR3(x, (g_pBLTerrain ? g_pBLTerrain->GetSurfaceHeight(x, z) : 0.0f) + 50.0f,
                           z);
    };
    const D3DXVECTOR3 end = ground(to.x, to.z);
    // The two tails sit 200 to either side of the start, at right angles to the drag, and both
    // lines meet at the end. Dragging from x 0, z 0 to x 0, z 300 gives dx 0 and dz 1, so the
    // tails are at x -200 and x 200, both with z 0.
    points[0] = ground(from.x - dz * 200.0f, from.z + dx * 200.0f);
    points[1] = end;
    points[2] = ground(from.x + dz * 200.0f, from.z - dx * 200.0f);
    points[3] = end;
    return true;
}
