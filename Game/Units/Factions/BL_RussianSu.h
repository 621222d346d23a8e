// The bomber of the air strike (type 14, "RussianSu"; the Chinese one,
// BL_ChineseQorr3.h, only changes the type): it flies at a height of its own
// that follows the local camera, drops two bombs once it is within reach of
// its bombing point, flies on to its fly-away point and is gone there; it
// banks in turns. Outside a strike run it fights with wing rockets and bombs.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Model/BL_Unit.h"

class BitStream;
class BLTracerBullet;
namespace Zelkor {
class ZKEmitter;
}

class BLRussianSu : public BLFactionAnimated<BLRussianSu, BLUnit> {
public:
    static constexpr int NoMotionValue = 2;
    static constexpr int MessageFlyingPosition = 95;
    static constexpr int MessageBomb = 173;
    // The bombs fall once the bomber is this close in the ground plane.
    static constexpr float BombingReach = 5000.0f;
    static constexpr float MaxBank = 45.0f;
    static constexpr float MainMenuHeight = 2000.0f;
    // The lowest flight above the ground or water, and the height of a
    // far-away camera looking along the ground.
    static constexpr float FloorHeight = 1280.0f;
    static constexpr float HighCameraHeight = 6000.0f;
    static constexpr float HighFlightHeight = 4000.0f;
    static constexpr BLMotionEntry Motions[] = {{0, 0},  {5, 0},  {6, 0}, {7, 0},
                                                {10, 0}, {11, 0}, {14, 1}};

    explicit BLRussianSu(const std::string& name);
    ~BLRussianSu() override;
    BLRussianSu(const BLRussianSu&) = delete;
    BLRussianSu& operator=(const BLRussianSu&) = delete;

    TXMLNode* SaveState(TXMLNode* parent) override;
    void LoadState(TXMLNode* node) override;
    bool Update(float ticks) override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    void SetRotation(const D3DXVECTOR3& angles) override;
    float GetHitTime() const override { return 0.1f; }
    float GetNearHitTime() const override { return 0.1f; }
    void BroadcastEvent(int value, bool send) override;
    // Places the bomber at its match height (MatchHeight), its model at the
    // height the camera asks for (FlightHeight), and tells the peer once it
    // has moved more than 0.1 (message 95).
    void SetPosition(const D3DXVECTOR3& position) override;
    void StartStrikeRun(const D3DXVECTOR3& bombing, const D3DXVECTOR3& flyAway,
                        float radius) override {
        m_vBombingPoint = bombing;
        m_vFlyAwayPoint = flyAway;
        m_fBombingRadius = radius;
    }

    // The height the bomber is shown at over (x, z), kept in m_fFlightHeight.
    float FlightHeight(float x, float z);
    // The height the match flies it at: FlightHeight's without a camera, so
    // that where a player looks never moves the bombs.
    static float MatchHeight(float x, float z);
    // One bomb from start to impact, owned by the bomber (null: the peer's
    // copy, which only shows). Null without an application.
    static BLTracerBullet* LaunchAirStrike(const D3DXVECTOR3& start, BLRussianSu* bomber,
                                           const D3DXVECTOR3& impact);
    // The body of the peer's message 173 after the bomber's id: the start and
    // impact points. The bomb only shows; a short body or a point that is no
    // number is refused (false) and fires nothing.
    static bool HandleBombMessage(BitStream& reader);

    // ---- The strike run; a point of (0, 0, 0) is none ----
    float m_fBombingRadius = 0.0f; // 0: not on a strike run
    D3DXVECTOR3 m_vFlyAwayPoint{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vBombingPoint{0.0f, 0.0f, 0.0f};
    bool m_bExplodePending = true;
    float m_fShotCooldown = 0.0f; // seconds
    Zelkor::ZKEmitter* m_pDamageEmitter = nullptr;
    Zelkor::ZKEmitter* m_pRefractionL = nullptr;
    Zelkor::ZKEmitter* m_pRefractionR = nullptr;
    Zelkor::ZKEmitter* m_pSmokeL = nullptr;
    Zelkor::ZKEmitter* m_pSmokeR = nullptr;
    D3DXMATRIX* m_pCannonFrameR = nullptr; // "dummy_cannon_prim_R"
    D3DXMATRIX* m_pCannonFrameL = nullptr; // "dummy_cannon_prim_L"
    D3DXMATRIX* m_pExplodeFrame = nullptr; // "dummy_explode", also the bomb bay
    D3DXMATRIX* m_pSmokeFrameL = nullptr;  // "dummy_smoke_L"
    D3DXMATRIX* m_pSmokeFrameR = nullptr;  // "dummy_smoke_R"
    float m_fLastYaw = 0.0f;
    float m_fBank = 0.0f; // degrees
    float m_fFlightHeight = 1024.0f;
    // Arrived at the fly-away point: the next logic step removes it, so no
    // walk over the unit list loses it while drawing.
    bool m_bLeavePending = false;
    // Where the peer last heard the bomber was.
    D3DXVECTOR3 m_vLastSentPosition{0.0f, 0.0f, 0.0f};

    // One frame of the banking (elapsed game ticks).
    void UpdateBank(float ticks);

private:
    void Shoot();
    void RunStrike();
    D3DXVECTOR3 BombBay() const;
};
