// Check points: their element and the spawn point they stand for.
#include "Simulation/Core/BL_CheckPoint.h"

#include "Foundation/Data/BL_SaveChecks.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_SpawnPoint.h"

TXMLNode* BLCheckPoint::Save(TXMLNode* parent) {
    if (!parent || m_bIsCancel)
        return nullptr;
    // Only the name is stored; Load finds the spawn point again from it.
    TXMLNode* node = parent->AddChild("CheckPoint");
    node->SetAttribute("Name", m_sName);
    return node;
}

void BLCheckPoint::Load(TXMLNode* node) {
    if (!node)
        return;
    m_sName = node->GetAttribute("Name", "");
    // Cleared before the search, so a failed one leaves null and not the point of an earlier load.
    m_pSpawnPoint = nullptr;
    if (g_pBLAI) {
        std::vector<std::string> names;
        // One name per spawn point, null ones included, so that an index into names is also an
        // index into m_SpawnPoints.
        for (const BLSpawnPoint* point : g_pBLAI->m_SpawnPoints)
            names.push_back(point ? point->GetName() : std::string());
        // A null point has no name to match but the empty one.
        if (const int index = BLSaveChecks::SpawnPointNamed(m_sName, names);
            index >= 0 && g_pBLAI->m_SpawnPoints[static_cast<std::size_t>(index)]) {
            m_pSpawnPoint = g_pBLAI->m_SpawnPoints[static_cast<std::size_t>(index)];
            return;
        }
    }
    // Reached without a logic core, with no matching name, or when the match is a null entry.
    static const char* const text = "BLCheckPoint::Load, SpawnPoint not exist!!!";
    BL_Util::LogMessage(text);
    Zelkor::ZK.FatalError(text, "Error");
}
