// Stand-in: the space warp, the distortion ring the application draws over the
// copied scene; it has no look yet and finishes when told to.
#pragma once

class BLSpaceWarpFX {
public:
    virtual ~BLSpaceWarpFX() = default;
    virtual void Start() {}
    virtual void RenderWarp(float /*frameTicks*/) {}
    bool IsFinished() const { return m_bFinished; }

    float m_fSpeed = 0.0f;
    bool m_bFinished = false;
};
