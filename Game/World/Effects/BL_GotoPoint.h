// The coloured ring that marks where units were sent: it shrinks from 220 to
// 100 units in about 0.32 s and stays until its life ends after about 0.59 s.
// Markers are pooled: a finished marker goes back to the free list and the
// next Show takes the first free one.
#pragma once

#include <cstddef>
#include <vector>

#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKEngineResource;
}

class BLGotoPoint : public BLBaseObject {
public:
    static constexpr std::size_t PoolReserve = 16;
    static constexpr float LifeSpeed = 1.7f; // life per second
    static constexpr float StartRadius = 220.0f, MinRadius = 100.0f;

    BLGotoPoint();
    ~BLGotoPoint() override;
    BLGotoPoint(const BLGotoPoint&) = delete;
    BLGotoPoint& operator=(const BLGotoPoint&) = delete;

    // A marker of the colour (red, green, blue on 0..255) at the position,
    // running in the animator.
    static BLGotoPoint* Show(const D3DXVECTOR3& colour, const D3DXVECTOR3& position);
    // Deletes every pooled marker (the animator's shutdown).
    static void DeletePool();
    // Back to the pool instead of deleted.
    void Kill() override;

    bool Update(float frameTime) override;
    void Render() override;
    // The ring's radius for the current life.
    float GetRingRadius() const;

    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    float m_Color[3] = {255.0f, 255.0f, 255.0f};
    float m_fLife = 1.0f;
    Zelkor::ZKEngineResource* m_pResource = nullptr;

    static inline std::vector<BLGotoPoint*> s_Pool;

private:
    // Frees what is still pooled when the program ends without the
    // animator's shutdown (a world that was never started, an early exit).
    struct PoolKeeper {
        PoolKeeper() = default;
        PoolKeeper(const PoolKeeper&) = delete;
        PoolKeeper& operator=(const PoolKeeper&) = delete;
        ~PoolKeeper() { DeletePool(); }
    };
    static inline PoolKeeper s_PoolKeeper;
};
