// One player's profile: a folder under the profiles folder with the profile's
// settings file, "profile.xml" (difficulty and first-start flag through the
// variable serializer) and its save games.
#pragma once

#include <string>

#include "Foundation/Base/BL_VarSerializer.h"

class SEUserProfile : public BLVarSerializer {
public:
    explicit SEUserProfile(const std::string& name);

    // The profile's folder and its save folder, with trailing backslashes.
    std::string GetFolder() const;
    std::string GetSavesDir() const;
    bool Load();
    bool Save();

    int m_nDifLevel = 1; // 0 Easy, 1 Normal, 2 Hard
    std::string m_sName;
    bool m_bFirstLoad = true;

    // The BLVarSerializer operations stay visible beside Load() and Save().
    using BLVarSerializer::Load;
    using BLVarSerializer::Save;
};
