// The thumbnail cache's file, the model files' creation times, the choice
// between showing a stored picture and making a new one, the off-screen
// drawing of a model into its picture and the preview button's image.
#include "Editor/BL_EditorThumbnails.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "D3DX/Tex/D3DX9SaveDDS.h"
#include "Dialogs/Dialogs.h"
#include "System/Win32.h"
#include "Editor/BL_Editor.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Light.h"

namespace BLThumbnails {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t EpochDifference = 11644473600ull;

// A picture file is a few tens of kilobytes: anything far larger is no picture.
constexpr std::uintmax_t MaxPictureFileSize = 4u << 20;

// Gives null when there is no world scene, no sun in it or no light behind the sun. Callers test
// for that and then leave the sun's colour alone.
Zelkor::ZKLight* SunLight() {
    auto* sun = g_pWorldScene ? g_pWorldScene->SunLight() : nullptr;
    return sun ? sun->m_pLight : nullptr;
}

// The scene's lighting, fog and camera as the game draws them, taken back
// whatever happens while the picture is drawn.
class SceneState {
public:
    // Copies the state before anything is changed, so the object has to be built before the target
    // is activated. Otherwise the viewport remembered here would be the target's and not the
    // game's.
    SceneState()
        : m_Ambient(Zelkor::ZK.AmbientLight), m_Shadow(Zelkor::ZK.ShadowColor),
          m_View(Zelkor::ZK.ViewMatrix), m_Projection(Zelkor::ZK.ProjectionMatrix),
          m_iEngineFog(Zelkor::ZK.Fog.State), m_pViewport(Zelkor::ZK.CurrentViewport) {
        // Kept beside the engine's viewport pointer, because that pointer may be null. The
        // destructor then hands these raw device values back instead.
        if (Zelkor::ZK.Device)
            Zelkor::ZK.Device->GetViewport(&m_DeviceViewport);
        if (g_pWorldScene && g_pWorldScene->Fog())
            m_iSceneFog = g_pWorldScene->Fog()->m_iState;
        if (Zelkor::ZKLight* sun = SunLight())
            m_Sun = sun->Color;
    }
    // Runs at the closing brace of the drawing block in RenderPicture, after the back buffer is
    // back and before the target is destroyed. That order matters: setting a render target in
    // Direct3D 9 resets the viewport to the whole target, so the viewport has to be put back last.
    ~SceneState() {
        using Zelkor::ZK;
        ZK.SetAmbientLight(m_Ambient.r, m_Ambient.g, m_Ambient.b);
        ZK.SetShadowColor(m_Shadow.r, m_Shadow.g, m_Shadow.b);
        if (Zelkor::ZKLight* sun = SunLight())
            sun->Color = m_Sun;
        if (g_pWorldScene && g_pWorldScene->Fog())
            g_pWorldScene->Fog()->m_iState = m_iSceneFog;
        ZK.Fog.SetState(m_iEngineFog);
        ZK.SetViewTransform(&m_View);
        ZK.SetProjectionTransform(&m_Projection);
        // The target's own viewport dies with it.
        if (m_pViewport)
            m_pViewport->SetActive();
        else if (ZK.Device)
            ZK.Device->SetViewport(&m_DeviceViewport);
        // Also covers the null case: if no engine viewport was current before, none is current
        // afterwards, and no pointer to the target's viewport stays behind.
        ZK.CurrentViewport = m_pViewport;
        // The last material could still belong to the thumbnail's model, which RenderPicture
        // deletes soon after this.
        ZK.LastMaterial = nullptr;
    }
    // A copy would put the same state back a second time, possibly after the game had changed it.
    SceneState(const SceneState&) = delete;
    SceneState& operator=(const SceneState&) = delete;

private:
    Zelkor::ZKColor m_Ambient, m_Shadow;
    D3DXMATRIX m_View, m_Projection;
    int m_iEngineFog;
    int m_iSceneFog = 0;
    // White is a placeholder for a scene without a sun. The constructor overwrites it when there
    // is one, and the destructor writes it back only to an existing sun.
    Zelkor::ZKLight::ColorRGB m_Sun{1, 1, 1};
    Zelkor::ZKViewport* m_pViewport;
    D3DVIEWPORT9 m_DeviceViewport{};
};

// One texel of a locked row as 0xAARRGGBB.
std::uint32_t Texel(const BYTE* row, int x, D3DFORMAT format) {
    // The 5 and 6 bit channels are widened by repeating their top bits in the gap below, so that
    // full stays full and zero stays zero. Red 31 gives 248 | 7 = 255, and red 16 gives 128 | 4 =
    // 132. A plain shift would stop at 248. The format has no alpha, so the texel is made opaque.
    if (format == D3DFMT_R5G6B5) {
        std::uint16_t v = 0;
        std::memcpy(&v, row + x * 2, 2);
        const std::uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) |
               (b << 3 | b >> 2);
    }
    // Copied byte by byte, since the row is a BYTE pointer with no promise of 32-bit alignment.
    std::uint32_t v = 0;
    std::memcpy(&v, row + x * 4, 4);
    // The top byte of X8R8G8B8 has no defined content, so it is forced to opaque. A8R8G8B8 keeps
    // its own alpha.
    return format == D3DFMT_X8R8G8B8 ? (v | 0xFF000000u) : v;
}

} // namespace

// Through the path helper: the game's root ends with a backslash.
std::string ThumbsFolder() {
    // The slash is added after the path is resolved, so callers can append a file name directly.
    return Platform::ResolvePath(g_GameSettings.RootDir + "Media\\ZKO\\Thumbs") + "/";
}

// On failure it returns before writing to low or high, so the caller's values stay as they were.
bool FileCreationTime(const std::string& path, std::uint32_t* low, std::uint32_t* high) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
        return false;
    // statx reports in stx_mask which fields it really filled in. The birth time may be missing
    // even though it was asked for and the call succeeded.
    const statx_timestamp& t = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    // Seconds are moved to the 1601 epoch and turned into 100 ns ticks, and the nanoseconds are
    // divided down to the same unit. The first second of 1970 gives 116444736000000000, which is
    // split into high 0x019DB1DE and low 0xD53E8000.
    const std::uint64_t ticks =
        (std::uint64_t(t.tv_sec) + EpochDifference) * 10000000ull + std::uint64_t(t.tv_nsec) / 100u;
    *low = std::uint32_t(ticks);
    *high = std::uint32_t(ticks >> 32);
    return true;
}

// "trees/oak.x" becomes "trees_oak.dds". The separators are flattened because all pictures lie in
// one folder.
std::string PictureFileName(const std::string& modelName) {
    std::string name = modelName;
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("/\\");
    // A dot counts as the start of an extension only behind the last separator. "v1.2/oak" has
    // none, so it becomes "v1.2_oak.dds" and is not cut off after "v1".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    return name + ".dds";
}

// Works from its arguments alone and touches neither disk nor cache. RenderThumbnail relies on
// this to call it twice: first with both flags true to test just the name, then with the real
// answers.
Action Decide(const std::string& modelName, bool cachedTimeMatches, bool pictureExists) {
    const std::size_t dot = modelName.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : modelName.substr(dot);
    // rfind with position 0 can match only at the very start, so this is a prefix test on the
    // extension, for the all-lower and all-upper spelling.
    if (modelName.empty() || extension.rfind(".zko", 0) == 0 || extension.rfind(".ZKO", 0) == 0)
        return Action::Clear;
    // A picture deleted behind the cache's back is made again.
    return cachedTimeMatches && pictureExists ? Action::Show : Action::Render;
}

// The eye stands about 2.34 radii from the centre, so the sphere reaches from 1.34 to 3.34 radii
// in front of it. The fixed planes at 1 and 10000 therefore hold the whole sphere for radii from
// about 0.75 to 2990.
void PictureCamera(const D3DXVECTOR3& centre, float radius, D3DXMATRIX* view,
                   D3DXMATRIX* projection) {
    const D3DXVECTOR3 eye(centre.x - 2.0f * radius, centre.y + 0.7f * radius, centre.z + radius);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(view, &eye, &centre, &up);
    // The margin keeps the sphere off the picture's border. With radius 10 the box is 24 units
    // wide, so the sphere covers 20 of them, about 107 of the 128 pixels.
    const float half = 1.2f * radius;
    D3DXMatrixOrthoOffCenterLH(projection, -half, half, -half, half, 1.0f, 10000.0f);
}

// Works in three stages: load the model, draw it inside a block that guards the scene's state,
// then write the target to disk. The model is a raw pointer, so each way out after loading has to
// delete it.
bool RenderPicture(const std::string& modelPath, const std::string& picturePath) {
    using Zelkor::ZK;
    if (!ZK.Device)
        return false;
    // The model's textures and effects are found as the game's own models' are.
    ZK.FileSystem.ChangeDir(g_GameSettings.RootDir + "Media/Textures");
    Zelkor::ZKObjectX* model = ZK.LoadX(modelPath.c_str(), 1);
    if (!model)
        return false;
    // The model is placed untransformed before its bounding sphere is read for the camera.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    model->Transform(identity, false, false);

    auto target = std::make_unique<Zelkor::ZKRenderTarget>(0, PictureSize, PictureSize, "RTThumb",
                                                           D3DFMT_R5G6B5, 0);
    // Without a texture there is nothing to draw into. The model is already loaded by now and is
    // released by hand.
    if (!target->Texture) {
        ZK.DeleteResource(model);
        return false;
    }
    {
        // Must stay the first statement of the block: it records the game's state before the
        // target and the lighting below replace it.
        const SceneState saved;
        target->SaveBackBuffer();
        target->SetActive();
        // Clears to an opaque light grey, which becomes the picture's background, and sets depth
        // to the far end so that no older depth value hides the model.
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFC8C8C8u, 1.0f, 0);

        // Fog is held in two places, the scene's fog object and the engine's state, and both are
        // switched off for the drawing.
        if (g_pWorldScene && g_pWorldScene->Fog())
            g_pWorldScene->Fog()->m_iState = 0;
        ZK.Fog.SetState(0);
        // Fixed ambient, shadow and sun colours keep the picture from depending on the lighting of
        // the map that happens to be open.
        ZK.SetAmbientLight(0.0f, 0.0f, 0.0f);
        ZK.SetShadowColor(200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f);
        if (Zelkor::ZKLight* sun = SunLight())
            sun->SetColor(1.0f, 1.0f, 1.0f);

        D3DXMATRIX view, projection;
        PictureCamera(model->m_BoundingSphere.Center, model->m_BoundingSphere.Radius, &view,
                      &projection);
        ZK.SetViewTransform(&view);
        ZK.SetProjectionTransform(&projection);

        // BeginScene fails when a scene is already open. The model is then drawn within that
        // scene, and ending it is left to whoever began it.
        const bool began = SUCCEEDED(ZK.Device->BeginScene());
        // The technique override and the render methods are global to the engine, so each is
        // undone right after the model is drawn. Otherwise the game's own drawing would go on with
        // them.
        ZK.SetTechniqueOverrideName("RenderSimple");
        ZK.SaveRenderMethods();
        ZK.ChangeRenderMethods(BLWorldScene::RenderMethod);
        model->Render();
        ZK.RestoreRenderMethods();
        ZK.SetTechniqueOverrideName(nullptr);
        if (began)
            ZK.Device->EndScene();
        target->RestoreBackBuffer();
    }
    // Done once the target is no longer the active one, but before target.reset(), because the
    // texture belongs to the target.
    const bool saved = BL_Util::SaveRenderTargetAsDds(target->Texture, PictureSize, picturePath);
    target.reset();
    ZK.DeleteResource(model);
    return saved;
}

// argb is filled only on success. On a false return the caller's vector keeps its old content.
bool LoadPicture(const std::string& picturePath, std::vector<std::uint32_t>* argb) {
    using Zelkor::ZK;
    std::error_code error;
    // With an error code given, a missing file sets the error instead of throwing. The size is
    // checked before reading, so an oversized file never gets into memory.
    const std::uintmax_t size = std::filesystem::file_size(picturePath, error);
    if (!ZK.Device || error || size == 0 || size > MaxPictureFileSize)
        return false;
    std::ifstream file(picturePath, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    // A short count means the file could not be opened or changed while it was read.
    if (bytes.size() != size)
        return false;
    IDirect3DTexture9* texture = nullptr;
    // One mip level in system memory is requested, so the processor can lock and read the pixels.
    // The format is taken over from the file and checked below.
    if (FAILED(D3DXCreateTextureFromFileInMemoryEx(ZK.Device, bytes.data(), UINT(bytes.size()),
                                                   PictureSize, PictureSize, 1, 0, D3DFMT_FROM_FILE,
                                                   D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   nullptr, nullptr, &texture)))
        return false;
    D3DSURFACE_DESC description{};
    D3DLOCKED_RECT locked{};
    bool read = false;
    // Texel knows just these three layouts, and the loops assume the full square, so both are
    // confirmed before locking. A compressed format is turned away here.
    if (SUCCEEDED(texture->GetLevelDesc(0, &description)) &&
        description.Width == UINT(PictureSize) && description.Height == UINT(PictureSize) &&
        (description.Format == D3DFMT_R5G6B5 || description.Format == D3DFMT_A8R8G8B8 ||
         description.Format == D3DFMT_X8R8G8B8) &&
        SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
        argb->assign(std::size_t(PictureSize) * PictureSize, 0);
        for (int y = 0; y < PictureSize; ++y) {
            // Rows are stepped by Pitch, not by width times texel size, because the driver may pad
            // them. A 16-bit row needs 256 bytes but may take up more.
            const BYTE* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
            for (int x = 0; x < PictureSize; ++x)
                (*argb)[std::size_t(y) * PictureSize + x] = Texel(row, x, description.Format);
        }
        texture->UnlockRect(0);
        read = true;
    }
    // Reached whether or not the pixels could be read, so the texture is released on both paths.
    texture->Release();
    return read;
}

} // namespace BLThumbnails

// A null argb empties the button. Otherwise the vector must hold PictureSize squared values, 16384
// in all, as its size is not checked here.
void BLEditor::SetPreviewPicture(const std::vector<std::uint32_t>* argb) {
    if (!m_hPreview)
        return;
    HBITMAP image = argb ? CreateBitmap32(BLThumbnails::PictureSize, BLThumbnails::PictureSize,
                                          reinterpret_cast<const DWORD*>(argb->data()))
                         : nullptr;
    SendMessageA(m_hPreview, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    if (image)
        DeleteObject(image); // the button keeps its own copy
}

// The path is: test the name, read the model file's time, compare it with the record, draw if
// needed, then load the picture from disk. A fresh picture is shown through its file as well, so
// both cases share one way to the button.
void BLEditor::RenderThumbnail() {
    using BLThumbnails::Action;
    const std::string name = m_szCurrentModel;
    if (BLThumbnails::Decide(name, true, true) == Action::Clear) {
        SetPreviewPicture(nullptr);
        return;
    }
    const std::string path = Platform::ResolvePath(
        g_GameSettings.RootDir + (m_bModelsList ? "Media\\ZKO\\" : "Media\\CHR\\") + name);
    std::uint32_t low = 0, high = 0;
    // If the model file cannot be read, the preview and the cache stay as they are.
    if (!BLThumbnails::FileCreationTime(path, &low, &high))
        return;
    // The pointer leads into m_ThumbCache and would dangle if the vector grew. Nothing is added to
    // it until the push_back below, which fetches the pointer anew.
    BLThumbEntry* entry = FindThumb(name);
    const bool matches =
        entry && entry->dwCreationTimeLow == low && entry->dwCreationTimeHigh == high;
    const std::string picture = BLThumbnails::ThumbsFolder() + BLThumbnails::PictureFileName(name);
    std::error_code error;
    const bool exists = std::filesystem::is_regular_file(picture, error);
    if (BLThumbnails::Decide(name, matches, exists) == Action::Render) {
        // A failed drawing leaves the record untouched, so the model still counts as out of date
        // and is tried again at the next selection.
        if (!BLThumbnails::RenderPicture(path, picture)) {
            SetPreviewPicture(nullptr);
            return;
        }
        m_bThumbnailsChanged = 1;
    }
    std::vector<std::uint32_t> pixels;
    SetPreviewPicture(BLThumbnails::LoadPicture(picture, &pixels) ? &pixels : nullptr);
    // Decide returns Show only for a matching record, so a missing one means the picture has just
    // been made.
    if (!entry) {
        m_ThumbCache.push_back(BLThumbEntry{});
        entry = &m_ThumbCache.back();
        std::snprintf(entry->szObjectName, sizeof entry->szObjectName, "%s", name.c_str());
    }
    entry->dwCreationTimeLow = low;
    entry->dwCreationTimeHigh = high;
}

// A name longer than the buffer is cut to fit and stays terminated.
void BLEditor::SetCurrentModelName(const std::string& name) {
    if (name != m_szCurrentModel)
        std::snprintf(m_szCurrentModel, sizeof m_szCurrentModel, "%s", name.c_str());
}

// Records are appended without emptying m_ThumbCache first, so a second call would double them. A
// missing file or root adds nothing, and models without a record simply get new pictures.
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
        // Stored as signed numbers and cast back modulo 2^32: -717324288 becomes 0xD53E8000 again.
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
        // A record whose node cannot be made is left out. After the next load that model has no
        // record, so its picture is drawn again.
        TXMLNode* node = root->AddChildAttribute("Object", "ObjectName", entry.szObjectName);
        if (!node)
            continue;
        // Written as signed 32-bit numbers, read back with the same bits.
        node->SetAttribute("CreationTimeLow", static_cast<int>(entry.dwCreationTimeLow));
        node->SetAttribute("CreationTimeHigh", static_cast<int>(entry.dwCreationTimeHigh));
    }
    std::error_code error;
    // Must come before Save, as the folder may not exist yet. The error code form keeps a failure
    // from throwing.
    std::filesystem::create_directories(BLThumbnails::ThumbsFolder(), error);
    doc->Save(BLThumbnails::ThumbsFolder() + "Thumbs.xml");
}

// Compares exactly, including case, and returns the first match. The pointer is good until
// m_ThumbCache next grows.
BLThumbEntry* BLEditor::FindThumb(const std::string& name) {
    for (BLThumbEntry& entry : m_ThumbCache)
        if (name == entry.szObjectName)
            return &entry;
    return nullptr;
}
