// The PS Groups page's operations on the particle-system manager's groups:
// new group names, members added as copies named after their group, members
// removed with all their lists kept in step, and typed start times.
#include <cstdio>
#include <cstdlib>

#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_ParticleSystemManager.h"

using namespace Zelkor;

namespace {

constexpr int GroupsPageId = 8;

} // namespace

std::string BLEditor::NextParticleGroupName() {
    const BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    char name[32];
    for (int n = 0;; ++n) {
        std::snprintf(name, sizeof name, "PS_Group_%02d", n);
        if (!manager || !manager->FindGroup(name))
            return name;
    }
}

void BLEditor::FilterStartTimeText(char* text) {
    if (!text)
        return;
    char* out = text;
    bool dot = false;
    for (const char* in = text; *in; ++in) {
        const char c = *in;
        const bool keep = (c >= '0' && c <= '9') || (c == '-' && in == text) || (c == '.' && !dot);
        if (c == '.')
            dot = true;
        if (keep)
            *out++ = c;
    }
    *out = 0;
}

BLParticleGroup* BLEditor::CreateParticleGroup() {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    if (!manager)
        return nullptr;
    auto* group = new BLParticleGroup();
    group->m_Name = NextParticleGroupName();
    manager->m_Groups.push_back(group);
    m_pPlacedParticleGroup = group;
    return group;
}

ZKEmitter* BLEditor::AddParticleGroupMember(const std::string& descriptorPath) {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    auto* group = static_cast<BLParticleGroup*>(m_pSelectedGroup);
    if (!manager || !group)
        return nullptr;
    const int loaded = manager->LoadParticleSystemDescriptor(descriptorPath);
    if (loaded < 0 || static_cast<std::size_t>(loaded) >= manager->m_Templates.size())
        return nullptr;
    const ZKMaterial* material =
        manager->m_Templates[static_cast<std::size_t>(loaded)]->m_pMaterial;
    const std::string name = group->m_Name + "_" + (material ? material->Name : std::string());

    // The copy is made from a temporary emitter shown as the selected member.
    ZKEmitter* temporary = manager->CreateEmitter(nullptr, loaded);
    const int page = m_iCurrentPage;
    m_iCurrentPage = GroupsPageId;
    m_pSelectedGroupMember = temporary;
    const int index = MakeParticleSystemFromShown(name.c_str());
    m_iCurrentPage = page;
    manager->RemoveEmitter(temporary);
    // The temporary emitter is gone: nothing stays selected.
    m_pSelectedGroupMember = nullptr;
    if (index < 0)
        return nullptr;

    ZKEmitter* emitter = manager->CreateEmitter(nullptr, index);
    D3DXMATRIX identity;
    ZK.MatrixIdentity(&identity);
    group->m_TemplateIndices.push_back(index);
    BLParticleGroup::AddSystem(group, emitter, 0.0f, identity);
    return emitter;
}

void BLEditor::RemoveParticleGroupMember(int member) {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    auto* group = static_cast<BLParticleGroup*>(m_pSelectedGroup);
    if (!group || member < 0 || static_cast<std::size_t>(member) >= group->m_Emitters.size())
        return;
    const auto at = static_cast<std::size_t>(member);
    ZKEmitter* emitter = group->m_Emitters[at];
    if (manager && emitter && emitter != manager->m_pDummyEmitter)
        manager->RemoveEmitter(emitter);
    if (m_pSelectedGroupMember == emitter)
        m_pSelectedGroupMember = nullptr;
    group->m_Emitters.erase(group->m_Emitters.begin() + member);
    group->m_TimeLeft.erase(group->m_TimeLeft.begin() + member);
    group->m_StartTimes.erase(group->m_StartTimes.begin() + member);
    group->m_LocalTransforms.erase(group->m_LocalTransforms.begin() + member);
    if (at < group->m_TemplateIndices.size())
        group->m_TemplateIndices.erase(group->m_TemplateIndices.begin() + member);
}

void BLEditor::DeleteParticleGroup(int position) {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    if (!manager || position < 0 || static_cast<std::size_t>(position) >= manager->m_Groups.size())
        return;
    BLParticleGroup* group = manager->m_Groups[static_cast<std::size_t>(position)];
    // Nothing of the editor may point into the group once it is gone.
    if (m_pSelectedGroup == group) {
        m_pSelectedGroup = nullptr;
        m_pSelectedGroupMember = nullptr;
    }
    if (m_pPlacedParticleGroup == group)
        m_pPlacedParticleGroup = nullptr;
    manager->RemoveGroup(position);
}

void BLEditor::SetParticleGroupMemberStart(int member, char* text) {
    auto* group = static_cast<BLParticleGroup*>(m_pSelectedGroup);
    FilterStartTimeText(text);
    if (!group || member < 0 || static_cast<std::size_t>(member) >= group->m_StartTimes.size())
        return;
    group->m_StartTimes[static_cast<std::size_t>(member)] =
        text ? static_cast<float>(std::atof(text)) : 0.0f;
    BLParticleGroup::Restart(group);
}

ZKEmitter* BLEditor::ChangeParticleGroupMember(int member, const std::string& descriptorPath) {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    auto* group = static_cast<BLParticleGroup*>(m_pSelectedGroup);
    if (!manager || !group || member < 0 ||
        static_cast<std::size_t>(member) >= group->m_Emitters.size())
        return nullptr;
    const int loaded = manager->LoadParticleSystemDescriptor(descriptorPath);
    if (loaded < 0)
        return nullptr;
    const auto at = static_cast<std::size_t>(member);
    if (m_pSelectedGroupMember == group->m_Emitters[at])
        m_pSelectedGroupMember = nullptr;
    manager->RemoveEmitter(group->m_Emitters[at]);
    ZKEmitter* emitter = manager->CreateEmitter(nullptr, loaded);
    if (emitter)
        emitter->Flags |= ZK_EMIT_KEEP;
    group->m_Emitters[at] = emitter;
    if (at < group->m_TemplateIndices.size())
        group->m_TemplateIndices[at] = loaded;
    BLParticleGroup::UpdateTransforms(group);
    return emitter;
}
