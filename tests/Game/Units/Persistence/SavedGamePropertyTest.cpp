// Saved games round-trip: on level60's map, seeded random mid-battle scenes
// (units of random types and players, groups, squads, health, mana, stasis,
// selection, hot-key groups, moving units with destinations, references,
// area targets with attackers, transports carrying squads and lone soldiers,
// bunkers with garrisons, bunkers taken or being captured, and buildings
// with production queues) are written as a saved game, the units are loaded
// back from it, and writing again gives the same "Units.xml", "Mission.xml"
// and "Scene.xml" apart from the fields loading recomputes.
#include "Game/Foundation/Data/GameLevel.h"

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "Units/Types/BL_TransportUnit.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

constexpr int Scenes = 200;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Has(const std::string& line, const char* key) {
    return line.find(key) != std::string::npos;
}

// Whether units of the type named on the line fly.
bool Flies(const std::string& line) {
    const std::size_t at = line.find("Type=\"");
    if (at == std::string::npos || !g_pBLAllUnits)
        return false;
    const std::size_t end = line.find('"', at + 6);
    const BLUnit* prototype =
        g_pBLAllUnits->GetPrototype(BLAllUnits::GetTypeId(line.substr(at + 6, end - at - 6)));
    return prototype && prototype->m_fFlyingHeightConst != 0.0f;
}

// The units file without the fields that loading recomputes, unit by unit
// (the first file's units decide which are left out):
// - "UnitState", "MoveType" and "FinishPoint" of a unit saved moving: loading
//   sends it to its finish point again through the path finder, and until
//   the new path arrives the unit stands with no destination (UnitState 1).
// - The height ("y" of "Position") of a flying unit: loading puts it at its
//   flying height over the ground under the written x and z, which the file
//   holds to six digits.
std::string WithoutRecomputed(const std::string& text, const std::vector<bool>& moving) {
    std::string kept;
    int unit = -1;
    bool flying = false;
    for (std::string line : Lines(text)) {
        if (Has(line, "<Unit ") || Has(line, "<Unit>")) {
            ++unit;
            flying = Flies(line);
        }
        const bool wasMoving = unit >= 0 && unit < static_cast<int>(moving.size()) && moving[unit];
        if (wasMoving &&
            (Has(line, "<UnitState ") || Has(line, "<MoveType ") || Has(line, "<FinishPoint ")))
            continue;
        if (flying && Has(line, "<Position ")) {
            const std::size_t y = line.find(" y=\"");
            if (y != std::string::npos)
                line.erase(y, line.find('"', y + 4) + 1 - y);
        }
        kept += line + "\n";
    }
    return kept;
}

std::vector<bool> MovingUnits(const std::string& text) {
    std::vector<bool> moving;
    for (const std::string& line : Lines(text)) {
        if (Has(line, "<Unit ") || Has(line, "<Unit>"))
            moving.push_back(false);
        if (Has(line, "<UnitState x=\"2\"") && !moving.empty())
            moving.back() = true;
    }
    return moving;
}

class SavedGamePropertyTest : public GameLevel::Fixture {
protected:
    ~SavedGamePropertyTest() override {
        ClearScene();
        if (SEUserProfileManager* profiles = SEUserProfileManager::Get())
            std::copy(SavedFactors, SavedFactors + 3, profiles->m_fHealthFactor);
    }

    // Every unit and area target goes, with every list that names them.
    void ClearScene() {
        if (g_pBLGameProcess)
            for (auto& player : g_pBLGameProcess->m_Players) {
                player->m_SelectedUnits.clear();
                for (auto& hotkeys : player->m_HotkeyGroups)
                    hotkeys.clear();
            }
        if (g_pBLAI) {
            g_pBLAI->m_IncomingRequests.clear();
            for (BLGroup* group : g_pBLAI->m_Groups) {
                group->m_Units.clear();
                group->m_SecondUnits.clear();
            }
            for (const auto& squad : g_pBLAI->m_Squads)
                if (squad) {
                    squad->m_Members.clear();
                    squad->m_pEnemy = nullptr;
                    squad->m_pMousePointUnit = nullptr;
                }
        }
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        for (BLSquareAttackTarget* target : App.m_SquareTargets)
            delete target;
        App.m_SquareTargets.clear();
        App.SortUnitsBySide();
    }

    float Ground(float x, float z) const {
        if (g_pBLAI && g_pBLAI->m_pHeightAt)
            return g_pBLAI->m_pHeightAt(x, z);
        return g_pBLTerrain ? g_pBLTerrain->GetSurfaceHeight(x, z) : 0.0f;
    }

    // A random mid-battle scene from the seed.
    void BuildScene(unsigned seed) {
        std::mt19937 random(seed);
        const auto uniform = [&](float least, float most) {
            return std::uniform_real_distribution<float>(least, most)(random);
        };
        const auto chance = [&](int percent) {
            return std::uniform_int_distribution<int>(0, 99)(random) < percent;
        };
        const auto pick = [&](int least, int most) {
            return std::uniform_int_distribution<int>(least, most)(random);
        };
        std::vector<int> types;
        for (int type = 0; type < BLAllUnits::NumTypes; ++type)
            if (g_pBLAllUnits->GetPrototype(type))
                types.push_back(type);
        ASSERT_FALSE(types.empty());
        std::vector<BLGroup*> groups = g_pBLAI->m_Groups;

        std::vector<BLSquareAttackTarget*> targets;
        for (int i = pick(0, 2); i > 0; --i) {
            auto* target = new BLSquareAttackTarget();
            target->m_sName = "Area" + std::to_string(i);
            target->SetPosition(D3DXVECTOR3(uniform(2000, 30000), 600.0f, uniform(2000, 30000)));
            App.m_SquareTargets.push_back(target);
            targets.push_back(target);
        }
        std::vector<BLUnit*> units;
        const int count = pick(2, 24);
        for (int i = 0; i < count; ++i) {
            const int type = types[pick(0, static_cast<int>(types.size()) - 1)];
            int player = pick(0, 1);
            // A player's tech tree holds its own side's buildings only; a
            // neutral one belongs to nobody until it is taken.
            if (const BLUnit* prototype = g_pBLAllUnits->GetPrototype(type);
                prototype->m_iUnitKind == BLUnitKind::Building ||
                prototype->m_iUnitKind == BLUnitKind::Bunker)
                player = prototype->enCombatSide == 2 ? -1 : prototype->enCombatSide == 1 ? 0 : 1;
            BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", player, true);
            if (!unit)
                continue;
            unit->m_sName = "U" + std::to_string(i);
            unit->SetOwnership(static_cast<BLOwnership>(player == 0   ? pick(1, 2)
                                                        : player == 1 ? pick(3, 4)
                                                                      : 0),
                               1);
            // A standing building is in its player's tech tree, as a loaded one is.
            if (unit->m_iUnitKind == BLUnitKind::Building && unit->m_pPlayer)
                unit->m_pPlayer->AddBuilding(unit);
            D3DXVECTOR3 at(uniform(1000, 31000), 600.0f, uniform(1000, 31000));
            if (unit->m_fFlyingHeightConst != 0.0f) {
                at.y = Ground(at.x, at.z) + unit->m_fFlyingHeightConst;
                unit->m_fTargetFlyingHeight = at.y;
            }
            unit->m_vPosition = at;
            if (unit->m_pModel) {
                unit->m_pModel->SetPosition(at);
                unit->SetRotation(D3DXVECTOR3(0.0f, uniform(-180, 180), 0.0f));
                if (chance(10))
                    unit->SetScale(D3DXVECTOR3(1.5f, 1.5f, 1.5f));
                if (chance(30))
                    unit->SetSelectionFlag(1);
            }
            // Neutral bunkers and covers (51, 53) never belong to a group.
            if (!groups.empty() && type != 51 && type != 53 && chance(60))
                unit->m_iGroupNumber =
                    groups[pick(0, static_cast<int>(groups.size()) - 1)]->m_nNumber;
            if (chance(20))
                unit->m_fDamage += uniform(1, 50);
            if (chance(20))
                unit->m_fSightRange += uniform(1, 500);
            unit->m_bIsImportant = chance(10);
            if (chance(50))
                unit->m_fHealth = uniform(1.0f, unit->m_fMaxHealth);
            unit->m_fCurrentMana = chance(30) ? 0.0f : uniform(0.5f, 100.0f);
            if (chance(30))
                unit->m_fManaRegenSpeed = uniform(-2.0f, 5.0f);
            if (chance(20)) {
                unit->m_iStasisState = pick(1, 3);
                unit->m_fStasisStateTime = uniform(0.0f, 3.0f);
                unit->m_fStasisStateAlphaTime = uniform(0.0f, 1.0f);
            }
            // Buildings neither walk nor are saved mid-collapse here: a dying
            // building's place in the tech tree is not settled on load.
            const bool building = unit->m_iUnitKind == BLUnitKind::Building ||
                                  unit->m_iUnitKind == BLUnitKind::Bunker;
            if (building) {
            } else if (chance(25)) {
                unit->m_iUnitState = BLUnitState::Move;
                unit->m_iMoveType = pick(0, 5);
                const D3DXVECTOR3 goal(uniform(1000, 31000), 600.0f, uniform(1000, 31000));
                if (chance(50))
                    unit->m_FinishPoints.push_back(goal);
                else
                    unit->m_PendingDestinations.push_back(goal);
            } else if (chance(10)) {
                unit->m_iUnitState = BLUnitState::Move; // arrived: nothing left to reach
            } else if (chance(10)) {
                unit->m_iUnitState = BLUnitState::Appear;
            }
            // A unit holds where it may stand (elsewhere it is first moved off).
            D3DXVECTOR3 free(0.0f, 0.0f, 0.0f);
            unit->m_bHold = chance(10) && unit->IsPositionFree(free);
            if (chance(30))
                unit->m_iSquad = pick(0, 40);
            for (int quick = pick(0, 2); quick > 0; --quick)
                unit->m_HotkeyGroupIndices.push_back(pick(0, 9));
            unit->m_iIterPointNumber = chance(20) ? pick(1, 12) : 0;
            unit->m_iArmor = pick(0, 5);
            unit->m_iBunkerPlaceNumber = chance(10) ? pick(0, 9) : -1;
            unit->m_iBackupGroup = chance(10) ? pick(0, 5) : -1;
            unit->m_bSetNoWalkAsSoonAsPossible = chance(10);
            unit->m_bScriptBlink = chance(10);
            unit->m_bNotEnemy = chance(10);
            unit->m_bImmortal = chance(10);
            if (chance(10))
                unit->m_iSpeciesState = pick(0, 6);
            App.AddUnit(unit);
            units.push_back(unit);
        }
        // References between the scene's units, to groups and to area targets.
        for (BLUnit* unit : units) {
            const auto other = [&]() { return units[pick(0, static_cast<int>(units.size()) - 1)]; };
            if (!targets.empty() && chance(20))
                unit->SetCurrentEnemy(targets[pick(0, static_cast<int>(targets.size()) - 1)]);
            else if (chance(40))
                unit->SetCurrentEnemy(other());
            if (chance(30))
                unit->m_pMousePointUnit = other();
            if (chance(15))
                unit->m_pMotherBuildingUnit = other();
            // One bunker for the scene, so that no two units hold each other.
            if (unit != units.front() && chance(10))
                unit->m_pBunker = units.front();
            if (!groups.empty() && chance(15))
                unit->m_pEnemyGroup = groups[pick(0, static_cast<int>(groups.size()) - 1)];
        }
        AddCarriersAndGarrisons(random);
        App.SortUnitsBySide();
        // The local player's selection and hot-key groups list the units
        // that say so.
        BLPlayer* local = g_pBLGameProcess->m_pLocalPlayer;
        for (BLUnit* unit : App.m_Units) {
            if (unit->GetSelectionFlag() != 0)
                local->m_SelectedUnits.push_back(unit);
            for (int quick : unit->m_HotkeyGroupIndices)
                local->m_HotkeyGroups[quick].push_back(unit);
        }
    }

    // Units that hold others: transports with a squad and maybe a lone
    // soldier aboard, neutral bunkers with a garrison (which took the bunker
    // for its player), bunkers under capture, and buildings with queued
    // units and upgrades.
    void AddCarriersAndGarrisons(std::mt19937& random) {
        const auto uniform = [&](float least, float most) {
            return std::uniform_real_distribution<float>(least, most)(random);
        };
        const auto chance = [&](int percent) {
            return std::uniform_int_distribution<int>(0, 99)(random) < percent;
        };
        const auto pick = [&](int least, int most) {
            return std::uniform_int_distribution<int>(least, most)(random);
        };
        int made = 0;
        const auto make = [&](const char* typeName, int player, const D3DXVECTOR3& at) {
            BLUnit* unit =
                g_pBLAllUnits->CreateUnit(BLAllUnits::GetTypeId(typeName), "", player, true);
            EXPECT_NE(unit, nullptr) << typeName;
            if (!unit)
                return unit;
            unit->m_sName = "H" + std::to_string(++made);
            unit->SetOwnership(player == 0   ? BLOwnership::LocalCounted
                               : player == 1 ? BLOwnership::OtherCounted
                                             : BLOwnership::Outside,
                               1);
            unit->m_vPosition = at;
            if (unit->m_pModel)
                unit->m_pModel->SetPosition(at);
            App.AddUnit(unit);
            return unit;
        };
        const auto somewhere = [&] {
            const float x = uniform(2000, 30000), z = uniform(2000, 30000);
            return D3DXVECTOR3(x, Ground(x, z), z);
        };
        const char* const soldiers[] = {"RussianInfantry", "ChineseInfantry"};
        // A squad of the player's soldiers near the point; its leader.
        const auto squadOf = [&](int player, const D3DXVECTOR3& at, int count) {
            const int index = g_pBLAI->m_nSquadCount;
            auto squad = std::make_unique<BLSquad>(index);
            const char* type = soldiers[pick(0, 1)];
            for (int i = 0; i < count; ++i)
                if (BLUnit* member =
                        make(type, player, at + D3DXVECTOR3(100.0f * float(i), 0.0f, 0.0f)))
                    squad->AddUnit(member, true);
            BLUnit* leader = squad->GetLeader();
            g_pBLAI->m_Squads.push_back(std::move(squad));
            g_pBLAI->m_nSquadCount = index + 1;
            return leader;
        };

        const char* const carriers[] = {"RussianBMP", "ChineseBMP", "ChinesePlane"};
        for (int i = pick(0, 2); i > 0; --i) {
            const int player = pick(0, 1);
            D3DXVECTOR3 at = somewhere();
            auto* carrier = dynamic_cast<BLTransportUnit*>(make(carriers[pick(0, 2)], player, at));
            ASSERT_NE(carrier, nullptr);
            if (carrier->m_fFlyingHeightConst != 0.0f) {
                at.y += carrier->m_fFlyingHeightConst;
                carrier->m_fTargetFlyingHeight = at.y;
                carrier->SetPosition(at);
            }
            if (chance(80))
                if (BLUnit* leader = squadOf(player, at, 4)) {
                    EXPECT_TRUE(carrier->TryLoadUnit(leader));
                }
            if (chance(40) && carrier->HasFreePlaces()) {
                BLUnit* lone = make(soldiers[pick(0, 1)], player, at);
                if (lone) {
                    EXPECT_TRUE(carrier->TryLoadUnit(lone));
                }
            }
        }

        for (int i = pick(0, 2); i > 0; --i) {
            const D3DXVECTOR3 at = somewhere();
            auto* bunker = dynamic_cast<BLBunkerUnit*>(make("NeutralBunker", -1, at));
            ASSERT_NE(bunker, nullptr);
            bunker->m_bNeedCapture = chance(50);
            const int player = pick(0, 1);
            if (chance(70)) {
                BLUnit* leader = squadOf(player, at, pick(1, 4));
                if (leader) {
                    EXPECT_TRUE(bunker->TryLoadUnit(leader));
                }
            }
            if (bunker->m_bNeedCapture && chance(60)) {
                // An enemy of whoever holds it stands at the bunker.
                const int enemy = bunker->m_iPlayer == 0 ? 1 : bunker->m_iPlayer == 1 ? 0 : player;
                BLUnit* capturer =
                    make(soldiers[pick(0, 1)], enemy, at + D3DXVECTOR3(300.0f, 0.0f, 0.0f));
                if (capturer && bunker->SetCaptureUnit(capturer))
                    bunker->SetCurrentMana(uniform(0.0f, 99.0f));
            }
        }

        for (BLUnit* unit : App.m_Units) {
            auto* building = dynamic_cast<BLBuildingUnit*>(unit);
            if (!building || unit->m_iUnitKind != BLUnitKind::Building || !unit->m_pPlayer ||
                !chance(50))
                continue;
            for (int task = pick(1, 3); task > 0; --task) {
                auto* queued = new BLBuildingTask();
                if (!building->m_UpgradeCreatings.empty() && chance(30)) {
                    const auto& upgrade = building->m_UpgradeCreatings[std::size_t(
                        pick(0, int(building->m_UpgradeCreatings.size()) - 1))];
                    queued->TaskType = 1;
                    queued->Upgrade = BLBuildingUnit::FindUpgradeNamed(upgrade.Name);
                    queued->Time = upgrade.Time;
                    if (queued->Upgrade)
                        queued->Price = static_cast<float>(queued->Upgrade->Price);
                } else if (!building->m_UnitCreatings.empty()) {
                    const BLUnitCreating& creating = building->m_UnitCreatings[std::size_t(
                        pick(0, int(building->m_UnitCreatings.size()) - 1))];
                    queued->UnitClass = creating.Type;
                    queued->Time = creating.Time;
                    queued->Price = static_cast<float>(g_pBLAllUnits->GetPrice(creating.Type));
                    queued->GroupName = chance(50) ? "Attackers" : "";
                } else {
                    delete queued;
                    break;
                }
                queued->Started = building->m_BuildingTasks.empty() && chance(70);
                building->m_BuildingTasks.push_back(queued);
            }
        }
    }

    void SaveGame(const std::string& folder) {
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(g_pBLSceneLoader->UnitsSave(folder + "Units.xml", true));
        ASSERT_TRUE(g_pBLSceneLoader->MissionSave(folder + "Mission.xml", true));
        ASSERT_TRUE(g_pBLSceneLoader->SceneSave(folder + "Scene.xml", true));
    }

    float SavedFactors[3] = {1.0f, 1.0f, 1.0f};
};

TEST_F(SavedGamePropertyTest, SaveLoadSaveGivesTheSameFilesForSeededScenes) {
    StartServices();
    StartDevice(); // models keep rotation, scale and the selection flag
    // Path requests stay queued: no worker thread runs beside the test.
    g_GameSettings.PathWorkerEnabled = 0;
    App.LoadLevelSynch("level60", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    ASSERT_NE(g_pBLAI, nullptr);
    // A match under way has drawn a frame: the sky has handed its colours to
    // the fog, as the first save would otherwise do.
    App.m_pSky->Update();
    g_GameSettings.g_UseSquads = 1;
    // The difficulty's health factor scales health at every load; the scenes
    // are built at the factor 1.
    SEUserProfileManager* profiles = SEUserProfileManager::Get();
    ASSERT_NE(profiles, nullptr);
    std::copy(profiles->m_fHealthFactor, profiles->m_fHealthFactor + 3, SavedFactors);
    std::fill(profiles->m_fHealthFactor, profiles->m_fHealthFactor + 3, 1.0f);
    const std::size_t fatalsAtStart = GameLevel::FatalTexts().size();

    // How many scenes held units aboard or inside, a capture under way and
    // queued tasks: the round trips must have met each of them.
    int carried = 0, capturing = 0, queued = 0;
    const std::string first = Folders.Temp.Path + "/first/";
    const std::string second = Folders.Temp.Path + "/second/";
    for (unsigned seed = 1; seed <= Scenes; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ClearScene();
        BuildScene(seed);
        SaveGame(first);
        ClearScene();
        g_pBLSceneLoader->UnitsLoad(first + "Units.xml", true);
        g_pBLSceneLoader->UnitsPostLoad();
        SaveGame(second);

        const std::string units = GameLevel::ReadFile(first + "Units.xml");
        carried += units.find("<UnitId ") != std::string::npos;
        for (std::size_t at = units.find("CaptureUnit=\""); at != std::string::npos;
             at = units.find("CaptureUnit=\"", at + 1))
            if (units.compare(at, 15, "CaptureUnit=\"0\"") != 0) {
                ++capturing;
                break;
            }
        queued += units.find("<Task>") != std::string::npos;
        const std::vector<bool> moving = MovingUnits(units);
        ASSERT_EQ(MovingUnits(GameLevel::ReadFile(second + "Units.xml")).size(), moving.size());
        ASSERT_EQ(WithoutRecomputed(GameLevel::ReadFile(second + "Units.xml"), moving),
                  WithoutRecomputed(units, moving));
        for (const char* file : {"Mission.xml", "Scene.xml"})
            ASSERT_EQ(GameLevel::ReadFile(second + file), GameLevel::ReadFile(first + file))
                << file;
        const auto& texts = GameLevel::FatalTexts();
        ASSERT_EQ(texts.size(), fatalsAtStart) << texts.back();
    }
    EXPECT_GT(carried, Scenes / 4);
    EXPECT_GT(capturing, 0);
    EXPECT_GT(queued, Scenes / 4);
}

} // namespace
