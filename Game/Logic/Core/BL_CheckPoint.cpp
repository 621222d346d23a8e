// Check points: their element and the spawn point they stand for.
#include "Logic/Core/BL_CheckPoint.h"

#include "App/Data/TXMLDoc.h"
#include "App/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Logic/Core/BL_AI.h"
#include "Logic/Core/BL_SpawnPoint.h"

// Saves a check point as its name alone and, on loading, finds the spawn point again by that name,
// so the logic core's spawn points must be in place before Load runs.
TXMLNode* BLCheckPoint::Save(TXMLNode* parent) {
    if (!parent || m_bIsCancel)
        return nullptr;
    TXMLNode* node = parent->AddChild("CheckPoint");
    node->SetAttribute("Name", m_sName);
    return node;
}

void BLCheckPoint::Load(TXMLNode* node) {
    if (!node)
        return;
    m_sName = node->GetAttribute("Name", "");
    m_pSpawnPoint = nullptr;
    if (g_pBLAI)
        for (BLSpawnPoint* point : g_pBLAI->m_SpawnPoints)
            if (point && point->GetName() == m_sName) {
                // With duplicate names the first spawn point in the list wins.
                m_pSpawnPoint = point;
                return;
            }
    // Also reached when there is no logic core to search.
    static const char* const text = "BLCheckPoint::Load, SpawnPoint not exist!!!";
    BL_Util::LogMessage(text);
    Zelkor::ZK.FatalError(text, "Error");
}
