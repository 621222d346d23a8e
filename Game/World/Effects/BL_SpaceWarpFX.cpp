/*
 * Plays a one-shot shader animation on a distortion model drawn over a copy of the scene.
 * LoadResources shares one model among the warps, counts them in s_iLive, finds the time parameter
 * and gives the world scene the address of the texture stage to fill. SetTransform then places the
 * entity and sets the animation speed. RenderWarp turns the inherited progress into a step, passes
 * it to the effect and lets DrawWithEffect run the passes. The last counted warp to go frees the
 * model.
 */
#include "World/Effects/BL_SpaceWarpFX.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Meshes/ZK_VertexBuffer.h"
#include "Core/Scene/ZK_Entity.h"
#include "Rendering/Materials/ZK_Material.h"
#include "World/Environment/BL_EnvironmentResource.h"

using Zelkor::ZK;

namespace {
constexpr const char* ModelPath = "Media/ZKO/SpaceWarpFX/SpaceWarpFX.zko";
constexpr int SceneStage = 0; // the effect reads the scene copy from stage 0

// The frame's scene copy goes into the shared material's stage; the slot
// must not outlive the model that holds it.
void ForgetSceneSlot() {
    // Compared first, so that a slot registered by another owner stays in place.
    if (g_pWorldScene && g_pWorldScene->SceneTextureSlot() == BLSpaceWarpFX::s_ppSceneSlot)
        g_pWorldScene->SetSceneTextureSlot(nullptr);
    BLSpaceWarpFX::s_ppSceneSlot = nullptr;
}
} // namespace

BLSpaceWarpFX::~BLSpaceWarpFX() {
    BLReleaseEngineResource(m_pEntity);
    // A warp that failed before it was counted must not lower the count, or the model would go
    // while others still use it. The slot points into the model's material, so it is cleared
    // before the release.
    if (m_bCounted && --s_iLive == 0) {
        ForgetSceneSlot();
        BLReleaseEngineResource(s_pModel);
    }
}

bool BLSpaceWarpFX::LoadResources() {
    if (s_pModel && !s_pModel.IsListed()) {
        s_pModel = nullptr; // a restarted engine dropped it
        ForgetSceneSlot();
    }
    if (!s_pModel) {
        ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/Textures"));
        const std::string path = g_GameSettings.MakeRootPath(ModelPath);
        if (!ZK.FileSystem.FileExists(path.c_str()))
            return false;
        s_pModel = ZK.LoadZKO(path.c_str(), 0);
        if (!s_pModel)
            return false;
        s_pModel->Optimize();
    }
    // Counted before the entity is made, so after a later failure the destructor still frees the
    // model. The flag keeps a repeated call from counting one warp twice.
    if (!m_bCounted) {
        m_bCounted = true;
        ++s_iLive;
    }
    char name[40];
    std::snprintf(name, sizeof name, "SpaceWarpEntity%03d", s_iLive);
    m_pEntity = ZK.CreateEntity(s_pModel, name);
    if (!m_pEntity)
        return false;
    // An empty model leaves m_pMaterial null, which makes m_pEffect and m_hTime null too, so the
    // one test of m_hTime covers all three.
    if (!s_pModel->Segments.empty() && s_pModel->Segments.front() &&
        s_pModel->Segments.front()->NumFaces > 0)
        m_pMaterial = s_pModel->Segments.front()->Faces[0].Material;
    m_pEffect = m_pMaterial ? m_pMaterial->Effect : nullptr;
    m_hTime = m_pEffect ? m_pEffect->ParameterHandle("g_fTime") : nullptr;
    if (!m_hTime) {
        const char* text = "Ошибка получения параметра g_fTime эффекта SpaceWarpFX";
        BL_Util::GetMainLog().Error("%s", text);
        ZK.FatalError(text, "Error");
        return false;
    }
    m_pMaterial->SetTwoSided(0);
    m_pMaterial->RenderOrder = RenderOrder;
    m_pMaterial->RenderSubOrder = RenderSubOrder;
    s_ppSceneSlot = &m_pMaterial->StageTextures[SceneStage];
    if (g_pWorldScene)
        g_pWorldScene->SetSceneTextureSlot(s_ppSceneSlot);
    return true;
}

// Call it after LoadResources: the vectors are stored either way, but loading does not apply them
// to the new entity.
void BLSpaceWarpFX::SetTransform(const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                                 const D3DXVECTOR3& scale) {
    m_vPosition = position;
    m_vRotation = rotation;
    m_vScale = scale;
    if (m_pEntity) {
        m_pEntity->SetPosition(position);
        m_pEntity->SetRotation(rotation);
        m_pEntity->SetScale(scale);
    }
    m_fAnimationSpeed = Speed;
}

// Progress 0.5 gives 0.5 x 15 = 7.5, so step 7. The cap holds an overshoot such as 1.02 at step
// 15, which is reached only from progress 1 on.
int BLSpaceWarpFX::CurrentStep() const {
    return static_cast<int>(std::floor(std::fmin(m_fProgress, 1.0f) * float(Steps - 1)));
}

void BLSpaceWarpFX::RenderWarp(float /*frameTicks*/) {
    if (m_bFinished)
        return;
    // Decided before the resource checks, so a warp without a model still finishes.
    m_bFinished = m_fProgress >= 1.0f;
    // The step that reaches the end is still drawn.
    if (!m_pEntity || !m_pEffect || !m_hTime || !m_pMaterial)
        return;
    // The scene copy of this frame, or none once the application dropped it.
    m_pMaterial->StageTextures[SceneStage] = g_pWorldScene ? g_pWorldScene->SceneTarget() : nullptr;
    const float step = static_cast<float>(CurrentStep());
    m_pEffect->SetParameterValue(m_hTime, &step, sizeof step);
    m_pEntity->Transform();
    DrawWithEffect();
}

void BLSpaceWarpFX::DrawWithEffect() {
    // The engine draws a ZKO segment through its material's fixed-function
    // states only; the warp runs its effect's passes over the segment's
    // buffers itself, here in the frame, right after the scene copy.
    Zelkor::ZKObject* model = s_pModel;
    ID3DXEffect* fx = m_pEffect->D3DEffect;
    if (!model || !model->SegmentBuffers || !fx || !ZK.Device || !m_pEffect->SelectTechnique())
        return;
    ZK.CurrentMaterial = m_pMaterial;
    ZK.SelectTextureStages(m_pMaterial);
    m_pEffect->SetParams(false);
    UINT passes = 0;
    if (FAILED(fx->Begin(&passes, 0)))
        return;
    for (UINT pass = 0; pass < passes; ++pass) {
        fx->BeginPass(pass);
        for (Zelkor::ZKSegment* segment : model->Segments) {
            // A null segment becomes SIZE_MAX and a negative index wraps to a huge value, so the
            // range test skips both. SegmentBuffers is a bare pointer without a size, so Segments
            // supplies its bound.
            const std::size_t i = segment ? std::size_t(segment->Index) : SIZE_MAX;
            if (i >= m_pEntity->SegmentTransformations.size() || i >= model->Segments.size())
                continue;
            ZK.SetWorldTransform(&m_pEntity->SegmentTransformations[i].WorldMatrix);
            m_pEffect->SetParams(true);
            // Parameters changed inside an open pass take effect only through CommitChanges, so it
            // has to follow SetParams and precede the segment's draws.
            fx->CommitChanges();
            const Zelkor::ZK_SEGMENTBUFFER& buffers = model->SegmentBuffers[i];
            for (int m = 0; m < buffers.NumMaterialBuffers; ++m)
                for (Zelkor::ZKVertexBuffer* buffer = buffers.MaterialBuffers[m].Buffers; buffer;
                     buffer = buffer->Next) {
                    // Bit 0 is reserved in Direct3D 9 vertex format codes, so it is cleared before
                    // the device gets the value.
                    ZK.Device->SetFVF(DWORD(buffer->VertexFormat) & ~1u);
                    ZK.SetStreamSource(0, buffer->GetVertexBuffer(), buffer->Stride);
                    buffer->Render();
                }
        }
        fx->EndPass();
    }
    fx->End();
    ZK.LastMaterial = nullptr; // the states are the effect's now
}
