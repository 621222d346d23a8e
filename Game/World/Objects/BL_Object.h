// A scene object: one model (an .x mesh hierarchy or a ZKO model) loaded once,
// from which any number of placed entities are made. The scene file lists the
// objects as "Object" elements named by their model path.
#pragma once

#include <list>
#include <string>

#include "Foundation/Base/BL_NetBaseObject.h"

class BLEntity;
class TXMLNode;
namespace Zelkor {
class ZKEngineResource;
}

class BLObject : public BLNetBaseObject {
public:
    BLObject() = default;
    ~BLObject() override;
    BLObject(const BLObject&) = delete;
    BLObject& operator=(const BLObject&) = delete;

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    BitStream* BeginObjectMessage(int messageId, int mode) override;
    // Loads the model named by a path below "Media/ZKO"; false when the path
    // is refused or the model does not load (the earlier model stays).
    virtual bool LoadModel(const std::string& path);

    // Removes the entity from this object and deletes it; false when it is
    // not one of this object's entities.
    bool DeleteChild(BLEntity* entity);
    const std::string& GetModelResourceName() const { return m_Name; }

    // The last folder and the file name of a path, joined by "/".
    static std::string GetShortModelName(const std::string& path);

    int m_bXModel = 0;
    std::string m_Name;     // the model path, the object's name everywhere
    std::string m_FullPath; // where the model was loaded from
    Zelkor::ZKEngineResource* m_pModel = nullptr;
    std::list<BLEntity*> m_Entities;
};

std::string BLPrependChar(const std::string& text, char character);
