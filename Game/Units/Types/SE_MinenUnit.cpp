// The mine layers' shared base (SE_MinenUnit.h).
#include "Simulation/Core/BL_MatchEvents.h"
#include "Units/Types/SE_MinenUnit.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Environment/BL_Terrain.h"

namespace {

constexpr int MineUpgrade = 4;
constexpr float GunSpeed = 10000.0f;
constexpr float GunLift = 200.0f;
constexpr float GunFlashScale = 3.0f;

// The zero vector stands for no order, so one nonzero coordinate is enough to count as one, and an
// order at the exact origin reads as none.
bool HasLayOrder(const D3DXVECTOR3& point) {
    return point.x != 0.0f || point.y != 0.0f || point.z != 0.0f;
}

// A random fraction 0..1 from the game's rand (0 to 32767).
float RandomFraction() {
    // Both ends can occur: a draw of 0 gives 0 and the largest draw gives exactly 1.
    return static_cast<float>(Platform::WinRand()) / static_cast<float>(Platform::WIN_RAND_MAX);
}

// The first free slot from a random start, walking cyclically.
int TakeSlot(const bool* taken, int n) {
    // n must be above 0 because of the modulo. The walk takes at most n steps, so it ends even
    // with every slot taken and then returns its start. With n = 3, slot 1 taken and a start of 1,
    // it returns 2.
    int slot = Platform::WinRand() % n;
    for (int i = 0; i < n && taken[slot]; ++i)
        slot = (slot + 1) % n;
    return slot;
}

} // namespace

TXMLNode* SEMinenUnit::SaveState(TXMLNode* parent) {
    TXMLNode* element = BLBigUnit::SaveState(parent);
    if (TXMLNode* state = element ? GetStateElement(element, true) : nullptr)
        state->AddChildInt("m_iNumMines", m_iMines);
    return element;
}

void SEMinenUnit::LoadState(TXMLNode* node) {
    BLBigUnit::LoadState(node);
    // Without the state element the count stays as it was; an element that lacks the child falls
    // back to the current count.
    TXMLNode* state = GetStateElement(node, false);
    if (!state)
        return;
    // A negative count from a damaged file would never lay anything anyway.
    m_iMines = std::max(state->GetChildInt("m_iNumMines", m_iMines), 0);
}

bool SEMinenUnit::Update(float ticks) {
    const bool result = BLBigUnit::Update(ticks);
    // Mines go down where the carrier stops, once its move is over.
    if (HasLayOrder(m_vMineTarget) && !m_bSent && !m_bPathRequested && m_FinishPoints.empty() &&
        m_PendingDestinations.empty() && m_iUnitState != BLUnitState::Move) {
        LayMines();
        // Clearing the order makes it count once; otherwise each later update at rest would lay
        // again.
        m_vMineTarget = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    return result;
}

void SEMinenUnit::LayMines() {
    const int n = std::min(m_iMines, MinesPerLay);
    // With no mine left nothing is laid (and nothing divides by zero); the
    // sound still plays, as the order was heard.
    if (n > 0) {
        const float r = m_fCollisionRadius;
        // n cells span the side of 4r: with r = 3 a cell is 4 wide for three mines and 12 for a
        // single one.
        const float cell = 4.0f * r / static_cast<float>(n);
        bool rows[MinesPerLay] = {}, columns[MinesPerLay] = {};
        D3DXMATRIX rotation;
        Zelkor::ZK.MatrixRotate(&rotation, GetRotation());
        for (int i = 0; i < n; ++i) {
            BLUnit* mine = g_pBLAllUnits
                               ? g_pBLAllUnits->CreateUnit(MineType, "Mine", m_iPlayer, false)
                               : nullptr;
            if (mine) {
                mine->SetOwnership(BLOwnership::Reset, 1);
                if (g_pUnitRoster)
                    g_pUnitRoster->AddUnit(mine);
            }
            // The mine is spent even if its creation failed, and the random draws below are made
            // either way.
            --m_iMines;
            // A row is used once per lay, so two mines never share a cell even when they share a
            // column.
            const int row = TakeSlot(rows, n);
            rows[row] = true;
            const int column = TakeSlot(columns, n);
            // Only odd columns are used up, so even ones may be taken again.
            if (column % 2 == 1)
                columns[column] = true;
            const float fx = RandomFraction(), fz = RandomFraction();
            // The jitter covers three quarters of a cell, and subtracting 2r centres the square on
            // the carrier. With r = 3 and n = 3, row 2 gives 8 + (0 to 3) - 6, so 2 to 5, inside
            // the edge at 6.
            const D3DXVECTOR3 local(cell * float(row) + fx * cell * 0.75f - 2.0f * r, 0.0f,
                                    cell * float(column) + fz * cell * 0.75f - 2.0f * r);
            D3DXVECTOR3 offset;
            D3DXVec3TransformCoord(&offset, &local, &rotation);
            D3DXVECTOR3 at = offset + GetPosition();
            if (g_pBLTerrain)
                at.y = g_pBLTerrain->GetHeight(at.x, at.z);
            if (mine)
                mine->SetPosition(at);
        }
    }
    BLMatchEvents::CueNamed(GetPosition(), "con_set_mine.wav");
}

void SEMinenUnit::ApplyMineUpgrade() {
    // Sets the count instead of adding to it, so calling this again refills a partly emptied
    // carrier to 9.
    if (m_pPlayer && m_pPlayer->m_Upgrades[MineUpgrade].IsComplete)
        m_iMines = UpgradedMines;
}

void SEMinenUnit::RenderBurst(int pass, const D3DXMATRIX* frame, bool* fired, const float* times,
                              int count, int smokeDescriptor) {
    if (pass != 0 || m_iCurrentSlot != 10 || IsInStasis() || !frame)
        return;
    for (int shot = 0; shot < count; ++shot) {
        // Several shots can go off in one call when a long frame passes more than one of their
        // times; the flags stop repeats within the cycle.
        if (fired[shot] || !IsAnimationTimePassed(times[shot]))
            continue;
        D3DXVECTOR3 to(0.0f, 0.0f, 0.0f);
        GetAimPoint(to);
        if (const BLUnit* enemy = GetCurrentEnemy())
            to = enemy->GetPosition();
        to.y += GunLift;
        if (g_pEffectSpawner)
            BLFactionShot::SetOwner(*g_pEffectSpawner->FireTracerBullet(
                                        BLFactionShot::FramePosition(*frame), to, GunSpeed),
                                    *this);
        fired[shot] = true;
        BLFactionVehicle::ShowFlash(*this, *frame, GunFlashScale);
        BLFactionVehicle::ShowLight(*this, *frame, BLFactionVehicle::LightFade);
        if (shot == count - 1 && m_bDrawn)
            BLEffects::EmitterAt(BLFactionShot::FramePosition(*frame), smokeDescriptor);
    }
}

bool SEMinenUnit::EndBurst(bool* fired, int count) {
    // While the cycle still runs the flags must stay set, or shots already fired would fire again.
    if (!BLFactionShot::EndRangedCycle(*this, true))
        return false;
    std::fill(fired, fired + count, false);
    return true;
}
