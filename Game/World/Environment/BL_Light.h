// A light of the level's scene: one engine light with a name, read from and
// written to a "Light" element. The scene loader marks the one named "Sun";
// the sky turns it and the terrain's shadow baking follows it.
#pragma once

#include <string>

#include "Foundation/Base/BL_BaseObject.h"

namespace Zelkor {
class ZKLight;
}

class BLLight : public BLBaseObject {
public:
    // Takes a reference on the light; without one it makes a light of its own.
    explicit BLLight(Zelkor::ZKLight* light = nullptr);
    ~BLLight() override;
    BLLight(const BLLight&) = delete;
    BLLight& operator=(const BLLight&) = delete;

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    void SetName(const std::string& name) { m_strName = name; }
    std::string GetName() const { return m_strName; }

    std::string m_strName;
    Zelkor::ZKLight* m_pLight = nullptr;
};
