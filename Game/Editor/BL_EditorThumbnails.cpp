// The thumbnail cache's file, the model files' creation times and the choice
// between showing a stored picture and making a new one.
#include "Editor/BL_EditorThumbnails.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "App/Data/TXMLDoc.h"
#include "App/Shell/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"

namespace BLThumbnails {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t EpochDifference = 11644473600ull;

} // namespace

std::string ThumbsFolder() {
    return g_GameSettings.RootDir + "Media/ZKO/Thumbs/";
}

bool FileCreationTime(const std::string& path, std::uint32_t* low, std::uint32_t* high) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
        return false;
    const statx_timestamp& t = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    const std::uint64_t ticks =
        (std::uint64_t(t.tv_sec) + EpochDifference) * 10000000ull + std::uint64_t(t.tv_nsec) / 100u;
    *low = std::uint32_t(ticks);
    *high = std::uint32_t(ticks >> 32);
    return true;
}

std::string PictureFileName(const std::string& modelName) {
    std::string name = modelName;
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    return name + ".dds";
}

Action Decide(const std::string& modelName, bool cachedTimeMatches, bool pictureExists) {
    const std::size_t dot = modelName.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : modelName.substr(dot);
    if (modelName.empty() || extension.rfind(".zko", 0) == 0 || extension.rfind(".ZKO", 0) == 0)
        return Action::Clear;
    // A picture deleted behind the cache's back is made again.
    return cachedTimeMatches && pictureExists ? Action::Show : Action::Render;
}

} // namespace BLThumbnails

void BLEditor::SetCurrentModelName(const std::string& name) {
    if (name != m_szCurrentModel)
        std::snprintf(m_szCurrentModel, sizeof m_szCurrentModel, "%s", name.c_str());
}

void BLEditor::LoadThumbsCache() {
    // The folder is made when something is written to it: opening the page
    // leaves the media tree as it is.
    std::unique_ptr<TXMLDoc> doc(
        TXMLDoc::CreateFromFile(BLThumbnails::ThumbsFolder() + "Thumbs.xml"));
    TXMLNode* root = doc ? doc->GetRoot("Thumbs") : nullptr;
    if (!root)
        return;
    for (TXMLNode* child : TXMLGetChildren(root)) {
        BLThumbEntry entry{};
        // Bounded: the file may hold a longer name than the record has room for.
        std::snprintf(entry.szObjectName, sizeof entry.szObjectName, "%s",
                      child->GetAttribute("ObjectName", "").c_str());
        entry.dwCreationTimeLow = std::uint32_t(child->GetAttributeInt("CreationTimeLow", 0));
        entry.dwCreationTimeHigh = std::uint32_t(child->GetAttributeInt("CreationTimeHigh", 0));
        m_ThumbCache.push_back(entry);
    }
}

void BLEditor::SaveThumbsCache() {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    if (!doc) {
        Zelkor::ZK.FatalError("Can't create xml document", "Error");
        return;
    }
    TXMLNode* root = doc->CreateNode("Thumbs");
    if (!root || !doc->SetRoot(root)) {
        Zelkor::ZK.FatalError("Can't create root node", "Error");
        return;
    }
    for (const BLThumbEntry& entry : m_ThumbCache) {
        TXMLNode* node = root->AddChildAttribute("Object", "ObjectName", entry.szObjectName);
        if (!node)
            continue;
        // Written as signed 32-bit numbers, read back with the same bits.
        node->SetAttribute("CreationTimeLow", static_cast<int>(entry.dwCreationTimeLow));
        node->SetAttribute("CreationTimeHigh", static_cast<int>(entry.dwCreationTimeHigh));
    }
    std::error_code error;
    std::filesystem::create_directories(BLThumbnails::ThumbsFolder(), error);
    doc->Save(BLThumbnails::ThumbsFolder() + "Thumbs.xml");
}

BLThumbEntry* BLEditor::FindThumb(const std::string& name) {
    for (BLThumbEntry& entry : m_ThumbCache)
        if (name == entry.szObjectName)
            return &entry;
    return nullptr;
}
