// The brain in saved games: its registered members and its lists under the
// player's "Brain" element. Units, groups and bunkers are named by load id,
// guard groups by name; a reader takes nothing it is given on trust: a text
// that is no plain decimal id, or an id beyond the table, names nothing.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "AI/BL_Brain.h"
#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace {

// Written in place of an id when there is none. ParseBrainId turns it down at its first character,
// since '!' is no digit, so the text comes back as -1 and a missing object survives a save and a
// load.
const char* const Unspecified = "!unspecified!";

// A load id from its text: -1 unless it is a decimal number of the table's
// range (leading blanks allowed, nothing after it).
int ParseBrainId(const std::string& text) {
    // Blanks are skipped by hand because std::from_chars skips no white space itself; a tab is not
    // skipped and makes the text invalid.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && *first == ' ')
        ++first;
    // A digit must come first, which refuses an empty text, a sign and any word. "  42" goes on to
    // give 42, while "-1" and "+7" give -1 here.
    if (first == last || *first < '0' || *first > '9')
        return -1;
    std::int64_t value = 0;
    // An overlong number sets error instead of wrapping, and end shows where parsing stopped: for
    // "12a" it stops at the 'a', short of last, so the text is refused. The 64-bit value lets the
    // range be tested before narrowing to int.
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || value < 0 ||
        value > static_cast<std::int64_t>(BLLoadIdGenerator::MaxLoadId))
        return -1;
    return static_cast<int>(value);
}

int ReadId(TXMLNode* element, const char* attribute) {
    // A null element gives -1, so the result of FindChild can be passed in without a test.
    return element ? ParseBrainId(element->GetAttribute(attribute, Unspecified)) : -1;
}

BLLoadIdGenerator* FindById(int id) {
    // Negative ids must stop here: cast to unsigned, -1 would become 4294967295 and be looked up
    // as a real id.
    return id < 0 ? nullptr : BLLoadIdGenerator::Find(static_cast<std::uint32_t>(id));
}

std::string IdText(const BLLoadIdGenerator* object) {
    return object ? object->GetIdString() : std::string(Unspecified);
}

// The "pGroup" child's group: null when it names nothing; an object of
// another kind is reported with the reader's own text.
BLGroup* ReadGroup(TXMLNode* record, const char* reader) {
    // A record without the child is handled like one holding NullObjectText. The text is kept in a
    // variable because the error below quotes it.
    TXMLNode* child = record->FindChild("pGroup");
    const std::string text = child ? child->GetAttribute("id", BLLoadIdGenerator::NullObjectText)
                                   : std::string(BLLoadIdGenerator::NullObjectText);
    BLLoadIdGenerator* object = FindById(ParseBrainId(text));
    // An id that finds no object is returned as null without a log entry; the error is kept for an
    // object that exists but is of the wrong kind. The callers store the record in both cases, so
    // a pGroup of null is a normal result of loading.
    if (!object)
        return nullptr;
    auto* group = dynamic_cast<BLGroup*>(object);
    if (!group)
        BL_Util::GetMainLog().Error("BLBrain::%s - object with id %s is not a group", reader,
                                    text.c_str());
    return group;
}

void WriteStates(TXMLNode* record, const std::map<int, int>& states) {
    TXMLNode* node = record->AddChild("States");
    for (const auto& [id, state] : states) {
        TXMLNode* unit = node->AddChild("Unit");
        // The id goes out as text because ReadStates takes it back through ReadId, which parses
        // text; the state is read directly as an int.
        unit->SetAttribute("id", std::to_string(id));
        unit->SetAttribute("state", state);
    }
}

// Of two entries with one id the first stays; an entry naming no id is dropped.
void ReadStates(TXMLNode* record, std::map<int, int>& states) {
    TXMLNode* node = record->FindChild("States");
    if (!node)
        return;
    for (TXMLNode* unit = node->FindChild("Unit"); unit; unit = node->FindNextChild(unit, "Unit")) {
        // Just the form and range of the id are checked, not whether an object has it, so a state
        // may be kept for a unit that no longer exists. A missing state attribute reads as 1.
        const int id = ReadId(unit, "id");
        if (id >= 0)
            states.emplace(id, unit->GetAttributeInt("state", 1));
    }
}

// The child is written for a null group too, holding Unspecified, which ReadGroup turns back into
// null.
void WriteGroup(TXMLNode* record, const BLGroup* group) {
    record->AddChild("pGroup")->SetAttribute("id", IdText(group));
}

} // namespace

// A disabled brain writes no "Brain" element at all. LoadState depends on this: without the
// element it returns early, and with it the brain is switched on. The element and attribute names
// used below must match those LoadState and its helpers ask for, since a name that is not found
// falls back to a default without an error.
void BLBrain::SaveState(TXMLNode* parent) {
    if (!parent || !m_bEnable)
        return;
    TXMLNode* brain = parent->AddChild("Brain");
    // The registered members go straight onto the same element that holds the list sections;
    // LoadState hands that element to Load.
    Save(brain);

    TXMLNode* gather = brain->AddChild("GatherPoints");
    for (const D3DXVECTOR3& point : m_attack.gather_points)
        gather->AddChildVector3("Point", point);

    TXMLNode* attack = brain->AddChild("AttackGroups");
    for (const AttackGroupRecord& record : m_attack.groups) {
        TXMLNode* node = attack->AddChild("AttackGroup");
        node->AddChildVector3("gather_point", record.gather_point);
        node->AddChildInt("nInitialSize", record.nInitialSize);
        WriteGroup(node, record.pGroup);
        WriteStates(node, record.States);
    }

    TXMLNode* estimation = brain->AddChild("Estimation");
    // The shares carry no index. LoadState assigns them by position, so their order here is part
    // of the saved format.
    for (float share : m_attack.estimation.proportions)
        estimation->AddChildFloat("Prop", share);

    TXMLNode* idle = brain->AddChild("IdleGroups");
    for (const IdleGroupRecord& record : m_IdleGroups) {
        TXMLNode* node = idle->AddChild("IdleGroup");
        node->AddChildFloat("fStayTime", record.fStayTime);
        WriteGroup(node, record.pGroup);
    }

    TXMLNode* bunkers = brain->AddChild("BunkerGroups");
    for (const BunkerGroupRecord& record : m_BunkerGroups) {
        TXMLNode* node = bunkers->AddChild("BunkerGroup");
        // A negative id is written as Unspecified, which ReadId returns as -1, so "no bunker" is
        // kept through a save and a load.
        node->AddChild("Bunker")->SetAttribute(
            "id", record.Bunker >= 0 ? std::to_string(record.Bunker) : std::string(Unspecified));
        WriteGroup(node, record.pGroup);
        node->AddChildVector3("group_point", record.group_point);
        WriteStates(node, record.States);
    }

    TXMLNode* disabled = brain->AddChild("DisabledForBuildingGroups");
    for (const std::string& name : m_DisabledForBuildingGroups)
        disabled->AddChild("Group")->SetAttribute("name", name);

    TXMLNode* zones = brain->AddChild("BattleZones");
    for (const BattleZone& zone : m_BattleZones) {
        TXMLNode* node = zones->AddChild("BattleZone");
        node->AddChildVector3("center", zone.center);
        node->AddChildFloat("fRadius", zone.fRadius);
        node->AddChildFloat("fLifeTime", zone.fLifeTime);
        node->AddChildFloat("fRemainToDead", zone.fRemainToDead);
        node->AddChildFloat("m_spec_ability.fRemainToApply", zone.m_spec_ability.fRemainToApply);
        // The count travels as a float, which holds whole numbers exactly up to 16777216;
        // LoadState checks its range before turning it back into an int.
        node->AddChildFloat("m_spec_ability.nUsed", static_cast<float>(zone.m_spec_ability.nUsed));
        for (const FightPair& pair : zone.fight_units) {
            TXMLNode* fight = node->AddChild("fight_units");
            // A side that is -1 is written as "-1". The parser refuses the minus sign and answers
            // -1, so the value is the same after loading.
            fight->SetAttribute("m_our", std::to_string(pair.m_our));
            fight->SetAttribute("m_enemy", std::to_string(pair.m_enemy));
        }
    }

    TXMLNode* abilities = brain->AddChild("SpecAbilities");
    // Exactly NumSpecAbilityRows entries are written, with 0 for rows the flag list lacks, because
    // the position of an entry is what ties it to its row on loading.
    for (int row = 0; row < NumSpecAbilityRows; ++row)
        abilities->AddChildInt("flags", row < static_cast<int>(m_SpecAbilityFlags.size())
                                            ? m_SpecAbilityFlags[row]
                                            : 0);

    TXMLNode* guards = brain->AddChild("GuardGroups");
    for (const GuardGroupRecord& record : m_GuardGroups) {
        if (record.bMainIdle)
            continue; // rebuilt with the next zone rebuild
        TXMLNode* node = guards->AddChild("GuardGroup");
        // The attribute is "Name" here but "name" in DisabledForBuildingGroups; each reader asks
        // for the spelling its own section uses.
        node->AddChild("pGroup")->SetAttribute("Name", record.pGroup ? record.pGroup->m_sName : "");
        node->AddChildVector3("our_base.center", record.center);
        node->AddChildFloat("our_base.radius", record.radius);
        node->AddChildInt("state", record.state);
        // A constant 0 that LoadState_GuardGroups does not read back.
        node->AddChildInt("flags", 0);
        for (const BLUnit* unit : record.zone_units)
            node->AddChild("zone_unit")->SetAttribute("id", IdText(unit));
    }
}

void BLBrain::LoadState_AttackGroup(TXMLNode* element) {
    AttackGroupRecord record;
    record.gather_point = element->GetChildVector3("gather_point", 0.0f, 0.0f, 0.0f);
    record.nInitialSize = element->GetChildInt("nInitialSize", 0);
    // The record is stored even when this gives null, so code that walks m_attack.groups has to
    // test pGroup.
    record.pGroup = ReadGroup(element, "LoadState_AttackGroup");
    ReadStates(element, record.States);
    m_attack.groups.push_back(record);
}

void BLBrain::LoadState_IdleGroup(TXMLNode* element) {
    IdleGroupRecord record;
    record.fStayTime = element->GetChildFloat("fStayTime", 0.0f);
    record.pGroup = ReadGroup(element, "LoadState_IdleGroup");
    m_IdleGroups.push_back(record);
}

void BLBrain::LoadState_BunkerGroup(TXMLNode* element) {
    BunkerGroupRecord record;
    // The bunker stays a plain id and is not looked up here, so it can be -1 or name an object
    // that is gone.
    record.Bunker = ReadId(element->FindChild("Bunker"), "id");
    record.group_point = element->GetChildVector3("group_point", 0.0f, 0.0f, 0.0f);
    record.pGroup = ReadGroup(element, "LoadState_BunkerGroup");
    ReadStates(element, record.States);
    m_BunkerGroups.push_back(record);
}

void BLBrain::LoadState_GuardGroups(TXMLNode* element) {
    TXMLNode* child = element->FindChild("pGroup");
    const std::string name = child ? child->GetAttribute("Name", "no_name!!!") : "no_name!!!";
    // The group is searched by name among those the AI already holds, so the groups must exist
    // before the brain is loaded. Unlike the attack, idle and bunker records, a guard record whose
    // group is not found is dropped whole.
    BLGroup* group = g_pBLAI ? g_pBLAI->FindGroup(name) : nullptr;
    if (!group) {
        BL_Util::GetMainLog().Error("BLBrain::LoadState_GuardGroups Impossible to load group %s",
                                    name.c_str());
        return;
    }
    GuardGroupRecord record;
    record.pGroup = group;
    record.center = element->GetChildVector3("our_base.center", 0.0f, 0.0f, 0.0f);
    record.radius = element->GetChildFloat("our_base.radius", 0.0f);
    record.state = element->GetChildInt("state", 0);
    // The main-idle flag is never saved: such a record is rebuilt, not loaded.
    record.bMainIdle = false;
    // A bad id passes through as -1, then a null object, then a failed cast, and is skipped. An
    // object that is not a BLBuildingUnit is skipped the same way, so the loaded list holds no
    // null entries.
    for (TXMLNode* unit = element->FindChild("zone_unit"); unit;
         unit = element->FindNextChild(unit, "zone_unit"))
        if (auto* building = dynamic_cast<BLBuildingUnit*>(FindById(ReadId(unit, "id"))))
            record.zone_units.push_back(building);
    m_GuardGroups.push_back(record);
}

// Registered members are read first, then corrected, then the lists are filled. Load ids are
// resolved to pointers during this call, so the objects they name must already be in the load id
// table. The list readers append to what the brain holds and do not clear it first.
void BLBrain::LoadState(TXMLNode* parent) {
    TXMLNode* brain = parent ? parent->FindChild("Brain") : nullptr;
    if (!brain)
        return;
    Load(brain);
    PostLoad(brain);
    // Values that index tables or pick a plan step must be ones the brain knows.
    auto knownClass = [](int& type) {
        if (type < 0 || type >= BLAllUnits::NumTypes)
            type = BLUnit::NoType;
    };
    // Valid types run from 0 to NumTypes - 1; a saved type of NumTypes itself becomes NoType.
    knownClass(m_enUnitOrderNeedClass);
    knownClass(m_enBuildingOrderNeedClass);
    if (m_attack.state < 0 || m_attack.state > 2)
        m_attack.state = 0;
    // The flag needs no saved value of its own, as SaveState writes the element just for an
    // enabled brain.
    SetEnable(true);

    // Calls read for the children of that name in document order and accepts a missing section as
    // empty. The counters share and row below rely on that order.
    auto each = [](TXMLNode* section, const char* name, auto&& read) {
        if (!section)
            return;
        for (TXMLNode* item = section->FindChild(name); item;
             item = section->FindNextChild(item, name))
            read(item);
    };
    each(brain->FindChild("GatherPoints"), "Point", [this](TXMLNode* point) {
        m_attack.gather_points.push_back(point->GetVector3(0.0f, 0.0f, 0.0f));
    });
    each(brain->FindChild("AttackGroups"), "AttackGroup",
         [this](TXMLNode* item) { LoadState_AttackGroup(item); });
    // At most three shares are taken, and further ones are ignored. With two "Prop" entries the
    // third proportion keeps the value it had before.
    int share = 0;
    each(brain->FindChild("Estimation"), "Prop", [this, &share](TXMLNode* prop) {
        if (share < 3) {
            m_attack.estimation.proportions[share] =
                prop->GetAttributeFloat("x", m_attack.estimation.proportions[share]);
            ++share;
        }
    });
    each(brain->FindChild("IdleGroups"), "IdleGroup",
         [this](TXMLNode* item) { LoadState_IdleGroup(item); });
    each(brain->FindChild("BunkerGroups"), "BunkerGroup",
         [this](TXMLNode* item) { LoadState_BunkerGroup(item); });
    each(brain->FindChild("DisabledForBuildingGroups"), "Group", [this](TXMLNode* item) {
        const std::string name = item->GetAttribute("name", "");
        if (name.empty())
            return;
        // The name may be in the list already, so it is added once, but the call after this test
        // is made either way to apply the ban to the group's buildings.
        if (std::find(m_DisabledForBuildingGroups.begin(), m_DisabledForBuildingGroups.end(),
                      name) == m_DisabledForBuildingGroups.end())
            m_DisabledForBuildingGroups.push_back(name);
        DisableToBuildInBuildingsOfGroup(name);
    });
    each(brain->FindChild("BattleZones"), "BattleZone", [this](TXMLNode* item) {
        BattleZone zone;
        zone.center = item->GetChildVector3("center", 0.0f, 0.0f, 0.0f);
        // The zone's own initial value serves as the default, so a missing child leaves the field
        // as a new BattleZone has it.
        zone.fRadius = item->GetChildFloat("fRadius", zone.fRadius);
        zone.fLifeTime = item->GetChildFloat("fLifeTime", zone.fLifeTime);
        zone.fRemainToDead = item->GetChildFloat("fRemainToDead", zone.fRemainToDead);
        zone.m_spec_ability.fRemainToApply =
            item->GetChildFloat("m_spec_ability.fRemainToApply", 0.0f);
        // Converting a float outside the int range is undefined in C++, hence the test before the
        // cast. 2147483520 is the largest float below 2^31, and a NaN fails the first comparison
        // and gives 0.
        const float used = item->GetChildFloat("m_spec_ability.nUsed", 0.0f);
        // A count: anything outside the int range or not a number is none.
        zone.m_spec_ability.nUsed =
            used >= 0.0f && used < 2147483520.0f ? static_cast<int>(used) : 0;
        for (TXMLNode* fight = item->FindChild("fight_units"); fight;
             fight = item->FindNextChild(fight, "fight_units"))
            zone.fight_units.push_back({ReadId(fight, "m_our"), ReadId(fight, "m_enemy")});
        m_BattleZones.push_back(zone);
    });
    // The list must have at least NumSpecAbilityRows entries before the rows below are written by
    // index. A longer list is not cut.
    if (m_SpecAbilityFlags.size() < static_cast<std::size_t>(NumSpecAbilityRows))
        m_SpecAbilityFlags.resize(NumSpecAbilityRows, 0);
    int row = 0;
    each(brain->FindChild("SpecAbilities"), "flags", [this, &row](TXMLNode* flags) {
        if (row < NumSpecAbilityRows) {
            m_SpecAbilityFlags[row] = flags->GetAttributeInt("x", m_SpecAbilityFlags[row]);
            ++row;
        }
    });
    // Each item resolves its group by name and its zone units by id; one that fails is logged and
    // skipped without stopping the rest.
    each(brain->FindChild("GuardGroups"), "GuardGroup",
         [this](TXMLNode* item) { LoadState_GuardGroups(item); });
}
