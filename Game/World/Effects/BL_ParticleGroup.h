// A named set of particle systems with their own placement relative to the
// group and their own start delay: explosions clone and play them, the editor
// edits them. The member emitters stay paused until the group runs.
#pragma once

#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKEmitter;
}

class BLParticleGroup {
public:
    BLParticleGroup();
    ~BLParticleGroup();
    BLParticleGroup(const BLParticleGroup&) = delete;
    BLParticleGroup& operator=(const BLParticleGroup&) = delete;

    // Places the emitter at the group, pauses it and appends the member; the
    // caller appends its template index.
    static void AddSystem(BLParticleGroup* group, Zelkor::ZKEmitter* emitter, float startTime,
                          const D3DXMATRIX& local);
    static void Restart(BLParticleGroup* group);
    static void UpdateTransforms(BLParticleGroup* group);
    static void Move(const D3DXVECTOR3& offset, BLParticleGroup* group);
    static void Rotate(const D3DXVECTOR3& angles, BLParticleGroup* group);
    static void ScaleOffsets(BLParticleGroup* group, const D3DXVECTOR3& factors);
    static void MoveSystem(int member, BLParticleGroup* group, const D3DXVECTOR3& offset);
    static void RotateSystem(BLParticleGroup* group, const D3DXVECTOR3& angles, int member);

    bool m_bRunning = false;
    std::string m_Name;
    std::vector<Zelkor::ZKEmitter*> m_Emitters;
    std::vector<D3DXMATRIX> m_LocalTransforms;
    std::vector<float> m_StartTimes;
    std::vector<float> m_TimeLeft;
    std::vector<int> m_TemplateIndices;
    D3DXMATRIX m_Transform;
};
