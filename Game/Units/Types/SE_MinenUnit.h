// The mine-laying vehicle base of both carriers: it keeps the mines it still
// holds (BLUnit::m_iMines, saved as "m_iNumMines") and a pending lay order
// (BLUnit::m_vMineTarget, the clicked point; zero when none). Once the
// carrier stands still after such an order it lays up to three mines around
// itself, one per row of a square four times its collision radius wide.
#pragma once

#include "Units/Types/BL_BigUnit.h"

class SEMinenUnit : public BLBigUnit {
public:
    static constexpr int MinesPerLay = 3;
    // The mines of a carrier whose player has the mine upgrade.
    static constexpr int UpgradedMines = 9;
    static constexpr int MineType = 15;

    TXMLNode* SaveState(TXMLNode* parent) override;
    void LoadState(TXMLNode* node) override;
    bool Update(float ticks) override;

    // Lays min(mines, 3) mines around the carrier and plays the laying sound.
    void LayMines();

protected:
    // The mine count at set-up: the upgrade gives every new carrier its mines.
    void ApplyMineUpgrade();
    // The carriers' gun (pass 0, during A_Attack_Far_1, not in stasis): each
    // shot of the burst once its time has passed, a tracer from the gun frame
    // at the enemy; the muzzle flash and light only when drawn, and after the
    // last shot the smoke at the muzzle.
    void RenderBurst(int pass, const D3DXMATRIX* frame, bool* fired, const float* times, int count,
                     int smokeDescriptor);
    // The end of an attack cycle (action mode 2 or 0): the burst starts again.
    bool EndBurst(bool* fired, int count);
};
