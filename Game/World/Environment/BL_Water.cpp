// The water's element, its planes in view and their shared reflections, the
// ripples and the water queries, and the water's drawing: the mirrored scene
// per reflection, the planes and ripples over the frame, the planes' depth.
#include "World/Environment/BL_Water.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/State/ZK_Viewport.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "World/Environment/BL_EnvironmentResource.h"

using Zelkor::ZK;

// Holds the water planes of a level and draws them with reflections and ripples. Within a frame
// UpdateVisiblePlanes comes first: it fills m_VisiblePlanes and gives planes their reflection
// targets, which RenderReflection then fills and RenderWaves samples; RenderDepth draws the same
// visible planes into the depth texture. m_VisiblePlanes points at entries of m_Planes, so it has
// to be rebuilt after planes change. CreateResources must have succeeded before anything is drawn.
// Splash and GetWaterHeight search m_Planes directly and work without a camera or device.
D3DXVECTOR4 BLWaterPlane::PlaneParams() const {
    // The cap keeps the divisor at 1 or more, so the result stays finite and positive: a depth
    // scale of 0 gives 1/200 = 0.005, 150 gives 0.02, and 199 or more gives 1.
    const float depth = std::min(fDepthScale, 199.0f);
    return D3DXVECTOR4(fColorIntensity, fSpecularIntensity, 1.0f / (200.0f - depth), 1.0f);
}

namespace {

// Must match QuadVertices: three position floats, then two texture coordinates from byte 12, 20
// bytes a vertex.
const D3DVERTEXELEMENT9 QuadDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};

// The unit quad in x and z, drawn as a strip of two triangles.
constexpr float QuadVertices[4][5] = {
    {-1, 0, -1, 0, 1}, {-1, 0, 1, 0, 0}, {1, 0, -1, 1, 1}, {1, 0, 1, 1, 0}};

} // namespace

BLWater::~BLWater() {
    Clear();
    ReleaseResources();
}

// Releases what it held first, so it can be called again. After a failure the parts already made
// stay until the next ReleaseResources.
bool BLWater::CreateResources() {
    ReleaseResources();
    if (!ZK.Device)
        return false;
    m_pEffect = ZK.LoadMaterialEffect("Water.fx", 1);
    m_pWavesTexture = ZK.LoadTexture("waves2.dds", 1);
    m_pRippleTexture = ZK.LoadTexture("WaveRefraction.dds", 1);
    // The ripple texture is not required here; the effect and the wave texture are.
    if (!m_pEffect || !m_pEffect->D3DEffect || !m_pWavesTexture)
        return false;
    // The managed pool lets Direct3D restore the buffer after a device reset, so the quad is
    // written only once.
    if (FAILED(ZK.Device->CreateVertexBuffer(sizeof QuadVertices, D3DUSAGE_WRITEONLY, 0,
                                             D3DPOOL_MANAGED, &m_pQuad, nullptr)))
        return false;
    void* bytes = nullptr;
    if (SUCCEEDED(m_pQuad->Lock(0, 0, &bytes, 0)) && bytes) {
        std::memcpy(bytes, QuadVertices, sizeof QuadVertices);
        m_pQuad->Unlock();
    }
    ZK.Device->CreateVertexDeclaration(QuadDeclaration, &m_pDeclaration);
    ID3DXEffect* effect = m_pEffect->D3DEffect;
    m_hPosition = effect->GetParameterByName(nullptr, "g_vPosition");
    m_hSize = effect->GetParameterByName(nullptr, "g_vSize");
    m_hColor = effect->GetParameterByName(nullptr, "g_vColor");
    m_hPlaneParams = effect->GetParameterByName(nullptr, "g_vPlaneParams");
    // The plane parameters may be missing from the effect, which is why RenderWaves tests that
    // handle before using it.
    return m_hPosition && m_hSize && m_hColor;
}

void BLWater::ReleaseResources() {
    if (m_pQuad)
        m_pQuad->Release();
    if (m_pDeclaration)
        m_pDeclaration->Release();
    m_pQuad = nullptr;
    m_pDeclaration = nullptr;
    BLReleaseEngineResource(m_pEffect);
    BLReleaseEngineResource(m_pWavesTexture);
    BLReleaseEngineResource(m_pRippleTexture);
    // The handles belong to the effect released above and mean nothing without it.
    m_hPosition = m_hSize = m_hColor = m_hPlaneParams = nullptr;
}

void BLWater::Clear() {
    // The visible list goes first because it points into the planes, and the planes in turn point
    // at the targets deleted below.
    m_VisiblePlanes.clear();
    m_Planes.clear();
    // The targets are owned through plain pointers, so they must be deleted before the list is
    // emptied.
    for (Zelkor::ZKRenderTarget* target : m_ReflectionTargets)
        delete target;
    m_ReflectionTargets.clear();
    m_ReflectionHeights.clear();
    m_iReflectionCount = 0;
}

void BLWater::Load(TXMLNode* node) {
    // Clearing comes before the null test, so loading from no element leaves a level without
    // water.
    Clear();
    if (!node)
        return;
    // Each child becomes a plane whatever its name is.
    for (TXMLNode* child : TXMLGetChildren(node)) {
        BLWaterPlane plane;
        const D3DXVECTOR3 low = child->GetChildVector3("MinCoord", 0, 0, 0);
        const D3DXVECTOR3 high = child->GetChildVector3("MaxCoord", 0, 0, 0);
        // The height is taken from the low corner only; the y of MaxCoord is ignored, and Save
        // writes the same height into both corners.
        plane.fMinX = low.x, plane.fMinZ = low.z, plane.fHeight = low.y;
        plane.fMaxX = high.x, plane.fMaxZ = high.z;
        plane.vColor = child->GetChildVector4("Color", 0, 0, 0, 0);
        plane.fColorIntensity = child->GetChildFloat("ColorIntensity", 0.5f);
        plane.fSpecularIntensity = child->GetChildFloat("SpecularIntensity", 0.5f);
        plane.fDepthScale = child->GetChildFloat("DepthScale", 0.0f);
        m_Planes.push_back(plane);
    }
}

TXMLNode* BLWater::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("Water");
    for (const BLWaterPlane& plane : m_Planes) {
        TXMLNode* child = node->AddChild("WaterPlane");
        child->AddChildVector3("MinCoord", D3DXVECTOR3(plane.fMinX, plane.fHeight, plane.fMinZ));
        child->AddChildVector3("MaxCoord", D3DXVECTOR3(plane.fMaxX, plane.fHeight, plane.fMaxZ));
        child->AddChildVector4("Color", plane.vColor.x, plane.vColor.y, plane.vColor.z,
                               plane.vColor.w);
        child->AddChildFloat("ColorIntensity", plane.fColorIntensity);
        child->AddChildFloat("SpecularIntensity", plane.fSpecularIntensity);
        child->AddChildFloat("DepthScale", plane.fDepthScale);
    }
    return node;
}

void BLWater::AddPlane(float minX, float minZ, float maxX, float maxZ, const D3DXVECTOR4& color,
                       float height, float colorIntensity) {
    // Fields not passed in keep the defaults of BLWaterPlane. The new plane is not drawn until the
    // visible list is built again.
    BLWaterPlane plane;
    plane.fMinX = minX, plane.fMinZ = minZ, plane.fMaxX = maxX, plane.fMaxZ = maxZ;
    plane.vColor = color;
    plane.fHeight = height;
    plane.fColorIntensity = colorIntensity;
    m_Planes.push_back(plane);
}

void BLWater::UpdateVisiblePlanes() {
    m_VisiblePlanes.clear();
    m_iReflectionCount = 0;
    const Zelkor::ZKCamera* camera = ZK.CurrentCamera;
    for (BLWaterPlane& plane : m_Planes) {
        // Without a camera there is nothing to cull against, and every plane counts as visible.
        if (camera) {
            Zelkor::ZKBoundingBox box;
            box.Min = D3DXVECTOR3(plane.fMinX, plane.fHeight, plane.fMinZ);
            box.Max = D3DXVECTOR3(plane.fMaxX, plane.fHeight, plane.fMaxZ);
            for (int i = 0; i < 8; ++i) {
                // The box has no thickness, so its eight corners are four points, each stored
                // twice: 0 and 3, 1 and 2, 4 and 7, 5 and 6. Corner 5, for example, is at the
                // greatest x and z.
                box.TransformedCorners[i] =
                    D3DXVECTOR4(i == 1 || i == 2 || i == 5 || i == 6 ? box.Max.x : box.Min.x,
                                plane.fHeight, i >= 4 ? box.Max.z : box.Min.z, 1.0f);
            }
            if (camera->Frustum.ContainsBoundingBox(box) == 0)
                continue;
        }
        // Targets are handed out anew on each call, so last frame's pointer could now belong to a
        // plane at another height.
        plane.pReflection = nullptr;
        // A plane whose colour intensity is 1 or more gets no reflection, which spares a whole
        // extra scene pass.
        if (plane.fColorIntensity < 1.0f) {
            // Planes at nearly the same height share one mirrored picture, so several pieces of
            // one river cost a single pass.
            for (const BLWaterPlane* earlier : m_VisiblePlanes)
                if (earlier->pReflection &&
                    std::fabs(earlier->fHeight - plane.fHeight) < ShareReflectionWithin) {
                    plane.pReflection = earlier->pReflection;
                    break;
                }
            if (!plane.pReflection) {
                // The count doubles as the index of the next free target. Targets outlive the
                // frame: if three were made earlier and two are needed now, the first two are
                // reused and the third waits.
                const auto index = std::size_t(m_iReflectionCount);
                if (index < m_ReflectionTargets.size()) {
                    plane.pReflection = m_ReflectionTargets[index];
                    // The height stored is that of the plane that claims the target, and
                    // RenderReflection mirrors at it; planes that share the target later do not
                    // change it.
                    m_ReflectionHeights[index] = plane.fHeight;
                    ++m_iReflectionCount;
                } else {
                    auto* target = new Zelkor::ZKRenderTarget(
                        0, ReflectionSize, ReflectionSize, "RTRiverReflection", D3DFMT_R5G6B5, 0);
                    // If the texture cannot be made, the target is dropped and the plane is still
                    // listed, only without a reflection. The count stays put, so the two
                    // reflection lists keep matching entries.
                    if (target->Texture) {
                        m_ReflectionTargets.push_back(target);
                        m_ReflectionHeights.push_back(plane.fHeight);
                        plane.pReflection = target;
                        ++m_iReflectionCount;
                    } else {
                        delete target;
                    }
                }
            }
        }
        m_VisiblePlanes.push_back(&plane);
    }
}

// Lists all planes without a frustum test. No reflections are assigned here, so each plane keeps
// the target it last got and the reflection count does not change.
void BLWater::MakeAllPlanesVisible() {
    m_VisiblePlanes.clear();
    for (BLWaterPlane& plane : m_Planes)
        m_VisiblePlanes.push_back(&plane);
}

void BLWater::UpdateRipples(float dt) {
    for (auto it = m_Ripples.begin(); it != m_Ripples.end();) {
        it->fRadius += it->fGrowth * dt;
        // A ripple starts at alpha 1 and loses 0.5 a second, so it lives two seconds. With a
        // starting radius of 20 and a growth of 30 it is 50 wide in radius after the first.
        it->fAlpha -= 0.5f * dt;
        if (it->fAlpha <= 0.0f)
            it = m_Ripples.erase(it);
        else
            ++it;
    }
}

void BLWater::RenderReflection() {
    Zelkor::ZKCamera* camera = ZK.CurrentCamera;
    if (!camera || !ZK.Device)
        return;
    // Only targets claimed for this frame are drawn; older spare ones are skipped.
    const int count = std::min(m_iReflectionCount, int(m_ReflectionTargets.size()));
    for (int i = 0; i < count; ++i) {
        Zelkor::ZKRenderTarget* target = m_ReflectionTargets[std::size_t(i)];
        // These must be copies, because the camera itself is changed below and has to be put back
        // from them.
        const D3DXVECTOR3 position = camera->Position, up = camera->UpVector, look = camera->Target;
        const std::int32_t mode = camera->Mode;
        const float h = m_ReflectionHeights[std::size_t(i)];
        // Mirrors the eye about the surface: with water at 10 and the camera at 25, the new height
        // is -5. The target is a point and is mirrored the same way, while the up vector is a
        // direction and only changes sign.
        camera->Position.y = 2.0f * h - position.y;
        camera->Target.y = 2.0f * h - look.y;
        camera->UpVector.y = -up.y;
        camera->SetMode(1);
        camera->SetActive();

        // Shaders clip in clip space, the fixed-function pipeline in world
        // space: plane 0 serves the one, plane 1 the other.
        const D3DXPLANE surface(0.0f, 1.0f, 0.0f, -h);
        // Taken after the mirrored camera is made active, since the clip plane has to suit the
        // view that will draw the reflection.
        D3DXMATRIX toClip = ZK.ViewMatrix * ZK.ProjectionMatrix;
        // A plane is transformed by the inverse transpose of the matrix that transforms points,
        // which is what D3DXPlaneTransform expects.
        D3DXMatrixInverse(&toClip, nullptr, &toClip);
        D3DXMatrixTranspose(&toClip, &toClip);
        D3DXPLANE clipped;
        D3DXPlaneTransform(&clipped, &surface, &toClip);
        // Direct3D keeps points whose plane equation is not negative, here y - h: with water at
        // 10, a point at 4 gives -6 and is cut. SetClipPlane only stores a plane; clipping also
        // needs the render state that enables it.
        ZK.Device->SetClipPlane(0, &clipped.a);
        ZK.Device->SetClipPlane(1, &surface.a);

        target->SaveBackBuffer();
        target->SetActive();
        // Only depth is cleared; the colour stays as it was until the mirrored scene draws over
        // it.
        ZK.Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        if (g_pWorldScene)
            g_pWorldScene->RenderReflectedScene();
        target->RestoreBackBuffer();

        // The camera must be back in place before the next round, which reads it again as the
        // original; otherwise the second reflection would mirror a mirrored view.
        camera->UpVector = up;
        camera->Position = position;
        camera->Target = look;
        camera->SetMode(mode);
        camera->SetActive();
    }
}

void BLWater::SetQuad() {
    ZK.Device->SetStreamSource(0, m_pQuad, 0, sizeof QuadVertices[0]);
    ZK.Device->SetVertexDeclaration(m_pDeclaration);
}

// The quad runs from -1 to 1, so it is scaled by half sizes: a plane 400 wide passes 200. Inside a
// pass the caller must follow this with CommitChanges.
void BLWater::SetPlacement(const D3DXVECTOR3& centre, float halfX, float halfZ) {
    ID3DXEffect* effect = m_pEffect->D3DEffect;
    effect->SetValue(m_hPosition, &centre, sizeof centre);
    const float size[2] = {halfX, halfZ};
    effect->SetValue(m_hSize, size, sizeof size);
}

void BLWater::RenderWaves() {
    if (!m_pEffect || !m_pEffect->D3DEffect || !m_pQuad || !ZK.Device)
        return;
    ID3DXEffect* effect = m_pEffect->D3DEffect;
    Zelkor::ZKTexture* scene = g_pWorldScene ? g_pWorldScene->SceneTarget() : nullptr;
    bool quadSet = false;
    if (!m_VisiblePlanes.empty()) {
        // The water shader reads the scene behind it, and a surface cannot be sampled while it is
        // drawn to, so it works from a copy.
        if (g_pWorldScene)
            g_pWorldScene->CopyBackBufferToSceneTexture();
        SetQuad();
        quadSet = true;
        ZK.SelectTexture(0, m_pWavesTexture);
        ZK.SelectTexture(2, g_pWorldScene ? g_pWorldScene->DepthTexture() : nullptr);
        ZK.SelectTexture(3, scene);
        m_pEffect->SetParams(false);
        if (m_pEffect->SelectTechnique()) {
            UINT passes = 0;
            effect->Begin(&passes, 0);
            for (UINT pass = 0; pass < passes; ++pass) {
                effect->BeginPass(pass);
                for (const BLWaterPlane* plane : m_VisiblePlanes) {
                    effect->SetValue(m_hColor, &plane->vColor, sizeof plane->vColor);
                    SetPlacement(D3DXVECTOR3((plane->fMinX + plane->fMaxX) * 0.5f, plane->fHeight,
                                             (plane->fMinZ + plane->fMaxZ) * 0.5f),
                                 (plane->fMaxX - plane->fMinX) * 0.5f,
                                 (plane->fMaxZ - plane->fMinZ) * 0.5f);
                    if (m_hPlaneParams) {
                        const D3DXVECTOR4 params = plane->PlaneParams();
                        effect->SetVector(m_hPlaneParams, &params);
                    }
                    if (plane->pReflection && plane->pReflection->Texture) {
                        ZK.SelectTexture(1, plane->pReflection->Texture);
                        // The effect samples its stage through its own parameter.
                        if (m_pEffect->TextureUnit[1])
                            effect->SetTexture(m_pEffect->TextureUnit[1],
                                               plane->pReflection->Texture->BaseTexture());
                    }
                    // Parameters set after BeginPass reach the device only through CommitChanges;
                    // without it the planes would not be drawn with their own colour and place.
                    effect->CommitChanges();
                    ZK.Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
                }
                effect->EndPass();
            }
            effect->End();
        }
    }

    // From here on come the ripples. They are left out, and do not age, while a technique override
    // is set or the level has no water.
    if (!ZK.GetTechniqueOverrideName().empty() || m_Planes.empty())
        return;
    // Reached without a quad when no plane is in view; ripples depend on m_Planes, not on the
    // visible list.
    if (!quadSet)
        SetQuad();
    // Copied again so that the ripples refract a picture that already contains the planes just
    // drawn.
    if (g_pWorldScene)
        g_pWorldScene->CopyBackBufferToSceneTexture();
    ZK.SelectTexture(0, m_pRippleTexture);
    ZK.SelectTexture(3, scene);
    m_pEffect->SetParams(false);
    // Ripples age as part of drawing, so a second call in one frame would age them twice. It runs
    // before the empty test below, which then sees only ripples still alive; without a timer they
    // stand still.
    UpdateRipples(g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f);
    D3DXHANDLE technique = effect->GetTechniqueByName("RenderWaves");
    if (!technique || FAILED(effect->SetTechnique(technique)) || m_Ripples.empty())
        return;
    UINT passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    for (const BLWaterRipple& ripple : m_Ripples) {
        // The colour stays white and only its alpha carries the fade.
        const D3DXVECTOR4 colour(1.0f, 1.0f, 1.0f, ripple.fAlpha);
        effect->SetValue(m_hColor, &colour, sizeof colour);
        SetPlacement(ripple.vPosition, ripple.fRadius, ripple.fRadius);
        effect->CommitChanges();
        ZK.Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
    effect->EndPass();
    effect->End();
}

void BLWater::RenderDepth() {
    if (m_VisiblePlanes.empty() || !m_pEffect || !m_pEffect->D3DEffect || !m_pQuad || !ZK.Device ||
        !g_pWorldScene || !g_pWorldScene->DepthTexture() ||
        !g_pWorldScene->DepthTexture()->D3DTexture)
        return;
    ID3DXEffect* effect = m_pEffect->D3DEffect;
    D3DXHANDLE technique = effect->GetTechniqueByName("RenderDepth");
    if (!technique)
        return;
    // The target in use is the back buffer, or the high-dynamic-range
    // surface while that is on: either way it is put back afterwards.
    IDirect3DSurface9* previous = nullptr;
    IDirect3DSurface9* depth = nullptr;
    // GetRenderTarget and GetSurfaceLevel each add a reference, so both surfaces must be released
    // on every way out, including the early return below.
    ZK.Device->GetRenderTarget(0, &previous);
    if (FAILED(g_pWorldScene->DepthTexture()->D3DTexture->GetSurfaceLevel(0, &depth)) || !depth) {
        if (previous)
            previous->Release();
        return;
    }
    ZK.Device->SetRenderTarget(0, depth);
    SetQuad();
    m_pEffect->SetParams(false);
    if (SUCCEEDED(effect->SetTechnique(technique))) {
        UINT passes = 0;
        effect->Begin(&passes, 0);
        for (UINT pass = 0; pass < passes; ++pass) {
            effect->BeginPass(pass);
            for (const BLWaterPlane* plane : m_VisiblePlanes) {
                SetPlacement(D3DXVECTOR3((plane->fMinX + plane->fMaxX) * 0.5f, plane->fHeight,
                                         (plane->fMinZ + plane->fMaxZ) * 0.5f),
                             (plane->fMaxX - plane->fMinX) * 0.5f,
                             (plane->fMaxZ - plane->fMinZ) * 0.5f);
                effect->CommitChanges();
                ZK.Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
            }
            effect->EndPass();
        }
        effect->End();
    }
    if (previous) {
        ZK.Device->SetRenderTarget(0, previous);
        previous->Release();
    }
    depth->Release();
}

// Tells whether the point is under water, and starts a ripple there if the strength is positive;
// with zero strength it is a pure test. The first plane that fits wins. Strength is the starting
// radius and growth the units added per second.
bool BLWater::Splash(const D3DXVECTOR3& point, float strength, float growth) {
    for (const BLWaterPlane& plane : m_Planes) {
        if (!plane.Holds(point.x, point.z) || !(point.y < plane.fHeight))
            continue;
        if (strength > 0.0f)
            m_Ripples.push_back(
                {D3DXVECTOR3(point.x, plane.fHeight + 10.0f, point.z), strength, growth, 1.0f});
        return true;
    }
    return false;
}

// Unlike Splash, this ignores the point's own height, so it also succeeds for points above the
// water. Where planes overlap the earliest in the list decides, and on failure `height` is left
// untouched.
bool BLWater::GetWaterHeight(const D3DXVECTOR3& point, float* height) const {
    for (const BLWaterPlane& plane : m_Planes)
        if (plane.Holds(point.x, point.z)) {
            if (height)
                *height = plane.fHeight;
            return true;
        }
    return false;
}
