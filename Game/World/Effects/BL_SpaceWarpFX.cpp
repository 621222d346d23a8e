#include "World/Effects/BL_SpaceWarpFX.h"

#include <cmath>
#include <cstdio>

#include "App/Shell/BL_GameSettings.h"
#include "App/Support/BL_Util.h"
#include "App/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Rendering/Materials/ZK_Material.h"
#include "World/Environment/BL_EnvironmentResource.h"

using Zelkor::ZK;

namespace {
constexpr const char* ModelPath = "Media/ZKO/SpaceWarpFX/SpaceWarpFX.zko";
}

BLSpaceWarpFX::~BLSpaceWarpFX() {
    BLReleaseEngineResource(m_pEntity);
    if (m_bCounted && --s_iLive == 0)
        BLReleaseEngineResource(s_pModel);
}

bool BLSpaceWarpFX::LoadResources() {
    if (s_pModel && !BLIsEngineResourceListed(s_pModel))
        s_pModel = nullptr; // a restarted engine dropped it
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
    if (!m_bCounted) {
        m_bCounted = true;
        ++s_iLive;
    }
    char name[40];
    std::snprintf(name, sizeof name, "SpaceWarpEntity%03d", s_iLive);
    m_pEntity = ZK.CreateEntity(s_pModel, name);
    if (!m_pEntity)
        return false;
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
    return true;
}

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

int BLSpaceWarpFX::CurrentStep() const {
    return static_cast<int>(std::floor(std::fmin(m_fProgress, 1.0f) * float(Steps - 1)));
}

void BLSpaceWarpFX::RenderWarp(float /*frameTicks*/) {
    if (m_bFinished)
        return;
    m_bFinished = m_fProgress >= 1.0f;
    // The step that reaches the end is still drawn.
    if (!m_pEntity || !m_pEffect || !m_hTime)
        return;
    const float step = static_cast<float>(CurrentStep());
    m_pEffect->SetParameterValue(m_hTime, &step, sizeof step);
    m_pEntity->Transform();
    m_pEntity->Render();
}
