// Stand-in: a scene object with its model and entities; loads nothing yet.
#pragma once

#include <string>
#include <vector>

class BLEntity;

class BLObject {
public:
    virtual ~BLObject() = default;
    const std::string& GetModelResourceName() const { return m_strModelName; }

    void* m_pModel = nullptr; // the model resource, shared with the cover units
    std::string m_strModelName;
    std::vector<BLEntity*> m_Entities; // not owned here
};
