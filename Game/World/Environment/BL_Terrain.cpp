// The terrain's element, its engine resources (height field, layered material,
// masks) and its queries: heights with ground polygons, surface types, mask
// shares, the per-frame upkeep and the editor's shadow baking.
#include "World/Environment/BL_Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/Scene/ZK_RenderElement.h"
#include "D3DX/Mesh/D3DX9Mesh.h"
#include "D3DX/Tex/D3DX9SaveDDS.h"
#include "D3DX/Tex/D3DX9Tex.h"
#include "Graphics/ZK_Graphics.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "System/Win32.h"
#include "Window/Window.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_EnvironmentResource.h"
#include "World/Environment/BL_Fog.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "World/Environment/BL_Light.h"
#include "World/Environment/BL_Water.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

using Zelkor::ZK;
using Zelkor::ZKTexture;

namespace {

// Keeps the level's terrain: reads it from its XML node, has the engine build the height field,
// draws it with its decals and answers questions about the ground. Load fills decals and layers
// first, then calls CreateEngineTerrain, which loads the heightmap and calls CreateMaterial to
// bind those layers. The layer mask is shared state: the material draws with it, ReadMaskTexel
// serves the surface queries from it, ComputeShadowMask rewrites its alpha and SaveLevelFiles
// stores it. Without a device the drawing resources stay null, while heights and fog cells still
// work.
constexpr int ResourceTerrain = 14;
constexpr int ResourceMaterial = 0;
// One texel is four bytes. Read as a 32-bit value it has blue in the lowest byte, then green, red
// and alpha, which is the order the shifts in GetSurfaceTypeAt and GetMaskValueAt count on.
constexpr D3DFORMAT LayerMaskFormat = D3DFMT_A8R8G8B8;
// A progress bar's "set position" message.
constexpr UINT ProgressSetPosition = WM_USER + 2;

// The pointer is passed by reference, and callers count on finding it null afterwards:
// RenderDeferred releases m_pGroundCoords and then makes a new one only if the pointer is null.
template <typename T> void Release(T*& resource) {
    BLReleaseEngineResource(resource);
}

// Whether (x, z) lies inside the quadrilateral of the corners (either winding).
bool IsPointInQuadXZ(const D3DXVECTOR3 (&corners)[4], float x, float z) {
    // The point is inside when it lies on the same side of all four edges. For the square (0,0),
    // (10,0), (10,10), (0,10) the point (5,5) gives 50 at each edge; (15,5) gives 50 at the first
    // and -50 at the second, so it is outside. A point on an edge gives 0, sets neither flag there
    // and counts as inside. The corners must go round a convex shape in order.
    bool positive = false, negative = false;
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR3& a = corners[i];
        const D3DXVECTOR3& b = corners[(i + 1) % 4];
        const float cross = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
        positive |= cross > 0.0f;
        negative |= cross < 0.0f;
    }
    return !(positive && negative);
}

} // namespace

BLTerrain::BLTerrain() {
    // The result may be null, which is why the methods below test m_pTerrain before using it.
    m_pTerrain = static_cast<Zelkor::ZKTerrain*>(ZK.CreateResource("Terrain", ResourceTerrain));
    m_RevealedAreas.reserve(16);
    m_StaticDecals.reserve(128);
    m_UnfoggedDecals.reserve(128);
    // The object registers itself twice, as the terrain and as the source of heights; the
    // destructor takes both registrations back.
    Attach(s_pInstance, this);
    Attach<BLTerrainHeights>(g_pTerrainHeights, this);
    s_bFogTextureDirty = 1;
    // The fog texture exists before the level's terrain is read, so that a
    // level without one still saves a game.
    CreateFogOfWar();
}

BLTerrain::~BLTerrain() {
    Release(m_pTerrain);
    Release(m_pLayerMask);
    // This one comes straight from D3DX and not from the engine's loader, so it is given back
    // through its own Release and not through the helper.
    if (m_pEnvironmentMap)
        m_pEnvironmentMap->Release();
    Release(m_pEffect);
    Release(m_pMaterial);
    Release(m_pShadowMapMask);
    Release(m_pFogOfWarTexture);
    Release(m_pGroundCoords);
    // Decals still in either list belong to the terrain. m_UnfoggedDecals and m_SelectedDecals
    // only borrow their pointers and must not be deleted from here.
    for (BLStaticTerrainDecal* decal : m_DynamicDecals)
        delete decal;
    for (BLStaticTerrainDecal* decal : m_StaticDecals)
        delete decal;
    ReleaseLayers();
    // Both registrations last until here, so while the decals above are being deleted the global
    // pointers still name this object.
    Detach<BLTerrainHeights>(g_pTerrainHeights, this);
    Detach(s_pInstance, this);
}

void BLTerrain::ReleaseLayers() {
    for (BLTerrainLayer& layer : m_Layers) {
        Release(layer.pDiffuse);
        Release(layer.pNormal);
    }
    m_Layers.clear();
}

// The grid size counts cells; multiplied by WorldScale it gives the side in world units. Without
// an engine terrain it is 0, which ReadMaskTexel tests before it divides.
int BLTerrain::GridWidth() const {
    return m_pTerrain ? m_pTerrain->Width : 0;
}
int BLTerrain::GridHeight() const {
    return m_pTerrain ? m_pTerrain->Height : 0;
}
int BLTerrain::WorldScale() const {
    return m_pTerrain ? m_pTerrain->WorldScale : 0;
}

void BLTerrain::Load(TXMLNode* node) {
    if (!node || !m_pTerrain)
        return;
    m_bLoaded = true;
    int worldScale = node->GetChildInt("WorldScale", 128);
    if (worldScale <= 0) {
        // Every cell lookup divides by it.
        BL_Util::GetMainLog().Warning("BLTerrain::Load WorldScale %d, 128 used", worldScale);
        worldScale = 128;
    }
    m_pTerrain->WorldScale = worldScale;
    // Read as a whole number and held as a float. Save casts it back to int, so a loaded value
    // survives a round trip unchanged.
    m_pTerrain->HeightScale = float(node->GetChildInt("HeightScale", 12));
    // Scenes written before the exponent was saved have none: the default.
    m_fSpecularPower = node->GetChildFloat("SpecularPower", DefaultSpecularPower);
    // A NaN, an infinity or a negative exponent from the file falls back to the default, so Render
    // hands the shader a finite value that is not negative.
    if (!std::isfinite(m_fSpecularPower) || m_fSpecularPower < 0.0f)
        m_fSpecularPower = DefaultSpecularPower;
    // Quality 2 gives level 0 and quality 0 gives level 2. The setting is global to the engine, so
    // it is put back to 0 once the decals and layers have been read.
    ZK.SetTextureLOD(2 - g_GameSettings.r_TerrainTextureQuality);
    if (TXMLNode* decals = node->FindChild("Decals"))
        for (TXMLNode* child : TXMLGetChildren(decals)) {
            auto* decal = new BLStaticTerrainDecal();
            decal->Load(child);
            // A decal whose engine decal cannot be made would be drawn
            // through nothing: it is left out (reported only where a device
            // could have drawn it).
            if (!decal->CreateDecal() || !decal->m_pDecal) {
                if (ZK.Device)
                    BL_Util::GetMainLog().Warning("BLTerrain::Load decal \"%s\" not created",
                                                  decal->m_strTextureFile.c_str());
                delete decal;
                continue;
            }
            decal->m_bPatchCulled = true;
            decal->m_bPatchListDirty = true;
            m_StaticDecals.push_back(decal);
        }

    ReleaseLayers();
    // There are LayerCount layers whatever the file holds: missing ones keep their default values,
    // and surplus "TexLayers" children are ignored by the break below.
    m_Layers.resize(LayerCount);
    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media\\Textures\\Terrain"));
    ZK.Settings.MipLevels = -1;
    ZK.SetTextureFormat(0);
    // The dust file names wait here until the textures are done. Loading a particle system changes
    // the current folder, while the environment map and ShadowMapMask.dds are still looked up by
    // bare name after this loop.
    std::string dust[LayerCount];
    if (TXMLNode* layers = node->FindChild("TexLayers")) {
        int i = 0;
        for (TXMLNode* child : TXMLGetChildren(layers)) {
            if (i == LayerCount)
                break;
            BLTerrainLayer& layer = m_Layers[std::size_t(i)];
            if (ZK.Device) {
                layer.pDiffuse = ZK.LoadTexture(
                    child->GetChildAttribute("Diffuse", "File", "white.dds").c_str(), 0);
                layer.pNormal = ZK.LoadTexture(
                    child->GetChildAttribute("Normal", "File", "flat.dds").c_str(), 0);
            }
            const D3DXVECTOR4 wrap = child->GetChildVector4("UVWrap", 1, 1, 1, 1);
            layer.vUVWrap = wrap;
            dust[i] = child->GetChildAttribute("DustParticleSystem", "File", "");
            ++i;
        }
    }
    ZK.SetTextureLOD(0);

    m_strEnvironmentMapFile = node->GetChildAttribute("EnviromentMap", "File", "");
    if (m_pEnvironmentMap)
        m_pEnvironmentMap->Release();
    m_pEnvironmentMap = nullptr;
    // The header is read first and anything but a cube texture is passed over, leaving
    // m_pEnvironmentMap null. The file name is kept either way, for Save.
    D3DXIMAGE_INFO info{};
    if (!m_strEnvironmentMapFile.empty() && ZK.Device &&
        SUCCEEDED(D3DXGetImageInfoFromFileA(m_strEnvironmentMapFile.c_str(), &info)) &&
        info.ResourceType == D3DRTYPE_CUBETEXTURE)
        D3DXCreateCubeTextureFromFileA(ZK.Device, m_strEnvironmentMapFile.c_str(),
                                       &m_pEnvironmentMap);
    if (ZK.Device)
        m_pShadowMapMask = ZK.LoadTexture("ShadowMapMask.dds", 0);
    for (int i = 0; i < LayerCount; ++i) {
        BLTerrainLayer& layer = m_Layers[std::size_t(i)];
        // -1 stands for no dust. Save tests for the same value and then writes no
        // "DustParticleSystem" entry.
        layer.iDustParticleSystem = -1;
        if (dust[i].empty() || !g_pBLParticleSystemManager)
            continue;
        const std::string folder = g_GameSettings.MakeRootPath("Media\\ParticleSystems");
        ZK.FileSystem.ChangeDir(folder);
        layer.iDustParticleSystem =
            g_pBLParticleSystemManager->LoadParticleSystemDescriptor(folder + "\\" + dust[i]);
    }
    CreateEngineTerrain();
}

void BLTerrain::CreateEngineTerrain() {
    ZK.Settings.MipLevels = -1;
    ZK.SetTextureFormat(0);
    // From here bare file names refer to the level's own folder: height.tga just below and
    // LayerMask.dds in CreateMaterial, which changes the folder again only after reading the mask.
    ZK.FileSystem.ChangeDir(g_GameSettings.LevelDir);
    const int worldScale = m_pTerrain->WorldScale;
    const int heightScale = int(m_pTerrain->HeightScale);
    m_pTerrain->Initialize(256, 3, worldScale, heightScale);
    m_pTerrain->LoadTerrain("height.tga", "none");
    m_pTerrain->AddLOD(20000.0f);
    m_pTerrain->AddLOD(30000.0f);
    CreateMaterial();
    // The search starts at 0, so the result is never negative, even for ground that lies wholly
    // below zero. HeightPlaneHit starts its rays 1000 units above this height.
    m_fHighestPoint = 0.0f;
    if (Zelkor::ZK_TERRAIN_VBUFFER* patches = m_pTerrain->GetVBufferList()) {
        // The patches form a square, so the count is the patch width times itself.
        const int count = m_pTerrain->GetPatchWidth() * m_pTerrain->GetPatchWidth();
        for (int i = 0; i < count; ++i)
            m_fHighestPoint = std::max(m_fHighestPoint, patches[i].MaxY);
    }
    // Done after the engine terrain is set up, because the grid size is read from it. Each cell
    // starts hidden, and cells of an earlier terrain are overwritten.
    m_FogCells.assign(std::size_t(GridWidth()) * std::size_t(GridHeight()), CellHidden);
}

void BLTerrain::CreateMaterial() {
    if (!ZK.Device)
        return; // nothing to draw with; heights and fog cells still work
    // The mask alone is loaded into pool 1, Direct3D's managed pool, whose textures can be locked;
    // ReadMaskTexel and ComputeShadowMask depend on that. The former pool is put back once the
    // mask has been checked.
    const D3DPOOL pool = ZK.GetTextureMemoryPool();
    ZK.SetTextureMemoryPool(D3DPOOL(1));
    ZK.Settings.MipLevels = 0;
    Release(m_pLayerMask);
    m_pLayerMask = ZK.LoadTexture("LayerMask.dds", 0);
    D3DSURFACE_DESC desc{};
    if (m_pLayerMask &&
        (!m_pLayerMask->D3DTexture || FAILED(m_pLayerMask->D3DTexture->GetLevelDesc(0, &desc)) ||
         desc.Format != LayerMaskFormat)) {
        ZK.FatalError(Platform::Utf8ToCp1251(
                          "Формат текстуры слоев для террейна не соответствует A8R8G8B8 !!!")
                          .c_str(),
                      "Error");
        // Its texels are read as 32-bit values later on: another format would
        // be read past its end.
        Release(m_pLayerMask);
    }
    ZK.SetTextureMemoryPool(pool);

    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media\\ShaderFX"));
    ZK.Settings.MipLevels = -1;
    ZK.SetTextureFormat(0);
    // The material and the effect are made once and kept, so a second call only binds the current
    // mask and layers to them again.
    if (!m_pMaterial)
        m_pMaterial =
            static_cast<Zelkor::ZKMaterial*>(ZK.CreateResource("terrainFXmat", ResourceMaterial));
    if (!m_pEffect)
        m_pEffect = ZK.LoadMaterialEffect("Terrain.fx", 1);
    GetEffectHandles();
    if (!m_pMaterial)
        return;
    m_pMaterial->SetEffect(m_pEffect);
    std::snprintf(m_pMaterial->EffectName, sizeof m_pMaterial->EffectName, "%s", "Terrain.fx");
    m_pMaterial->NumStages = 3;
    // Stage 0 holds the mask; layer i has its diffuse texture at 2i + 1 and its normal map at 2i +
    // 2, so layer 2 uses stages 5 and 6. SetLayerDiffuse and SetLayerNormalMap use the same
    // numbering and must change along with it.
    m_pMaterial->SetTexture(0, m_pLayerMask);
    for (int i = 0; i < int(m_Layers.size()); ++i) {
        m_pMaterial->SetTexture(2 * i + 1, m_Layers[std::size_t(i)].pDiffuse);
        m_pMaterial->SetTexture(2 * i + 2, m_Layers[std::size_t(i)].pNormal);
    }
    m_pMaterial->SetRenderMethod(8);
    m_pMaterial->SetTwoSided(0);
    m_pTerrain->SetMaterial(0, m_pMaterial);
}

// D3DX returns a null handle for a name the effect lacks. RenderDeferred tests the handles it
// needs and steps aside when one is null, so an effect without the deferred techniques still draws
// the usual way.
void BLTerrain::GetEffectHandles() {
    ID3DXEffect* effect = m_pEffect ? m_pEffect->D3DEffect : nullptr;
    if (!effect)
        return;
    m_hTechniqueNormal = effect->GetTechniqueByName("RenderNormal");
    m_hTechniqueReflection = effect->GetTechniqueByName("RenderReflection");
    m_hTechniqueRefraction = effect->GetTechniqueByName("RenderRefraction");
    m_hTechniqueGroundCoords = effect->GetTechniqueByName("RenderGroundCoords");
    m_hTechniqueDeferred = effect->GetTechniqueByName("RenderDeferred");
    m_hGroundCoords = effect->GetParameterByName(nullptr, "g_texGroundCoords");
    m_hGroundTag = effect->GetParameterByName(nullptr, "g_fGroundTag");
    m_hTerrainSize = effect->GetParameterByName(nullptr, "g_fTerrainSize");
    m_hSpecularPow = effect->GetParameterByName(nullptr, "g_fSpecularPow");
    m_hUVWrap = effect->GetParameterByName(nullptr, "g_vUVWrap");
    m_hUVWrapNorm = effect->GetParameterByName(nullptr, "g_vUVWrapNorm");
}

TXMLNode* BLTerrain::Save(TXMLNode* parent) {
    // A scene that had no terrain stays without one.
    if (!parent || !m_bLoaded || !m_pTerrain)
        return nullptr;
    TXMLNode* node = parent->AddChild("Terrain");
    node->AddChildInt("WorldScale", m_pTerrain->WorldScale);
    node->AddChildInt("HeightScale", int(m_pTerrain->HeightScale));
    // The editor sets it and the level loader builds the lookup from it.
    node->AddChildFloat("SpecularPower", m_fSpecularPower);
    if (!m_StaticDecals.empty()) {
        TXMLNode* decals = node->AddChild("Decals");
        for (BLStaticTerrainDecal* decal : m_StaticDecals)
            decal->Save(decals);
    }
    if (!m_Layers.empty()) {
        TXMLNode* layers = node->AddChild("TexLayers");
        // Each layer gets a "Layer" child, even one without textures, because Load tells the
        // layers apart only by their order.
        for (const BLTerrainLayer& layer : m_Layers) {
            TXMLNode* child = layers->AddChild("Layer");
            child->AddChildVector4("UVWrap", layer.vUVWrap.x, layer.vUVWrap.y, layer.vUVWrap.z,
                                   layer.vUVWrap.w);
            if (layer.pDiffuse)
                child->AddChildAttribute("Diffuse", "File", layer.pDiffuse->Name);
            if (layer.pNormal)
                child->AddChildAttribute("Normal", "File", layer.pNormal->Name);
            if (layer.iDustParticleSystem != -1 && g_pBLParticleSystemManager)
                child->AddChildAttribute(
                    "DustParticleSystem", "File",
                    g_pBLParticleSystemManager->GetDescriptorName(layer.iDustParticleSystem));
        }
    }
    // The level's choice is kept even where its cube map could not be made.
    if (!m_strEnvironmentMapFile.empty())
        node->AddChildAttribute("EnviromentMap", "File", m_strEnvironmentMapFile);
    return node;
}

// The file names are appended directly, so the folder must end with a separator. They are the
// names that CreateEngineTerrain and CreateMaterial read back from the level folder.
void BLTerrain::SaveLevelFiles(const std::string& folder) {
    if (!m_bLoaded || !m_pTerrain)
        return;
    if (m_pLayerMask && m_pLayerMask->D3DTexture)
        D3DXSaveTextureToFileA((folder + "LayerMask.dds").c_str(), D3DXIFF_DDS,
                               m_pLayerMask->D3DTexture, nullptr);
    if (m_pTerrain->IsLoaded())
        m_pTerrain->SaveHeightmap((folder + "height.tga").c_str());
}

// Three sources are asked in turn and the first to answer wins: the ground polygons, the height
// plane, then the heightmap. A polygon therefore overrides the ground even where it lies lower,
// and of overlapping polygons the earlier in the list counts. A coordinate that is not finite
// gives 0.
float BLTerrain::GetHeight(float x, float z) {
    if (!std::isfinite(x) || !std::isfinite(z))
        return 0.0f;
    // The bounding box is compared first, so the edge test runs only for polygons near the point.
    for (const BLGroundPolygon& polygon : m_GroundPolygons)
        if (polygon.fMinX <= x && x <= polygon.fMaxX && polygon.fMinZ <= z && z <= polygon.fMaxZ &&
            IsPointInQuadXZ(polygon.vCorners, x, z))
            return polygon.fHeight;
    float height = 0.0f;
    if (m_pHeightPlane && HeightPlaneHit(x, z, &height))
        return height;
    return m_pTerrain ? m_pTerrain->GetHeight(x, z) : 0.0f;
}

// Called only with m_pHeightPlane set; GetHeight tests it. The height is written only when the
// result is true.
bool BLTerrain::HeightPlaneHit(float x, float z, float* height) {
    auto* model = dynamic_cast<Zelkor::ZKObjectX*>(m_pHeightPlane->m_pModel);
    auto* frame = model ? model->GetFrame(0) : nullptr;
    ID3DXMesh* mesh =
        frame && frame->pMeshContainer ? frame->pMeshContainer->MeshData.pMesh : nullptr;
    if (!mesh)
        return false;
    const float top = m_fHighestPoint + 1000.0f;
    // Straight down from above everything, through each placed plane in turn.
    for (BLEntity* instance : m_pHeightPlane->m_Entities) {
        Zelkor::ZKRenderElement* element = instance ? instance->m_pEntity : nullptr;
        if (!element)
            continue;
        // The ray is brought into the model's space with the inverse of WorldMatrix, so a moved
        // element must have its matrix rebuilt first or the hit would be found at its old place.
        if (element->Flags & Zelkor::ZK_ELEMENT_DIRTY)
            element->Transform();
        D3DXMATRIX inverse;
        // D3DXMatrixInverse returns null for a matrix without an inverse, such as one with a zero
        // scale; that instance is passed over.
        if (!D3DXMatrixInverse(&inverse, nullptr, &element->WorldMatrix))
            continue;
        D3DXVECTOR3 origin(x, top, z), down(0.0f, -1.0f, 0.0f);
        D3DXVec3TransformCoord(&origin, &origin, &inverse);
        D3DXVec3TransformNormal(&down, &down, &inverse);
        BOOL hit = FALSE;
        DWORD face = 0;
        float u = 0.0f, v = 0.0f, distance = 0.0f;
        // The distance is the ray's parameter: the same in world units, as the
        // direction was brought over unnormalised.
        if (SUCCEEDED(D3DXIntersect(mesh, &origin, &down, &hit, &face, &u, &v, &distance, nullptr,
                                    nullptr)) &&
            hit) {
            *height = top - distance;
            return true;
        }
    }
    return false;
}

// Gives the level something floating or drawn on top would rest on: the water's surface where it
// is above the ground, else the ground. With ground at 40 and water at 55 the result is 55; with
// ground at 70 it is 70.
float BLTerrain::GetSurfaceHeight(float x, float z) {
    const float ground = GetHeight(x, z);
    float water = 0.0f;
    BLWater* waterObject = g_pWorldScene ? g_pWorldScene->Water() : nullptr;
    if (waterObject && waterObject->GetWaterHeight(D3DXVECTOR3(x, 0.0f, z), &water))
        return std::max(ground, water);
    return ground;
}

// Returns false, leaving the texel untouched, when there is no mask, no grid, a point outside the
// terrain or a failed lock. Each call locks and unlocks the mask, so it is costly for many points
// in one go.
bool BLTerrain::ReadMaskTexel(const D3DXVECTOR3& point, std::uint32_t* texel) {
    if (!m_pLayerMask || GridWidth() <= 0 || WorldScale() <= 0)
        return false;
    // Scales world units to the share of the terrain's side. A grid of 256 cells at scale 128 is
    // 32768 units wide, so on a mask of 1024 texels x = 16384 falls on row 512.
    const float s = 1.0f / float(WorldScale() * GridWidth());
    const int width = m_pLayerMask->Width, height = m_pLayerMask->Height;
    const float fx = point.x * s * float(width), fz = point.z * s * float(height);
    // Outside the terrain there is no texel to read.
    if (!(fx >= 0.0f) || !(fz >= 0.0f) || fx >= float(width) || fz >= float(height))
        return false;
    // World x selects the row and world z the column. ComputeShadowMask addresses the mask in the
    // same way, and both must agree or shadows and layers would be mirrored across the diagonal.
    const int row = int(fx), column = int(fz);
    long pitch = 0;
    auto* bits = static_cast<unsigned char*>(m_pLayerMask->Lock(&pitch));
    if (!bits)
        return false;
    // Rows are stepped by the pitch the lock returned, as a row may take more memory than its
    // texels need.
    std::memcpy(texel, bits + std::size_t(row) * std::size_t(pitch) + std::size_t(column) * 4, 4);
    m_pLayerMask->Unlock();
    return true;
}

// The layers are asked from the highest down, and the first above half strength wins: red 200 with
// green 150 gives 2, not 1. The base layer, 0, is the answer when none exceeds 128 and also when
// no texel can be read.
int BLTerrain::GetSurfaceTypeAt(const D3DXVECTOR3& point) {
    std::uint32_t texel = 0;
    if (!ReadMaskTexel(point, &texel))
        return 0;
    const unsigned blue = texel & 0xFF, green = (texel >> 8) & 0xFF, red = (texel >> 16) & 0xFF;
    if (blue > 128)
        return 3;
    if (green > 128)
        return 2;
    if (red > 128)
        return 1;
    return 0;
}

float BLTerrain::GetMaskValueAt(const D3DXVECTOR3& point, int channel) {
    std::uint32_t texel = 0;
    if (channel < 0 || channel > 4 || !ReadMaskTexel(point, &texel))
        return 0.0f;
    // Channel 0 is the base layer, which covers everything at 255; 1 to 3 are red, green and blue.
    // Channel 4 is the alpha turned round, so the full shadow that ComputeShadowMask stores as 0
    // reads as 1.0.
    const int bytes[5] = {255, int((texel >> 16) & 0xFF), int((texel >> 8) & 0xFF),
                          int(texel & 0xFF), 255 - int(texel >> 24)};
    const int v = bytes[channel];
    if (v == 0)
        return 0.0f;
    // What shows of a layer is its own value less the strongest layer above it. With red 100,
    // green 40 and blue 0, channel 1 gives 60 / 255, about 0.24, and channel 0 gives 155 / 255,
    // about 0.61. For channel 4 the loop does not run, so nothing is taken off.
    int m = 0;
    for (int c = channel + 1; c <= 3; ++c)
        m = std::max(m, bytes[c]);
    // A higher layer that covers more leaves this one nothing here.
    if (v < m)
        return 0.0f;
    return float(v - m) / 255.0f;
}

void BLTerrain::Render(int pass, float frameTime, int update) {
    if (!m_pTerrain)
        return;
    // The engine terrain is updated only when the caller asks for it, so a further pass can draw
    // with the state already there.
    if (update == 1)
        m_pTerrain->Update();
    ZK.SetTechniqueOverride(1);
    ID3DXEffect* effect = m_pEffect ? m_pEffect->D3DEffect : nullptr;
    // Two floats a layer are packed side by side, the diffuse wrap from x and y and the normal
    // map's from z and w, so layer 2 fills entries 4 and 5. Four layers fill eight entries and the
    // last two stay zero.
    float wraps[10] = {}, normals[10] = {};
    for (std::size_t i = 0; i < m_Layers.size() && i < 4; ++i) {
        wraps[2 * i] = m_Layers[i].vUVWrap.x;
        wraps[2 * i + 1] = m_Layers[i].vUVWrap.y;
        normals[2 * i] = m_Layers[i].vUVWrap.z;
        normals[2 * i + 1] = m_Layers[i].vUVWrap.w;
    }
    const float size = float(WorldScale() * GridWidth());
    if (effect && pass != 2) {
        effect->SetTechnique(pass == 0 ? m_hTechniqueNormal : m_hTechniqueReflection);
        effect->SetValue(m_hTerrainSize, &size, sizeof size);
        effect->SetValue(m_hUVWrap, wraps, sizeof wraps);
        if (pass == 0) {
            effect->SetValue(m_hSpecularPow, &m_fSpecularPower, sizeof m_fSpecularPower);
            effect->SetValue(m_hUVWrapNorm, normals, sizeof normals);
        }
    }
    // The main pass tries the deferred way first. When that returns false it has drawn nothing and
    // left the technique chosen above in place, so the patches are drawn directly with it.
    if (pass != 0 || !RenderDeferred())
        m_pTerrain->Transform(0);
    ZK.SetTechniqueOverride(0);
    if (pass == 0)
        RenderDecals(frameTime, true, false, false);
}

// Draws the ground in two steps: the patches write their coordinates into a picture, then one
// full-screen quad shades the pixels that hold ground. Each reason to return false is met before
// the render target or the technique is changed, which lets Render fall back to plain drawing.
bool BLTerrain::RenderDeferred() {
    const BLGameSettings& settings = g_GameSettings;
    ID3DXEffect* effect = m_pEffect ? m_pEffect->D3DEffect : nullptr;
    IDirect3DDevice9* device = ZK.Device;
    IDirect3DVertexBuffer9* quad = s_pScreenQuad;
    IDirect3DVertexDeclaration9* declaration = s_pScreenQuadDecl;
    if (settings.r_DeferredShading != 1 || settings.r_ShadersQuality != 0 || !effect || !device ||
        !m_hTechniqueGroundCoords || !m_hTechniqueDeferred || !m_hGroundCoords || !m_hGroundTag ||
        !quad || !declaration)
        return false;
    // GetRenderTarget and GetSurfaceLevel each add a reference, so both surfaces are released on
    // the way out, and the frame's also when the picture cannot be had.
    IDirect3DSurface9* frame = nullptr;
    if (FAILED(device->GetRenderTarget(0, &frame)) || !frame)
        return false;
    D3DSURFACE_DESC desc{};
    frame->GetDesc(&desc);
    // The picture has the frame's size (the depth buffer's), made anew when
    // that changes.
    if (m_pGroundCoords &&
        (m_pGroundCoords->Width != int(desc.Width) || m_pGroundCoords->Height != int(desc.Height)))
        Release(m_pGroundCoords);
    if (!m_pGroundCoords)
        m_pGroundCoords = ZK.CreateRenderTextureFormat(int(desc.Width), int(desc.Height),
                                                       "GroundCoords", D3DFMT_A16B16G16R16);
    IDirect3DSurface9* coords = nullptr;
    if (!m_pGroundCoords || !m_pGroundCoords->D3DTexture ||
        FAILED(m_pGroundCoords->D3DTexture->GetSurfaceLevel(0, &coords)) || !coords) {
        frame->Release();
        return false;
    }
    // A picture made anew (or again after the device was lost) holds nothing
    // of the tags yet.
    if (m_pGroundCoords->D3DTexture != m_pGroundTagged)
        m_iGroundTag = 0;
    m_pGroundTagged = m_pGroundCoords->D3DTexture;
    D3DVIEWPORT9 viewport{};
    // Setting a render target resets the viewport to the whole surface, so the caller's is saved
    // here and set again after each of the two switches.
    device->GetViewport(&viewport);
    // First step: the patches against the frame's depth, into the picture.
    device->SetRenderTarget(0, coords);
    device->SetViewport(&viewport);
    // What an earlier frame left carries its own tag; cleared (to no ground)
    // when the tags start again. A clear of the whole picture costs a
    // software renderer a pass over eight bytes a pixel.
    if (m_iGroundTag <= 0 || m_iGroundTag >= 255) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        m_iGroundTag = 0;
    }
    // Tags run from 1 to 255. At 255 the next call clears the picture, sets the tag to 0 and draws
    // with 1, so a tag from an earlier round cannot pass for a current one.
    ++m_iGroundTag;
    const float tag = float(m_iGroundTag);
    effect->SetValue(m_hGroundTag, &tag, sizeof tag);
    effect->SetTechnique(m_hTechniqueGroundCoords);
    m_pTerrain->Transform(0);
    device->SetRenderTarget(0, frame);
    device->SetViewport(&viewport);
    coords->Release();
    frame->Release();
    // Second step: the screen shaded once where the picture holds ground.
    if (m_pTerrain->PatchesDrawn > 0) {
        effect->SetTechnique(m_hTechniqueDeferred);
        effect->SetTexture(m_hGroundCoords, m_pGroundCoords->D3DTexture);
        // The quad's two triangles go through the terrain's material, so the deferred technique
        // runs with the same layer textures. With no patch drawn this step is skipped, yet the
        // result is true, as there is nothing for Render to draw again.
        m_pTerrain->RenderWithMaterial([device, quad, declaration] {
            device->SetStreamSource(0, quad, 0, 20);
            device->SetVertexDeclaration(declaration);
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        });
    }
    return true;
}

// Serves as the engine's height callback, which carries no object, hence the global pointer. It
// asks GetHeight and not the heightmap alone, so decals also lie on ground polygons and the height
// plane.
float BLTerrain::GetDecalHeight(float x, float z) {
    return g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f;
}

// On true the decal joins m_DynamicDecals, and the terrain deletes it if it is still listed when
// the terrain goes. On false nothing was kept and the decal remains the caller's.
bool BLTerrain::AddDynamicDecal(BLStaticTerrainDecal* decal) {
    if (!decal || !decal->m_pDecal)
        return false;
    decal->m_pDecal->SetGetHeightCallBack(&BLTerrain::GetDecalHeight);
    m_DynamicDecals.push_back(decal);
    ++m_iDynamicDecalCount;
    return true;
}

void BLTerrain::RenderDecals(float dt, bool staticDecals, bool dynamicDecals, bool unfoggedDecals) {
    if (staticDecals)
        for (BLStaticTerrainDecal* decal : m_StaticDecals)
            if (decal->m_pMaterial && decal->m_pMaterial->Effect &&
                decal->m_pMaterial->Effect == BLStaticTerrainDecal::s_pDecalEffect) {
                // The static pointer tells which decal is being drawn, so it is set before each
                // draw and cleared once the static and dynamic ones are done.
                BLStaticTerrainDecal::s_pCurrentDecal = decal;
                decal->Render(dt);
            }
    if (dynamicDecals) {
        // A battle leaves a stain a hit, hundreds of them: the plain ones of
        // one picture go in one draw each (in their list order among
        // themselves), after the others, each of which draws alone.
        m_iDecalBatchesUsed = 0;
        for (auto it = m_DynamicDecals.begin(); it != m_DynamicDecals.end();) {
            BLStaticTerrainDecal* decal = *it;
            BLStaticTerrainDecal::s_pCurrentDecal = decal;
            if (decal->Advance(dt)) {
                if (decal->Batchable())
                    AddToDecalBatch(decal);
                else
                    decal->Draw();
            }
            if (decal->m_bAlive) {
                ++it;
                continue;
            }
            it = m_DynamicDecals.erase(it);
            --m_iDynamicDecalCount;
            if (decal->m_bAnimAutoKill)
                delete decal;
        }
        DrawDecalBatches();
    }
    BLStaticTerrainDecal::s_pCurrentDecal = nullptr;
    if (unfoggedDecals && !m_UnfoggedDecals.empty()) {
        // Fog is switched off for these decals only. The state put back is the level fog's own
        // where there is one, else what the engine had before. The list serves one drawing and is
        // emptied afterwards without deleting anything.
        BLFog* fog = g_pWorldScene ? g_pWorldScene->Fog() : nullptr;
        const int state = fog ? fog->m_iState : ZK.Fog.State;
        ZK.Fog.SetState(0);
        for (BLStaticTerrainDecal* decal : m_UnfoggedDecals)
            decal->Render(dt);
        m_UnfoggedDecals.clear();
        ZK.Fog.SetState(state);
    }
}

// Decals are grouped by key in order of first appearance: keys A, B, A give the lists A A and B.
// Only the first m_iDecalBatchesUsed lists count; those beyond may still hold pointers from an
// earlier frame, until assign overwrites them.
void BLTerrain::AddToDecalBatch(BLStaticTerrainDecal* decal) {
    const BLStaticTerrainDecal::BatchKey key = decal->GetBatchKey();
    for (std::size_t i = 0; i < m_iDecalBatchesUsed; ++i)
        if (m_DecalBatches[i].front()->GetBatchKey() == key) {
            m_DecalBatches[i].push_back(decal);
            return;
        }
    // The lists are kept, emptied, from frame to frame.
    if (m_iDecalBatchesUsed == m_DecalBatches.size())
        m_DecalBatches.emplace_back();
    m_DecalBatches[m_iDecalBatchesUsed++].assign(1, decal);
}

void BLTerrain::DrawDecalBatches() {
    std::vector<Zelkor::ZKTerrainDecal*> engineDecals;
    for (std::size_t i = 0; i < m_iDecalBatchesUsed; ++i) {
        const std::vector<BLStaticTerrainDecal*>& batch = m_DecalBatches[i];
        BLStaticTerrainDecal* first = batch.front();
        if (batch.size() == 1) {
            BLStaticTerrainDecal::s_pCurrentDecal = first;
            first->Draw();
            continue;
        }
        // The first one's set-up serves them all (their parameters are the
        // key's); the renderer takes its box.
        BLStaticTerrainDecal::s_pCurrentDecal = first;
        if (ZK.Device) {
            ZK.Device->SetPixelShader(nullptr);
            ZK.Device->SetVertexShader(nullptr);
        }
        // One vector serves all batches, so it must be emptied first or the previous batch would
        // be drawn again.
        engineDecals.clear();
        for (BLStaticTerrainDecal* decal : batch)
            engineDecals.push_back(decal->m_pDecal);
        Zelkor::ZKTerrainDecal::RenderBatch(engineDecals.data(), engineDecals.size());
    }
    m_iDecalBatchesUsed = 0;
}

// With force the engine decals are marked and rebuilt at once; without it only their screen
// rectangles are refreshed, and only in editor mode 2. The timers below run on every call,
// whichever applies.
void BLTerrain::UpdateDecals(int force) {
    if (force || (g_pGameState && g_pGameState->EditorMode() == 2)) {
        for (BLStaticTerrainDecal* decal : m_StaticDecals) {
            if (!force) {
                decal->UpdateScreenRect();
            } else if (decal->m_pDecal) {
                decal->m_pDecal->SetRequiresUpdate(1);
                decal->m_pDecal->Update(0);
            }
        }
    }
    const float frame = g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
    for (auto it = m_RevealedAreas.begin(); it != m_RevealedAreas.end();) {
        // An area with a negative time at the start is never counted down and stays. Others lose
        // the frame's seconds and go when they fall below zero: 0.05 left and a frame of 0.1
        // removes the area.
        if (it->fTime >= 0.0f) {
            it->fTime -= frame;
            if (it->fTime < 0.0f) {
                it = m_RevealedAreas.erase(it);
                continue;
            }
        }
        ++it;
    }
    m_fFogTimer -= frame;
}

void BLTerrain::SetLayerDiffuse(ZKTexture* texture, int layer) {
    if (layer < 0 || layer >= int(m_Layers.size()))
        return;
    ZKTexture*& slot = m_Layers[std::size_t(layer)].pDiffuse;
    // Setting the texture already there must do nothing: releasing the slot first would drop the
    // reference the layer still needs.
    if (slot == texture)
        return;
    Release(slot); // the layer held a reference of its own
    // No reference is added here, yet ReleaseLayers will release the texture, so the layer takes
    // over the one the caller held.
    slot = texture;
    if (m_pMaterial)
        m_pMaterial->SetTexture(2 * layer + 1, texture);
}

void BLTerrain::SetLayerNormalMap(ZKTexture* texture, int layer) {
    if (layer < 0 || layer >= int(m_Layers.size()))
        return;
    ZKTexture*& slot = m_Layers[std::size_t(layer)].pNormal;
    if (slot == texture)
        return;
    Release(slot);
    slot = texture;
    if (m_pMaterial)
        m_pMaterial->SetTexture(2 * layer + 2, texture);
}

ZKTexture* BLTerrain::GetLayerNormalMap(int layer) const {
    if (layer < 0 || layer >= int(m_Layers.size()))
        return nullptr;
    return m_Layers[std::size_t(layer)].pNormal;
}

// Bakes the sun's shadows into the mask's alpha, 0 for shadow and 255 for light, then softens
// them. The mask stays locked throughout. The result lives only in the texture until
// SaveLevelFiles writes it.
void BLTerrain::ComputeShadowMask(HWND__* progress) {
    auto* sun = g_pWorldScene ? g_pWorldScene->SunLight() : nullptr;
    if (!m_pLayerMask || !m_pTerrain || !sun || !sun->m_pLight)
        return;
    // The light's direction turned round points from the ground towards the sun, the way the
    // samples below are taken.
    D3DXVECTOR3 d = -sun->m_pLight->Direction;
    D3DXVec3Normalize(&d, &d);
    const float size = float(WorldScale() * GridWidth());
    if (progress)
        SendMessageA(progress, ProgressSetPosition, 0, 0);
    long pitch = 0;
    auto* bits = static_cast<unsigned char*>(m_pLayerMask->Lock(&pitch));
    if (!bits)
        return;
    const int width = m_pLayerMask->Width, height = m_pLayerMask->Height;
    const long count = long(width) * height;
    auto alpha = [&](int i, int j) -> unsigned char& {
        return bits[std::size_t(i) * std::size_t(pitch) + std::size_t(j) * 4 + 3];
    };
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j) {
            const float x = float(i) / float(width) * size;
            const float z = float(j) / float(height) * size;
            // The engine's heightmap is asked directly, here and along the ray, so ground polygons
            // and the height plane cast no shadow.
            const float y = m_pTerrain->GetHeight(x, z);
            bool shadowed = false;
            // Up to 101 samples are taken 100 units apart, from 100 to 10100, stopping at the
            // first that lies below the ground. A ridge narrower than one step can fall between
            // two samples.
            for (float t = 100.0f; t <= 10100.0f && !shadowed; t += 100.0f) {
                const D3DXVECTOR3 sample = D3DXVECTOR3(x, y, z) + d * t;
                shadowed = m_pTerrain->GetHeight(sample.x, sample.z) > sample.y;
            }
            alpha(i, j) = shadowed ? 0 : 255;
            if (progress)
                SendMessageA(progress, ProgressSetPosition,
                             WPARAM(double(long(i) * height + j) / double(count) * 100.0), 0);
        }
    // Blur: each inner texel takes the mean of its eight neighbours.
    std::vector<unsigned char> blurred(std::size_t(width) * std::size_t(height));
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j)
            blurred[std::size_t(i) * std::size_t(height) + std::size_t(j)] = alpha(i, j);
    for (int i = 1; i < width - 1; ++i)
        for (int j = 1; j < height - 1; ++j) {
            int sum = 0;
            for (int di = -1; di <= 1; ++di)
                for (int dj = -1; dj <= 1; ++dj)
                    if (di || dj)
                        sum += alpha(i + di, j + dj);
            // The texel's own value is left out, so a lone shadowed texel among lit ones becomes
            // 255 again, while each of its inner neighbours gets 7 * 255 / 8 = 223.
            blurred[std::size_t(i) * std::size_t(height) + std::size_t(j)] =
                static_cast<unsigned char>(sum / 8);
        }
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j)
            alpha(i, j) = blurred[std::size_t(i) * std::size_t(height) + std::size_t(j)];
    m_pLayerMask->Unlock();
    if (progress)
        SendMessageA(progress, ProgressSetPosition, 0, 0);
}

void BLTerrain::DrawSelectedDecalBounds() {
    ZK.Graphics.SetColor(0xF9FC00FFu);
    for (BLStaticTerrainDecal* decal : m_SelectedDecals)
        if (decal->m_pDecal)
            decal->m_pDecal->GetBoundingBox()->RenderTransformed();
}

// The flag on a decal and its place in m_SelectedDecals must change together: DeselectDecal trusts
// the flag alone and would not look in the list if it were already false.
void BLTerrain::DeselectAllDecals() {
    for (BLStaticTerrainDecal* decal : m_SelectedDecals)
        decal->m_bSelected = false;
    m_SelectedDecals.clear();
}

void BLTerrain::DeselectDecal(BLStaticTerrainDecal* decal) {
    if (!decal || !decal->m_bSelected)
        return;
    decal->m_bSelected = false;
    m_SelectedDecals.erase(std::remove(m_SelectedDecals.begin(), m_SelectedDecals.end(), decal),
                           m_SelectedDecals.end());
}

// The offset is added to each decal's own position, so the selected group keeps its arrangement.
void BLTerrain::OffsetSelectedDecals(const D3DXVECTOR3& offset) {
    for (BLStaticTerrainDecal* decal : m_SelectedDecals)
        decal->SetPosition(decal->m_vPosition + offset);
}

void BLTerrain::ScaleSelectedDecals(const D3DXVECTOR3& scale) {
    for (BLStaticTerrainDecal* decal : m_SelectedDecals)
        decal->AddScale(scale);
}

void BLTerrain::RotateSelectedDecals(float degrees) {
    for (BLStaticTerrainDecal* decal : m_SelectedDecals)
        decal->Rotate(degrees);
}

// The amount is a change added to each decal's present value, so decals with different depths stay
// different.
void BLTerrain::ChangeSelectedDecalsParallax(float amount) {
    for (BLStaticTerrainDecal* decal : m_SelectedDecals)
        decal->SetParallaxHeightScale(decal->m_fParallaxHeightScale + amount);
}

void BLTerrain::DeleteSelectedDecals() {
    for (BLStaticTerrainDecal* decal : m_SelectedDecals) {
        // The decal leaves the static and unfogged lists before it is deleted; otherwise
        // RenderDecals would draw freed memory and the destructor would delete it a second time.
        m_StaticDecals.erase(std::remove(m_StaticDecals.begin(), m_StaticDecals.end(), decal),
                             m_StaticDecals.end());
        m_UnfoggedDecals.erase(std::remove(m_UnfoggedDecals.begin(), m_UnfoggedDecals.end(), decal),
                               m_UnfoggedDecals.end());
        delete decal;
    }
    m_SelectedDecals.clear();
}
