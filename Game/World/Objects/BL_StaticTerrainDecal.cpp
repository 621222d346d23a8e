// Ground decals: their pool, resources and engine decal, the per-tick fade,
// growth, spin and animation of a draw, and the "StaticDecal" element.
#include "World/Objects/BL_StaticTerrainDecal.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <new>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_EnvironmentResource.h"
#include "World/Environment/BL_Terrain.h"

using Zelkor::ZK;

namespace {

// The list is built at the first call, so a decal made by another static's constructor finds it
// ready whatever order the statics are set up in.
std::vector<void*>& Pool() {
    // Never destroyed: decals held by other statics are freed at the
    // program's exit, possibly after this list's own destructor would run.
    static auto* pool = new std::vector<void*>;
    return *pool;
}

constexpr std::uint32_t EffectParamType = 2;

} // namespace

// Hands out the block that has waited longest in the pool and falls back to the heap when the pool
// is empty. A request of another size, as from a larger derived class, goes straight to the heap,
// because the pool's blocks are taken to be exactly one decal long.
void* BLStaticTerrainDecal::operator new(std::size_t size) {
    std::vector<void*>& pool = Pool();
    if (size == sizeof(BLStaticTerrainDecal) && !pool.empty()) {
        void* block = pool.front();
        pool.erase(pool.begin());
        return block;
    }
    // True at the first allocation, so operator delete can then store up to 2048 blocks before the
    // list has to grow.
    if (pool.capacity() == 0)
        pool.reserve(PoolReserve);
    return ::operator new(size);
}

// The destructor has already run here; the raw block is kept for the next operator new and goes
// back to the heap through DeleteAll.
void BLStaticTerrainDecal::operator delete(void* block) {
    if (block)
        Pool().push_back(block);
}

// Frees the blocks waiting in the pool. Living decals are not in the list and are untouched; their
// blocks join the emptied pool when they are deleted later.
void BLStaticTerrainDecal::DeleteAll() {
    for (void* block : Pool())
        ::operator delete(block);
    Pool().clear();
}

std::size_t BLStaticTerrainDecal::PooledBlocks() {
    return Pool().size();
}

// Clears s_pCurrentDecal first if it points here, so that the renderer does not read the bounding
// box of a deleted decal.
BLStaticTerrainDecal::~BLStaticTerrainDecal() {
    if (s_pCurrentDecal == this)
        s_pCurrentDecal = nullptr;
    ReleaseResources();
}

// Frame 0 of the animation is m_pTexture itself, so the loop starts at 1 and the last line
// releases the shared one. With frames A, B and C, the loop gives back B and C, and A goes once as
// m_pTexture.
void BLStaticTerrainDecal::ReleaseResources() {
    BLReleaseEngineResource(m_pDecal);
    BLReleaseEngineResource(m_pMaterial);
    for (std::size_t i = 1; i < m_AnimationFrames.size(); ++i)
        BLReleaseEngineResource(m_AnimationFrames[i]);
    m_AnimationFrames.clear();
    BLReleaseEngineResource(m_pTexture);
}

// Without a material nothing is sent and nothing is remembered, so a setting made before
// CreateDecal is lost. The lighting and blend values are also copied into members, from which
// GetBatchKey reads them.
void BLStaticTerrainDecal::SetParam(const char* name, std::int32_t value) {
    if (!m_pMaterial)
        return;
    m_pMaterial->AddCustomEffectParam(name, 4, &value, EffectParamType);
    if (std::strcmp(name, "g_bLighting") == 0)
        m_iLighting = value;
    else if (std::strcmp(name, "g_iDestBlend") == 0)
        m_iDestBlend = value;
}

// The effect receives the four raw bytes, so the choice of overload matters: an integer 1 arrives
// as 0x00000001, a float 1 as 0x3F800000. That is why the callers cast their flags to
// std::int32_t.
void BLStaticTerrainDecal::SetParam(const char* name, float value) {
    if (m_pMaterial)
        m_pMaterial->AddCustomEffectParam(name, 4, &value, EffectParamType);
}

// Stores the description and builds the decal at once. CreateDecal's result is not passed on, so a
// caller that needs it has to look at m_pDecal. A width or height of 0 takes the texture's own
// size.
void BLStaticTerrainDecal::Setup(const std::string& texture, const std::string& normalMap,
                                 const std::string& parallaxMap, float width, float height,
                                 float parallaxScale) {
    m_strTextureFile = texture;
    m_strNormalMapFile = normalMap;
    m_strParallaxMapFile = parallaxMap;
    m_fWidth = width;
    m_fHeight = height;
    m_fParallaxHeightScale = parallaxScale;
    CreateDecal();
}

// The resources come first because a size of 0 is filled in from the loaded texture: width 0 and
// height 300 with a 256 by 128 texture give 256 by 300. The result becomes the base size, which
// SetScale multiplies.
bool BLStaticTerrainDecal::CreateDecal() {
    if (!LoadResources())
        return false;
    if (m_fWidth == 0.0f)
        m_fWidth = float(m_pTexture->Width);
    if (m_fHeight == 0.0f)
        m_fHeight = float(m_pTexture->Height);
    m_fBaseWidth = m_fWidth;
    m_fBaseHeight = m_fHeight;
    return CreateEngineDecal();
}

// Fails without a device, picture or material. The normal and parallax maps are not checked: their
// switches follow from whether a file name is set. It may be called again, as the earlier texture
// and material are released before they are replaced.
bool BLStaticTerrainDecal::LoadResources() {
    if (!ZK.Device)
        return false;
    ZK.Settings.MipLevels = -1;
    ZK.SetTextureFormat(16);
    // The texture names are relative to this folder, those of the normal and parallax maps further
    // down included.
    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media\\Textures\\Decals"));
    BLReleaseEngineResource(m_pTexture);
    m_pTexture = ZK.LoadTexture(m_strTextureFile.c_str(), 0);
    if (!m_pTexture)
        return false;
    BLReleaseEngineResource(m_pMaterial);
    m_pMaterial = static_cast<Zelkor::ZKMaterial*>(ZK.CreateResource("DecalMat", 0));
    if (!m_pMaterial)
        return false;
    // The default effect is taken from the shared preloaded one instead of being loaded again;
    // Batchable compares against that very pointer.
    Zelkor::ZKMaterialEffect* effect = m_strEffectFile.empty() || m_strEffectFile == "Decal.fx"
                                           ? s_pDecalEffect
                                           : ZK.LoadMaterialEffect(m_strEffectFile.c_str(), 1);
    // The colour is packed as AARRGGBB. 0x80FF4000 gives red 255, green 64 and blue 0 here, while
    // its alpha of 128 is applied to the engine decal in CreateEngineDecal.
    const auto color = std::uint32_t(m_iColor);
    m_pMaterial->SetEffect(effect);
    m_pMaterial->SetRenderMethod(135);
    m_pMaterial->SetColor(float((color >> 16) & 0xFF), float((color >> 8) & 0xFF),
                          float(color & 0xFF));
    m_pMaterial->SetAlpha(255.0f);
    m_pMaterial->SetEnvironmentMap(0);
    m_pMaterial->SetTexture(0, m_pTexture);
    if (g_pBLTerrain) {
        m_pMaterial->SetTexture(3, g_pBLTerrain->m_pLayerMask);
        m_pMaterial->Power = g_pBLTerrain->m_fSpecularPower;
    }
    const bool normal = !m_strNormalMapFile.empty();
    if (normal)
        m_pMaterial->SetTexture(1, ZK.LoadTexture(m_strNormalMapFile.c_str(), 0));
    SetParam("g_bNormalMapping", std::int32_t(normal ? 1 : 0));
    const bool parallax = !m_strParallaxMapFile.empty();
    if (parallax)
        m_pMaterial->SetTexture(2, ZK.LoadTexture(m_strParallaxMapFile.c_str(), 0));
    SetParam("g_bParallaxMapping", std::int32_t(parallax ? 1 : 0));
    SetParam("g_fParallaxHeightScale", m_fParallaxHeightScale);
    // Blend and lighting return to their defaults with each new material, so DisableLighting and
    // SetAdditiveBlend have to be called after CreateDecal.
    SetParam("g_iDestBlend", std::int32_t(6));
    SetParam("g_bLighting", std::int32_t(1));
    return true;
}

// Needs the terrain, since the terrain makes the decal. Position and rotation set earlier were
// kept in members and are applied here. The alpha comes from the top byte of m_iColor: the default
// -1 gives 255, and a top byte of 0 leaves m_bAlive false until Advance sets it.
bool BLStaticTerrainDecal::CreateEngineDecal() {
    Zelkor::ZKTerrain* terrain = g_pBLTerrain ? g_pBLTerrain->m_pTerrain : nullptr;
    if (!terrain)
        return false;
    BLReleaseEngineResource(m_pDecal);
    m_pDecal = terrain->AddDecal("Decal", m_pMaterial, 2.0f);
    if (!m_pDecal)
        return false;
    m_pDecal->Initialize(m_fWidth, m_fHeight);
    m_pDecal->SetAlpha(float((std::uint32_t(m_iColor) >> 24) & 0xFF));
    m_pDecal->SetPosition(m_vPosition);
    m_pDecal->SetRotation(m_fRotation);
    m_pDecal->SetGroup(0);
    m_bAlive = m_pDecal->Alpha > 0.0f;
    return true;
}

void BLStaticTerrainDecal::SetPosition(const D3DXVECTOR3& position) {
    m_vPosition = position;
    if (m_pDecal)
        m_pDecal->SetPosition(position);
}

// Scales from the base size, not the current one, so repeated calls do not add up. The decal lies
// flat, so x scales the width and z the height, while y changes neither: base 400 by 200 with
// scale (1.5, 1, 0.5) gives 600 by 100. A size of zero or less is stored but not given to the
// engine decal.
void BLStaticTerrainDecal::SetScale(const D3DXVECTOR3& scale) {
    m_vScale = scale;
    m_fWidth = m_fBaseWidth * scale.x;
    m_fHeight = m_fBaseHeight * scale.z;
    if (m_pDecal && m_fWidth > 0.0f && m_fHeight > 0.0f) {
        m_pDecal->Initialize(m_fWidth, m_fHeight);
        m_pDecal->SetPosition(m_vPosition);
    }
}

// Adds to the factor instead of multiplying it: 1.0 plus 0.25 twice is 1.5, so a steady growth
// speed widens the decal by equal steps.
void BLStaticTerrainDecal::AddScale(const D3DXVECTOR3& scale) {
    SetScale(m_vScale + scale);
}

// Projects the four corners of the unrotated rectangle, all at the height of the decal's centre,
// and takes the box around them. Rotation and the slope of the ground are left out.
void BLStaticTerrainDecal::UpdateScreenRect() {
    // A corner behind the camera stands far to the upper left, so that the
    // rectangle of a decal the camera stands over reaches the screen's edge.
    constexpr float Behind = -3.4028235e38f;
    const float halfWidth = m_fWidth * 0.5f, halfHeight = m_fHeight * 0.5f;
    const D3DXVECTOR3 corners[4] = {
        {m_vPosition.x - halfWidth, m_vPosition.y, m_vPosition.z - halfHeight},
        {m_vPosition.x + halfWidth, m_vPosition.y, m_vPosition.z - halfHeight},
        {m_vPosition.x - halfWidth, m_vPosition.y, m_vPosition.z + halfHeight},
        {m_vPosition.x + halfWidth, m_vPosition.y, m_vPosition.z + halfHeight}};
    // The box starts inside out, and each corner widens it. With a viewport 1024 wide, corners at
    // x 100 and 300 give 100 to 300, while a decal wholly to the right, at 2000 to 2100, gives
    // 1023 to 2100.
    float minX = float(ZK.Viewport.Width) - 1.0f, minY = float(ZK.Viewport.Height) - 1.0f;
    float maxX = 1.0f, maxY = 1.0f;
    for (const D3DXVECTOR3& corner : corners) {
        D3DXVECTOR3 v;
        ZK.Math.Transform(v, corner, ZK.ViewProjectionMatrix);
        // Also at z = 0 exactly: the projection divides by it.
        const D3DXVECTOR2 screen = v.z > 0.0f ? ZK.Math.Project(v) : D3DXVECTOR2(Behind, Behind);
        minX = std::min(minX, screen.x), minY = std::min(minY, screen.y);
        maxX = std::max(maxX, screen.x), maxY = std::max(maxY, screen.y);
    }
    // Far corners saturate instead of overflowing the integers.
    auto whole = [](float value) {
        // 2147483520 is the largest float below 2^31. The integer maximum itself would round up to
        // 2^31 as a float, which no longer fits the integer.
        return std::int32_t(std::clamp(value, -2147483520.0f, 2147483520.0f));
    };
    m_ScreenRect[0] = whole(minX), m_ScreenRect[1] = whole(minY);
    m_ScreenRect[2] = whole(maxX), m_ScreenRect[3] = whole(maxY);
}

// fmod keeps the angle's sign and its size below 360, so a long spin does not lose precision: 350
// plus 20 becomes 10, and -10 minus 355 becomes -5.
void BLStaticTerrainDecal::Rotate(float degrees) {
    m_fRotation = std::fmod(m_fRotation + degrees, 360.0f);
    if (m_pDecal)
        m_pDecal->SetRotation(m_fRotation);
}

// The value is also kept in the member, so Save writes it and a later LoadResources applies it
// again.
void BLStaticTerrainDecal::SetParallaxHeightScale(float value) {
    m_fParallaxHeightScale = value;
    SetParam("g_fParallaxHeightScale", value);
}

// Goes through SetParam so that m_iLighting changes too; lit and unlit decals then have different
// batch keys.
void BLStaticTerrainDecal::DisableLighting() {
    SetParam("g_bLighting", std::int32_t(0));
}

void BLStaticTerrainDecal::EnableLighting() {
    SetParam("g_bLighting", std::int32_t(1));
}

// Changes the engine decal alone. m_iColor keeps its old alpha byte, which is what Save writes and
// what a new CreateDecal starts from.
void BLStaticTerrainDecal::SetAlpha(float alpha) {
    if (m_pDecal)
        m_pDecal->SetAlpha(alpha);
}

// Reaches the material and not m_iColor; GetBatchKey reads the colour back from the material.
void BLStaticTerrainDecal::SetColor(float r, float g, float b) {
    if (m_pMaterial)
        m_pMaterial->SetColor(r, g, b);
}

void BLStaticTerrainDecal::SetAdditiveBlend() {
    SetParam("g_iDestBlend", std::int32_t(2));
}

// Swaps in the terrain lighting effect, whose textures are the layer mask in slot 1 and the
// layers' normal maps from slot 2 on. The decal's own normal and parallax maps used slots 1 and 2,
// so both are switched off first. Call it after CreateDecal, which sets the ordinary effect. Draw
// passes the light's position only if m_bLightSource is set as well.
void BLStaticTerrainDecal::UseTerrainLighting() {
    if (!m_pMaterial)
        return;
    SetParam("g_bNormalMapping", std::int32_t(0));
    SetParam("g_bParallaxMapping", std::int32_t(0));
    m_pMaterial->SetEffect(s_pDecalLightingEffect);
    if (!g_pBLTerrain)
        return;
    m_pMaterial->SetTexture(1, g_pBLTerrain->m_pLayerMask);
    for (int i = 0; i < BLTerrain::LayerCount; ++i)
        m_pMaterial->SetTexture(2 + i, g_pBLTerrain->GetLayerNormalMap(i));
}

// The first call puts the decal's own picture in as frame 0, so the texture must be loaded before.
// A frame that fails to load is left out and the cycle is one shorter.
void BLStaticTerrainDecal::AddAnimationFrame(const std::string& name) {
    if (m_AnimationFrames.empty())
        m_AnimationFrames.push_back(m_pTexture);
    if (!ZK.Device)
        return;
    ZK.Settings.MipLevels = -1;
    ZK.SetTextureFormat(16);
    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media\\Textures\\Decals"));
    if (Zelkor::ZKTexture* frame = ZK.LoadTexture(name.c_str(), 0))
        m_AnimationFrames.push_back(frame);
}

// Draw uses m_pDecal without a test; Advance returning true guarantees that it is there.
void BLStaticTerrainDecal::Render(float dt) {
    if (Advance(dt))
        Draw();
}

// Also guarantees the material that GetBatchKey reads. The cases left out need something of their
// own at each draw, such as a swapped frame, a light position or the editor's refreshed specular
// power.
bool BLStaticTerrainDecal::Batchable() const {
    return m_pDecal && m_pMaterial && m_pTexture && s_pDecalEffect &&
           m_pMaterial->Effect == s_pDecalEffect && m_strNormalMapFile.empty() &&
           m_strParallaxMapFile.empty() && !m_bLightSource && m_AnimationFrames.empty() &&
           g_GameSettings.EditorKeysEnabled != 1;
}

// Call it only when Batchable is true, since the material is read without a test. The colours are
// compared as exact floats.
BLStaticTerrainDecal::BatchKey BLStaticTerrainDecal::GetBatchKey() const {
    const auto& colour = m_pMaterial->Color;
    return {m_pTexture, colour.r, colour.g, colour.b, m_iLighting, m_iDestBlend};
}

// Ages the decal in a fixed order: culling, fade, growth, spin, animation, then the engine update.
// A culled decal returns before the fade and so does not age while out of sight. False therefore
// does not mean finished; the owner reads that from m_bAlive.
bool BLStaticTerrainDecal::Advance(float dt) {
    if (!m_pDecal)
        return false;
    Zelkor::ZKTerrain* terrain = m_pDecal->Terrain;
    if (m_bPatchCulled && terrain) {
        // The covered patches are gathered once and kept until the flag is set again. SetPosition
        // and SetScale do not set it, so code that moves or resizes a patch-culled decal has to.
        if (m_bPatchListDirty) {
            m_CoveredPatches.clear();
            m_pDecal->Update(0);
            const Zelkor::ZKBoundingBox& box = *m_pDecal->GetBoundingBox();
            const float cx = (box.Min.x + box.Max.x) / 2, cz = (box.Min.z + box.Max.z) / 2;
            const float ex = box.Max.x - box.Min.x, ez = box.Max.z - box.Min.z;
            const int count = terrain->GetPatchWidth() * terrain->GetPatchWidth();
            Zelkor::ZK_TERRAIN_VBUFFER* patches = terrain->GetVBufferList();
            for (int i = 0; patches && i < count; ++i) {
                Zelkor::ZK_TERRAIN_VBUFFER& patch = patches[i];
                const float px = (patch.MinX + patch.MaxX) / 2, pz = (patch.MinZ + patch.MaxZ) / 2;
                // Two boxes overlap when their centres are no further apart than half their summed
                // sizes. A decal from 10 to 30 and a patch from 30 to 50 have centres 20 apart and
                // a limit of 20, so touching edges count.
                if (std::fabs(px - cx) <= (ex + patch.MaxX - patch.MinX) / 2 &&
                    std::fabs(pz - cz) <= (ez + patch.MaxZ - patch.MinZ) / 2)
                    m_CoveredPatches.push_back(&patch);
            }
            m_bPatchListDirty = false;
        }
        // An empty list does not cull, so a decal for which no patch was found is still drawn.
        if (!m_CoveredPatches.empty() &&
            std::none_of(m_CoveredPatches.begin(), m_CoveredPatches.end(),
                         [](const Zelkor::ZK_TERRAIN_VBUFFER* patch) { return patch->Visible; }))
            return false;
    }
    // A fade in stops itself once it passes 255, and a fade out ends the decal at 0. With alpha
    // 10, speed -4 and dt 1 the alpha goes 6, 2, -2, and the third call clears m_bAlive.
    if (m_fFadeSpeed != 0.0f) {
        m_pDecal->Alpha += m_fFadeSpeed * dt;
        if (m_pDecal->Alpha > 255.0f) {
            m_pDecal->Alpha = 255.0f;
            m_fFadeSpeed = 0.0f;
        } else if (m_pDecal->Alpha <= 0.0f) {
            m_bAlive = false;
            return false;
        }
    }
    if (m_fGrowthSpeed != 0.0f) {
        const float g = m_fGrowthSpeed * dt;
        AddScale(D3DXVECTOR3(g, g, g));
    }
    // A decal that starts at alpha 0 was created as not alive; once its fade has lifted the alpha,
    // this sets the flag. Negative growth ends the decal here when its scale reaches 0.
    m_bAlive = m_vScale.x > 0.0f && m_vScale.z > 0.0f;
    if (!m_bAlive)
        return false;
    if (m_fSpinSpeed != 0.0f)
        Rotate(m_fSpinSpeed * dt);
    // The frame time is in seconds, so the timer adds the timer's seconds and not dt. At most one
    // frame passes per call and the remainder is dropped: with 0.1 seconds a frame and calls 0.04
    // apart, the timer reads 0.04, 0.08, 0.12 and the third call steps on.
    if (!m_AnimationFrames.empty() && m_fFrameTime > 0.0f) {
        m_fFrameTimer += g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
        if (m_fFrameTime < m_fFrameTimer) {
            m_iFrameIndex = (m_iFrameIndex + 1) % int(m_AnimationFrames.size());
            m_fFrameTimer = 0.0f;
        }
        if (m_pMaterial)
            m_pMaterial->SetTexture(0, m_AnimationFrames[std::size_t(m_iFrameIndex)]);
    }
    m_pDecal->Update(0);
    return true;
}

// Needs an engine decal, as after Advance returned true. Without an effect the parameters are
// skipped and the decal is still rendered.
void BLStaticTerrainDecal::Draw() {
    if (ZK.Device) {
        ZK.Device->SetPixelShader(nullptr);
        ZK.Device->SetVertexShader(nullptr);
    }
    // LoadResources copied the terrain's specular power once; in editor mode it is copied at each
    // draw so that a changed value shows at once.
    if (g_GameSettings.EditorKeysEnabled == 1 && m_pMaterial && g_pBLTerrain)
        m_pMaterial->Power = g_pBLTerrain->m_fSpecularPower;
    ID3DXEffect* effect =
        m_pMaterial && m_pMaterial->Effect ? m_pMaterial->Effect->D3DEffect : nullptr;
    if (effect) {
        // The member is in degrees and the effect takes radians, 90 becoming about 1.5708. Decals
        // share the effect, so the angle has to be set again before each draw.
        const float radians = m_fRotation * 3.14159265f / 180.0f;
        effect->SetValue(effect->GetParameterByName(nullptr, "g_fDecalRotation"), &radians,
                         sizeof radians);
        if (m_bLightSource && g_pBLTerrain) {
            // Two floats a layer for up to four layers: layer 1 fills wraps[2] and wraps[3].
            // Layers that do not exist stay 0.
            float wraps[8] = {};
            for (std::size_t i = 0; i < g_pBLTerrain->m_Layers.size() && i < 4; ++i) {
                wraps[2 * i] = g_pBLTerrain->m_Layers[i].vUVWrap.z;
                wraps[2 * i + 1] = g_pBLTerrain->m_Layers[i].vUVWrap.w;
            }
            effect->SetValue(effect->GetParameterByName(nullptr, "g_vUVWrapNorm"), wraps,
                             sizeof wraps);
            effect->SetValue(effect->GetParameterByName(nullptr, "g_vLightPos"), &m_vPosition, 12);
        }
    }
    m_pDecal->Render();
}

// Width and height are written as currently scaled, so after loading they become the new base size
// at scale 1.
TXMLNode* BLStaticTerrainDecal::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("StaticDecal");
    node->AddChildVector3("Position", m_vPosition);
    node->AddChildFloat("Rotation", m_fRotation);
    node->AddChildAttribute("Texture", "file", m_strTextureFile);
    node->AddChildAttribute("NormalMap", "file", m_strNormalMapFile);
    node->AddChildInt("Color", m_iColor);
    node->AddChildFloat("Width", m_fWidth);
    node->AddChildFloat("Height", m_fHeight);
    node->AddChildFloat("ParallaxHeight", m_fParallaxHeightScale);
    return node;
}

// Only fills the members; CreateDecal has to follow before anything shows. Missing numbers keep
// the present values, while a missing texture, normal map or colour takes a fixed default. A new
// decal without a Width element keeps 0 and so gets its texture's width.
void BLStaticTerrainDecal::Load(TXMLNode* node) {
    if (!node)
        return;
    m_vPosition = node->GetChildVector3("Position", m_vPosition.x, m_vPosition.y, m_vPosition.z);
    m_fRotation = node->GetChildFloat("Rotation", m_fRotation);
    m_strTextureFile = node->GetChildAttribute("Texture", "file", "StaticTerrainDecal.dds");
    m_strNormalMapFile = node->GetChildAttribute("NormalMap", "file", "");
    m_iColor = node->GetChildInt("Color", -1);
    m_fWidth = node->GetChildFloat("Width", m_fWidth);
    m_fHeight = node->GetChildFloat("Height", m_fHeight);
    m_fParallaxHeightScale = node->GetChildFloat("ParallaxHeight", m_fParallaxHeightScale);
}
