// The units file (the placed units, and in a saved game their state and the
// area attack targets) and the unit settings file (damage table, upgrades).
#include <algorithm>
#include <cstdint>
#include <memory>

#include "Foundation/Data/BL_SceneLoader.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_SquareAttackTarget.h"

using Zelkor::ZK;

namespace {

// Null when there is no manager or no current profile; both callers then leave the difficulty
// level out.
SEUserProfile* CurrentProfile() {
    SEUserProfileManager* manager = SEUserProfileManager::Get();
    return manager ? manager->GetCurrentProfile() : nullptr;
}

} // namespace

// Loading a saved game takes two stages. Here units and area targets are created and read, and
// their elements are remembered; UnitsPostLoad later resolves the references between them and
// frees the document, so it has to be called afterwards.
void BLSceneLoader::UnitsLoad(const std::string& path, bool fromSave) {
    BLUnitRoster* app = g_pUnitRoster;
    if (!app)
        return;
    app->SortUnitsBySide();
    // Only modes 0 and 1 read the file; in other modes the roster is sorted and nothing more.
    if ((g_pNetState->BLNetMode != 0 && g_pNetState->BLNetMode != 1) ||
        !ZK.FileSystem.FileExists(path))
        return;
    // The document is a member because m_PendingRefs keeps pointers to its nodes until
    // UnitsPostLoad.
    delete m_pUnitsDoc;
    m_pUnitsDoc = TXMLDoc::CreateFromFile(path);
    if (!m_pUnitsDoc) {
        ZK.FatalError((Platform::Utf8ToCp1251("Неправильный формат файла ") + path).c_str(),
                      "Error");
        return;
    }
    m_pUnitsRoot = m_pUnitsDoc->GetRoot("Units");
    if (!m_pUnitsRoot) {
        ZK.FatalError(Platform::Utf8ToCp1251("Нету <Units/> в units.xml").c_str(), "Error");
        return;
    }
    if (SEUserProfile* profile = CurrentProfile()) {
        // The current level is the default, so a file without the attribute changes nothing. A
        // value of 3 is logged and ignored.
        const int level = m_pUnitsRoot->GetAttributeInt("DifficultLevel", profile->m_nDifLevel);
        // The level indexes the three health factors.
        if (level >= 0 && level <= 2)
            profile->m_nDifLevel = level;
        else
            BL_Util::GetMainLog().Warning(
                "BLSceneLoader::UnitsLoad DifficultLevel %d outside 0-2 ignored", level);
    }
    for (TXMLNode* element : TXMLGetChildren(m_pUnitsRoot)) {
        // In a saved game the SquareTargets container is also a child of this root. UnitsSave
        // gives it no Type, so it is skipped here and read after the units.
        const std::string type = element->GetAttribute("Type", "");
        if (type.empty())
            continue;
        const int typeId = BLAllUnits::GetTypeId(type);
        // A type number at or above NumTypes counts as unknown. Such a unit is logged and skipped,
        // and the rest of the file is still read.
        BLUnit* unit = typeId < BLAllUnits::NumTypes && g_pBLAllUnits
                           ? g_pBLAllUnits->CreateUnit(typeId, std::string(), -1, false)
                           : nullptr;
        if (!unit) {
            BL_Util::GetMainLog().Warning("BLSceneLoader::UnitsLoad unit of unknown type \"%s\" "
                                          "skipped",
                                          type.c_str());
            continue;
        }
        if (fromSave) {
            unit->LoadState(element);
            // A unit may refer to one that stands later in the file, so its element is stored
            // until all of them exist.
            m_PendingRefs[unit] = element;
        } else {
            unit->Load(element);
        }
        app->AddUnit(unit);
    }
    if (TXMLNode* targets = m_pUnitsRoot->FindChild("SquareTargets"); targets && fromSave)
        for (TXMLNode* element = targets->FindChild("Unit"); element;
             element = targets->FindNextChild(element, "Unit")) {
            auto* target = new BLSquareAttackTarget();
            target->LoadState(element);
            app->m_SquareTargets.push_back(target);
            m_PendingRefs[target] = element;
        }
    // The units just added need sorting as well; the first sort ran before they existed.
    app->SortUnitsBySide();
}

// Without a kept document there is nothing to do, so a second call does no harm.
void BLSceneLoader::UnitsPostLoad() {
    if (!m_pUnitsDoc)
        return;
    if (!m_PendingRefs.empty() && g_pUnitRoster) {
        // A copy: a transport sorts the unit list again while it resolves.
        const BLUnitRoster::UnitList units = g_pUnitRoster->m_Units;
        // Units with no remembered element, such as those read from a level file, are passed over.
        for (BLUnit* unit : units)
            if (const auto found = m_PendingRefs.find(unit); found != m_PendingRefs.end())
                unit->ResolveReferences(found->second);
        for (BLSquareAttackTarget* target : g_pUnitRoster->m_SquareTargets)
            if (const auto found = m_PendingRefs.find(target); found != m_PendingRefs.end())
                target->ResolveReferences(found->second);
    }
    // The map points into the document, so it is emptied before the document is deleted.
    m_PendingRefs.clear();
    m_pUnitsRoot = nullptr;
    delete m_pUnitsDoc;
    m_pUnitsDoc = nullptr;
}

// The document is local, so saving does not disturb one that UnitsLoad has kept for UnitsPostLoad.
bool BLSceneLoader::UnitsSave(const std::string& path, bool asSave) {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    if (!doc)
        return false;
    BLUnitRoster* app = g_pUnitRoster;
    m_pUnitsRoot = doc->CreateNode("Units");
    // This runs before the loop so that units it adds to the roster are written in the same pass.
    if (app && g_pGameState->Editing())
        app->CreateCoverUnits();
    // Only a saved game records the difficulty; a level file without it leaves the player's own
    // choice in force on loading.
    if (asSave)
        if (SEUserProfile* profile = CurrentProfile())
            m_pUnitsRoot->SetAttribute("DifficultLevel", profile->m_nDifLevel);
    doc->SetRoot(m_pUnitsRoot);
    if (app) {
        for (BLUnit* unit : app->m_Units) {
            if (asSave)
                unit->SaveState(m_pUnitsRoot);
            else if (unit->m_bLevelUnit)
                unit->Save(m_pUnitsRoot);
        }
        if (asSave) {
            TXMLNode* targets = m_pUnitsRoot->AddChild("SquareTargets");
            for (BLSquareAttackTarget* target : app->m_SquareTargets)
                target->SaveState(targets);
        }
    }
    m_pUnitsRoot = nullptr;
    return doc->Save(path);
}

// The caller's doc receives the document, and the returned root is valid only as long as that doc
// lives. Both failures show an error and return null.
TXMLNode* BLSceneLoader::SettingsRoot(std::unique_ptr<TXMLDoc>& doc, const std::string& path,
                                      const char* shownName) {
    doc.reset(TXMLDoc::CreateFromFile(path));
    if (!doc) {
        ZK.FatalError((Platform::Utf8ToCp1251("Неправильный формат файла ") + path).c_str(),
                      "Error");
        return nullptr;
    }
    TXMLNode* root = doc->GetRoot("Settings");
    if (!root)
        ZK.FatalError((Platform::Utf8ToCp1251("Нет <Settings/> в ") + shownName).c_str(), "Error");
    return root;
}

void BLSceneLoader::SettingsLoad(const std::string& path) {
    std::unique_ptr<TXMLDoc> doc;
    TXMLNode* root = SettingsRoot(doc, path, "Settings.xml");
    if (!root)
        return;
    // The order of the names is the column order of DamageTable, so the two must change together.
    static const char* const Kinds[BLAI::DamageKinds] = {"Bullet",    "Shell",     "Rocket",
                                                         "Explosion", "AirRocket", "Fire"};
    // Rows beyond the file's children keep their values.
    const std::vector<TXMLNode*> rows = TXMLGetChildren(root->FindChild("UnitsDamaging"));
    // A row's position is its armour class. A file with three rows changes classes 0 to 2 at most,
    // and rows past ArmourClasses are ignored.
    for (std::size_t armour = 0; armour < rows.size() && armour < BLAI::ArmourClasses; ++armour) {
        // The values are gathered here first, so a bad entry cannot leave a table row half
        // changed. With Bullet 50 and Shell -5 neither is taken; a missing attribute counts as
        // 100.
        std::int32_t row[BLAI::DamageKinds];
        bool valid = true;
        for (int kind = 0; kind < BLAI::DamageKinds; ++kind) {
            row[kind] = rows[armour]->GetAttributeInt(Kinds[kind], 100);
            valid = valid && row[kind] >= 0;
        }
        // A negative percentage would heal: the row keeps its values.
        if (!valid) {
            BL_Util::GetMainLog().Error("%s: damage row %d has a negative entry; it is ignored",
                                        path.c_str(), static_cast<int>(armour));
            continue;
        }
        std::copy(row, row + BLAI::DamageKinds, BLAI::DamageTable[armour]);
    }
    if (TXMLNode* upgrades = root->FindChild("Upgrades"); upgrades && g_pBLUpgradeManager)
        g_pBLUpgradeManager->Load(upgrades);
}
