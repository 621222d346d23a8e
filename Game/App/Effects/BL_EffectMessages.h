// The network messages that replicate the abilities' effects: their ids, the
// limits a peer's values must keep, and the reader that checks a received
// message before any spawner sees it. A peer is not trusted: a kind outside
// the portal table, a vector that is not finite, a size beyond what the
// ability itself makes or an owner that is not the peer's own player drops
// the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/Base/BL_NetFields.h"
#include "Foundation/Base/BL_AbilityTable.h"
#include "D3DX/Math/D3DX9Math.h"

namespace BLEffectMessages {

constexpr int SpaceWarp = 128;
constexpr int ExplosionWave = 176;
constexpr int TimeGhost = 178;
constexpr int StopTime = 179;
constexpr int ProtectionShield = 180;
constexpr int TimeReturn = 181;
constexpr int SendMode = 4099;

// The largest values the abilities make themselves.
constexpr float MaxCoordinate = BLNetMaxCoordinate;
constexpr float MaxWaveRadius = 2000.0f;
constexpr float MaxStopTimeRadius = 3000.0f;
constexpr float MaxStopTimeHeight = 1000.0f;
constexpr float MaxShieldSize = 20000.0f;
constexpr float MaxShieldDuration = 10.0f;
constexpr float MaxGhostSpread = 3000.0f;
constexpr float MaxGhostDirection = 4.0f * 3.14159265f;
constexpr float MaxWarpScale = 4.0f;
constexpr float MaxWarpRotation = 360.0f;
constexpr int GhostKinds = NumPortalKinds;
constexpr int NoPlayerNetId = 2; // the shield of an owner no player has

// One received message, its fields as the spawners take them.
struct Message {
    int Id = 0;
    D3DXVECTOR3 Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 Rotation{0.0f, 0.0f, 0.0f}; // 128
    D3DXVECTOR3 Scale{0.0f, 0.0f, 0.0f};    // 128
    float Radius = 0.0f;                    // 176, 179
    float Height = 0.0f;                    // 179, 180
    float Width = 0.0f;                     // 180
    float Duration = 0.0f;                  // 180
    int Kind = 0;                           // 178
    int OwnerNetId = 0;                     // 178, 180, 181
    float Direction = 0.0f;                 // 178
    float Spread = 0.0f;                    // 178
};

bool IsEffectMessage(int id);

// Reads a whole message (its id byte first) sent by the peer whose network
// player id is peerNetId. False, with the reason, when the message is short,
// long or carries a value the peer may not send.
bool Read(const std::uint8_t* data, std::size_t size, int peerNetId, Message& out,
          std::string& why);

} // namespace BLEffectMessages
