/*
 * Loads a model from below the model folder and owns both that model resource and the entities
 * placed from it. LoadModel checks the path, loads the new model and only then drops the old
 * entities and model, so a failed load leaves the object as it was. Entities go before the model
 * they instance, in LoadModel and in the destructor alike. Save and Load carry only the name;
 * neither touches the model.
 */
#include "World/Objects/BL_Object.h"

#include <algorithm>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Entity.h"

using Zelkor::ZK;

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Models come from below "Media/ZKO" only: a drive, a rooted path or a ".."
// step would reach outside it.
bool StaysBelowModels(const std::string& path) {
    // front() needs a non-empty path, which LoadModel ensures before calling.
    if (path.find(':') != std::string::npos || IsSeparator(path.front()))
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        // Only a whole segment counts: "a/../b" is refused at its second segment, while "a..b"
        // passes.
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

std::string Extension(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t separator = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder, so "v1.2/tree" has no extension.
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return {};
    return path.substr(dot);
}

} // namespace

BLObject::~BLObject() {
    // DeleteChild shortens the list on each pass, which is what ends this loop.
    while (!m_Entities.empty())
        DeleteChild(m_Entities.front());
    if (m_pModel)
        ZK.DeleteResource(m_pModel);
    m_pModel = nullptr;
    // The terrain may still point at this object; clearing that avoids a dangling pointer.
    if (g_pBLTerrain && g_pBLTerrain->m_pHeightPlane == this)
        g_pBLTerrain->m_pHeightPlane = nullptr;
}

TXMLNode* BLObject::Save(TXMLNode* parent) {
    TXMLNode* node = parent ? parent->AddChild("Object") : nullptr;
    if (node)
        node->SetAttribute("Name", m_Name);
    return node;
}

void BLObject::Load(TXMLNode* node) {
    if (node)
        m_Name = node->GetAttribute("Name", m_Name);
}

BitStream* BLObject::BeginObjectMessage(int messageId, int mode) {
    return BLNetBaseObject::BeginObjectMessage(messageId, mode);
}

bool BLObject::LoadModel(const std::string& path) {
    if (path.empty()) {
        BL_Util::GetMainLog().Error("!iFileName.empty()");
        ZK.FatalError("!iFileName.empty()", "Error");
        return false;
    }
    if (!StaysBelowModels(path)) {
        BL_Util::GetMainLog().Error("Model path \"%s\" leaves the model folder", path.c_str());
        return false;
    }
    const std::string fullPath = g_GameSettings.MakeRootPath("Media/ZKO/" + path);
    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/Textures"));
    const std::string extension = Extension(path);
    // Any other ending, or none, goes to the ZKO loader.
    const int xModel = extension == ".x" || extension == ".X" ? 1 : 0;
    Zelkor::ZKEngineResource* model = nullptr;
    if (xModel) {
        model = ZK.LoadX(fullPath.c_str(), 1);
    } else if (Zelkor::ZKObject* object = ZK.LoadZKO(fullPath.c_str(), 32)) {
        object->Optimize();
        model = object;
    }
    if (!model)
        return false;
    // The old entities instance the old model: they go first, with it.
    while (!m_Entities.empty())
        DeleteChild(m_Entities.front());
    if (m_pModel)
        ZK.DeleteResource(m_pModel);
    m_pModel = model;
    m_bXModel = xModel;
    m_Name = path;
    m_FullPath = fullPath;
    return true;
}

bool BLObject::DeleteChild(BLEntity* entity) {
    const auto it = std::find(m_Entities.begin(), m_Entities.end(), entity);
    if (it == m_Entities.end())
        return false;
    // Unlinked before the delete, so the list holds no dead pointer while the entity's destructor
    // runs.
    m_Entities.erase(it);
    delete entity;
    return true;
}

// Walks backwards and stops at the second separator, keeping the file and its folder:
// "a\trees\oak.x" gives "trees/oak.x". A path with fewer separators is kept whole.
std::string BLObject::GetShortModelName(const std::string& path) {
    std::string result;
    int separators = 0;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (IsSeparator(*it)) {
            if (++separators == 2)
                break;
            result.insert(result.begin(), '/');
        } else {
            result.insert(result.begin(), *it);
        }
    }
    return result;
}

std::string BLPrependChar(const std::string& text, char character) {
    // The count comes first: one '/' before "oak" gives "/oak".
    return std::string(1, character) + text;
}
