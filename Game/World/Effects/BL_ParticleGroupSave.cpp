// Writes a particle group as the editor saves it: "PSGroup" with one
// "ParticleSystem" element per member (descriptor file name, start time,
// local matrix), the same layout BLParticleSystemManager::LoadGroup reads,
// and each member's descriptor written again from its template.
#include <memory>

#include "Foundation/Base/BL_EditorView.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_ParticleSystemManager.h"

bool BLParticleSystemManager::SaveGroup(BLParticleGroup* group) {
    // The name becomes the file name inside the groups folder: no folders.
    if (!group || group->m_Name.empty() || group->m_Name.find_first_of("\\/") != std::string::npos)
        return false;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    if (!doc) {
        Zelkor::ZK.FatalError("Can't create xml document", "Error");
        return false;
    }
    TXMLNode* root = doc->CreateNode("PSGroup");
    if (!root) {
        Zelkor::ZK.FatalError("Can't create root node", "Error");
        return false;
    }
    doc->SetRoot(root);
    for (std::size_t i = 0; i < group->m_Emitters.size(); ++i) {
        int index = i < group->m_TemplateIndices.size() ? group->m_TemplateIndices[i] : -1;
        if (index < 0) {
            const auto found = m_EmitterTemplates.find(group->m_Emitters[i]);
            index = found == m_EmitterTemplates.end() ? -1 : found->second;
        }
        TXMLNode* member = root->AddChild("ParticleSystem");
        member->SetAttribute("Name", GetDescriptorName(index));
        member->SetAttribute("StartTime",
                             i < group->m_StartTimes.size() ? group->m_StartTimes[i] : 0.0f);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        member->AddChildMatrix("Transformation", i < group->m_LocalTransforms.size()
                                                     ? group->m_LocalTransforms[i]
                                                     : identity);
        if (g_pEditorView && index >= 0)
            g_pEditorView->SaveParticleDescriptor(index);
    }
    const std::string folder = g_GameSettings.MakeRootPath("Media/ParticleSystems/Groups");
    Zelkor::ZK.FileSystem.ChangeDir(folder);
    return doc->Save(folder + "/" + group->m_Name + ".xml");
}
