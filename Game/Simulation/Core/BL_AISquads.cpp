// The logic core's squad table (squads sit at the index of their number), the
// squads' ring update and the air strike.
#include <cmath>
#include <cstdint>
#include <string>

#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BitStream.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

constexpr int MessageNewSquad = 118;
constexpr int BomberHumans = 14;
constexpr int BomberDemons = 39;

} // namespace

// Compares each squad's own number instead of trusting its position, and steps over empty slots.
// The result is null when no squad carries the number, and the table keeps ownership of what it
// returns.
BLSquad* BLAI::FindSquadById(int id) const {
    for (const auto& squad : m_Squads)
        if (squad && squad->m_iIndex == id)
            return squad.get();
    return nullptr;
}

// Uses the number directly as a table position, without a search. Both m_nSquadCount and the real
// table size are checked, so a count larger than the table cannot cause a read past its end. An
// empty slot still gives null.
BLSquad* BLAI::GetSquad(int index) const {
    if (index < 0 || index >= m_nSquadCount || index >= static_cast<int>(m_Squads.size()))
        return nullptr;
    return m_Squads[static_cast<std::size_t>(index)].get();
}

void BLAI::AddSquad(std::unique_ptr<BLSquad> squad) {
    if (!squad)
        return;
    // The raw pointer is taken first because the move leaves the parameter null.
    BLSquad* added = squad.get();
    m_Squads.push_back(std::move(squad));
    BLUnit* first = added->GetLeader();
    // A squad with a leader is announced when that leader's own rule allows it. A squad without
    // one has nobody to ask, so it is announced only in net mode 1 with a remote player connected.
    const bool hostOfConnectedClient =
        g_pNetState && g_pNetState->BLNetMode == 1 && g_pNetState->IsRemotePlayerConnected();
    const bool announce =
        (hostOfConnectedClient && !first) || (first && first->ShouldSendNetMessage());
    if (!announce)
        return;
    BitStream* stream = BLNetBeginMessage(MessageNewSquad, BLSquad::MessageSendMode);
    if (!stream)
        return;
    // The reader has to follow this order: squad number, member count, then one net id per member.
    // A squad of three is five 32-bit values.
    stream->Write(static_cast<std::int32_t>(added->m_iIndex));
    stream->Write(static_cast<std::int32_t>(added->m_Members.size()));
    for (BLUnit* member : added->m_Members)
        stream->Write(static_cast<std::int32_t>(member->GetNetId()));
}

void BLAI::RelinkSquadsAfterLoad() {
    ++m_iRelinkCount;
    if (!g_pUnitRoster)
        return;
    for (BLUnit* unit : g_pUnitRoster->m_Units) {
        if (!unit || unit->m_iSquad < 0)
            continue;
        BLSquad* squad = FindSquadById(unit->m_iSquad);
        if (!squad) {
            // A saved number the loader made no squad for: the unit stays alone.
            BL_Util::GetMainLog().Error("Squad %d of a loaded unit does not exist", unit->m_iSquad);
            unit->SetSquad(nullptr, -1);
            continue;
        }
        squad->AddUnit(unit, true);
        for (const auto& row : SquadSizeTable)
            if (row[0] == unit->m_iUnitType)
                squad->m_iSize = row[1];
        // One selected member is enough to flag the whole squad, and later members leave the flag
        // alone once it is set.
        if (!squad->GetSelectionFlag() && unit->m_pModel && unit->m_pModel->m_iSelection)
            squad->SetSelectionFlag(1);
    }
    // Saved squad targets wait on their members until the squads exist again.
    for (BLUnit* unit : g_pUnitRoster->m_Units)
        if (unit && unit->m_pSquadMousePointUnit)
            unit->HandSquadTargetOver();
}

void BLAI::UpdateSquads() {
    if (m_iFrameCounter % 3 != 0)
        return;
    for (const auto& squad : m_Squads)
        if (squad)
            squad->UpdateRingDecals();
}

void BLAI::LaunchAirStrike(BLPlayer* player, const D3DXVECTOR3& target, float spread, int count) {
    if (!player || !g_pBLAllUnits)
        return;
    // Only the map's width is measured, and it serves as the limit for both x and z. Without a map
    // it is 0.
    const float w =
        m_pWalkableMap ? static_cast<float>(m_pWalkableMap->m_iWidth) * m_pWalkableMap->m_fCellSizeX
                       : 0.0f;
    // The wave enters from the edge farthest from the target (the first on a tie).
    const float distances[4] = {target.x, w - target.x, target.z, w - target.z};
    // With w = 1000 and a target at x 200, z 700 the distances are 200, 800, 700 and 300. Edge 1
    // wins, so the wave starts at x = 1000 with a random z.
    int edge = 0;
    for (int i = 1; i < 4; ++i)
        if (distances[i] > distances[edge])
            edge = i;
    const float r0 = Zelkor::ZK.Math.GetRandomMinMax(0.0f, w);
    D3DXVECTOR3 start(0.0f, 0.0f, 0.0f);
    switch (edge) {
    case 0:
        start = D3DXVECTOR3(0.0f, 0.0f, r0);
        break;
    case 1:
        start = D3DXVECTOR3(w, 0.0f, r0);
        break;
    case 2:
        start = D3DXVECTOR3(r0, 0.0f, 0.0f);
        break;
    default:
        start = D3DXVECTOR3(r0, 0.0f, w);
        break;
    }
    D3DXVECTOR3 d = target - start;
    Zelkor::ZK.Math.Normalize(d);
    const D3DXVECTOR3 runEnd = start + d * w * 1.4f;
    D3DXVECTOR3 side(0.0f, 0.0f, 0.0f);
    // The horizontal direction across the flight path, along which the bombers are spread.
    Zelkor::ZK.Math.CrossProduct(side, d, D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    Zelkor::ZK.Math.Normalize(side);

    const int type = player->m_iCombatSide == 1 ? BomberHumans : BomberDemons;
    BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    // Without a local player nothing counts as friendly, and the bombers get the other side's
    // ownership.
    const bool friendly = local && (player == local || player->IsAlly(local->m_iNumber));
    const BLOwnership ownership =
        friendly ? BLOwnership::LocalUncounted : BLOwnership::OtherUncounted;
    // Degrees about the vertical axis: flying along +z gives 0, along +x gives 90.
    float yaw = 0.0f;
    if (d.z == 0.0f)
        yaw = d.x >= 0.0f ? 90.0f : -90.0f;
    else
        yaw = std::atan2(d.x, d.z) * 180.0f / D3DX_PI;

    for (int i = 0; i < count / 2; ++i) {
        // The same lateral offset moves a bomber's start and its run end, so its path stays
        // parallel to the wave's, while the jitter moves only its bombing point.
        const float r = Zelkor::ZK.Math.GetRandomMinMax(-spread, spread);
        const D3DXVECTOR3 lateral = side * r;
        const D3DXVECTOR3 jitter = BL_Util::GetRandomOffsetXZ(spread);
        BLUnit* bomber = g_pBLAllUnits->CreateUnit(type, "BombingUnit", player->m_iNumber, false);
        if (!bomber)
            continue; // reported by the factory
        bomber->SetPosition(start + lateral);
        bomber->SetRotation(D3DXVECTOR3(0.0f, yaw, 0.0f));
        bomber->SetOwnership(ownership, 1);
        if (g_pUnitRoster)
            g_pUnitRoster->AddUnit(bomber);
        const float m = bomber->m_pModel ? bomber->m_pModel->m_vModelExtents.z : 0.0f;
        const D3DXVECTOR3 bombing = target + jitter;
        bomber->StartStrikeRun(bombing, runEnd + lateral, m * 0.5f);
        if (BLSquad* squad = bomber->GetSquad())
            UnitsSend(squad->m_Members, bombing, D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
        else
            SendUnitToPoint(bomber, bombing);
        // The next bomber starts two of this one's m further back along the path, which staggers
        // the wave. With m = 30 that is 60 units.
        start -= d * 2.0f * m;
    }
}
