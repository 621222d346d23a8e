// The unit registry: the 54 unit types by number and name, one prototype per
// type read from "template_units.xml", and the one factory of units. It also
// names the combat sides, unit states and action slots, and answers the food,
// price and longest attack range of types.
#pragma once

#include <string>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Base/BL_Singleton.h"
#include "Foundation/Base/BL_UnitCodes.h"

class BLUnit;

class BLAllUnits : public BLSingleton, public BLBaseObject {
public:
    static constexpr int NumTypes = 54; // also the id of "no type"

    BLAllUnits();
    ~BLAllUnits() override;
    BLAllUnits(const BLAllUnits&) = delete;
    BLAllUnits& operator=(const BLAllUnits&) = delete;

    // Reads the template file into the 54 prototypes.
    virtual void UnitsLoad(const std::string& path);
    // A new live unit of the type, or null (reported) on failure.
    virtual BLUnit* CreateUnit(int typeId, const std::string& name, int player, bool quiet);
    // Constructs the class of the type; nothing else is initialised.
    static BLUnit* NewUnit(const std::string& name, int typeId);
    BLUnit* CreatePrototype(const std::string& typeName, const std::string& unitName);
    BLUnit* GetPrototype(int typeId) const;

    static void BuildTypeNames();
    // The id of a type name, compared without regard to case; NumTypes when unknown.
    static int GetTypeId(const std::string& name);
    // Whether a unit type bears the name (compared without regard to case).
    static bool IsTypeName(const std::string& name);
    static const char* GetTypeName(int id);
    // 1 "humans", 0 "demons", 2 "neutrals"; others are fatal and give -1.
    static int GetCombatSide(const std::string& text);
    static std::string GetCombatSideName(int side);
    static const char* GetStateName(BLUnitState state);
    static const char* GetAnimationName(int slot);
    int GetFood(int typeId, bool squad) const;
    int GetPrice(int typeId) const;
    float GetMaxAttackRange(BLUnitKind unitKind) const;

    BLUnit* m_Prototypes[NumTypes] = {};

    static inline BLAllUnits* s_pInstance = nullptr;
};

inline BLAllUnits*& g_pBLAllUnits = BLAllUnits::s_pInstance;
inline BLAllUnits*& g_AllUnits = BLAllUnits::s_pInstance;
