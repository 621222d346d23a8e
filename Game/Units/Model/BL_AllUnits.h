// Stand-in: the unit registry; knows the 54 type names and makes plain units
// of a type. No templates are loaded yet.
#pragma once

#include <string>

#include "App/Base/BL_Singleton.h"

class BLUnit;

class BLAllUnits : public BLSingleton {
public:
    static constexpr int NumTypes = 54; // also the id of "no type"

    BLAllUnits() { Attach(s_pInstance, this); }
    ~BLAllUnits() override { Detach(s_pInstance, this); }
    virtual void UnitsLoad(const std::string& /*path*/) {}
    // The id of a type name, compared without regard to case; NumTypes when unknown.
    static int GetTypeId(const std::string& name);
    static const char* GetTypeName(int id);
    // A new unit of the type, or null for an unknown type.
    virtual BLUnit* CreateUnit(int typeId, const std::string& name, int player, bool quiet);

    static inline BLAllUnits* s_pInstance = nullptr;
};

inline BLAllUnits*& g_pBLAllUnits = BLAllUnits::s_pInstance;
