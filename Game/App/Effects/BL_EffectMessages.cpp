/*
 * Turns the bytes of a peer's effect message into a checked Message. Read takes the id byte,
 * decodes the fields in the order that id prescribes, insists that the bytes end exactly there,
 * and only then holds the values against the limits. A refusal goes through Fail, which gives the
 * caller a reason to log. The output is filled while decoding, so its fields count only when Read
 * returns true.
 */
#include "App/Effects/BL_EffectMessages.h"

#include <cmath>
#include <cstring>

namespace BLEffectMessages {

namespace {

// Fields are 32 bits, least significant byte first, after the id byte.
class Reader {
public:
    // The size must be at least 1, because reading starts behind the id byte; Read checks this
    // first.
    Reader(const std::uint8_t* data, std::size_t size) : m_pData(data), m_nSize(size) {}
    bool Int(int& value) {
        std::uint32_t bits = 0;
        if (!Bits(bits))
            return false;
        // The bits are taken as two's complement, so FF FF FF FF reads as -1.
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    bool Float(float& value) {
        std::uint32_t bits = 0;
        if (!Bits(bits))
            return false;
        // Copies the bit pattern without converting it: bytes 00 00 80 3F give 0x3F800000, which
        // is 1.0f. NaN and infinity pass here and are caught later by InRange.
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool Vector(D3DXVECTOR3& value) { return Float(value.x) && Float(value.y) && Float(value.z); }
    bool AtEnd() const { return m_nOffset == m_nSize; }

private:
    bool Bits(std::uint32_t& bits) {
        // The subtraction is unsigned and holds only while the offset stays within the size. A
        // failed read leaves the offset where it was.
        if (m_nSize - m_nOffset < 4)
            return false;
        bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<std::uint32_t>(m_pData[m_nOffset + i]) << (8 * i);
        m_nOffset += 4;
        return true;
    }

    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nOffset = 1; // past the id
};

// Both bounds are inclusive; NaN and infinities fail whatever the bounds are.
bool InRange(float value, float low, float high) {
    return std::isfinite(value) && value >= low && value <= high;
}

bool IsPlace(const D3DXVECTOR3& v) {
    return InRange(v.x, -MaxCoordinate, MaxCoordinate) &&
           InRange(v.y, -MaxCoordinate, MaxCoordinate) &&
           InRange(v.z, -MaxCoordinate, MaxCoordinate);
}

// Returns false in every case, so a check can set the reason and leave in one statement.
bool Fail(std::string& why, const char* text) {
    why = text;
    return false;
}

} // namespace

// Ids 178 to 181 are accepted as one run; an id added inside or beside it needs a case in both
// switches of Read.
bool IsEffectMessage(int id) {
    return id == SpaceWarp || id == ExplosionWave || (id >= TimeGhost && id <= TimeReturn);
}

bool Read(const std::uint8_t* data, std::size_t size, int peerNetId, Message& out,
          std::string& why) {
    out = Message{};
    if (!data || size < 1)
        return Fail(why, "empty message");
    out.Id = data[0];
    if (!IsEffectMessage(out.Id))
        return Fail(why, "not an effect message");
    Reader in(data, size);
    bool read = in.Vector(out.Position);
    // The field order of each case must match what the spawner of that effect writes. Every field
    // is four bytes, so a change on one side alone shifts all that follow.
    switch (out.Id) {
    case SpaceWarp:
        read = read && in.Vector(out.Rotation) && in.Vector(out.Scale);
        break;
    case ExplosionWave:
        read = read && in.Float(out.Radius);
        break;
    case TimeGhost:
        // The kind and the owner come before the position.
        in = Reader(data, size);
        // The fresh reader starts behind the id again and the result is assigned anew, which
        // discards the vector read above the switch: it had taken the kind and owner for
        // coordinates. A whole ghost message is 1 + 7 * 4 = 29 bytes.
        read = in.Int(out.Kind) && in.Int(out.OwnerNetId) && in.Vector(out.Position) &&
               in.Float(out.Direction) && in.Float(out.Spread);
        break;
    case StopTime:
        read = read && in.Float(out.Radius) && in.Float(out.Height);
        break;
    case ProtectionShield:
        read = read && in.Float(out.Width) && in.Float(out.Height) && in.Float(out.Duration) &&
               in.Int(out.OwnerNetId);
        break;
    case TimeReturn:
        read = read && in.Int(out.OwnerNetId);
        break;
    }
    if (!read)
        return Fail(why, "message too short");
    // A space warp is exactly 1 + 9 * 4 = 37 bytes; a 38th byte drops it.
    if (!in.AtEnd())
        return Fail(why, "message too long");
    if (!IsPlace(out.Position))
        return Fail(why, "position out of the world");

    switch (out.Id) {
    case SpaceWarp:
        if (!InRange(out.Rotation.x, -MaxWarpRotation, MaxWarpRotation) ||
            !InRange(out.Rotation.y, -MaxWarpRotation, MaxWarpRotation) ||
            !InRange(out.Rotation.z, -MaxWarpRotation, MaxWarpRotation))
            return Fail(why, "rotation out of range");
        if (!InRange(out.Scale.x, 0.0f, MaxWarpScale) ||
            !InRange(out.Scale.y, 0.0f, MaxWarpScale) || !InRange(out.Scale.z, 0.0f, MaxWarpScale))
            return Fail(why, "scale out of range");
        return true;
    case ExplosionWave:
        if (!InRange(out.Radius, 0.0f, MaxWaveRadius))
            return Fail(why, "radius out of range");
        return true;
    case TimeGhost:
        if (out.Kind < 0 || out.Kind >= GhostKinds)
            return Fail(why, "unknown portal kind");
        if (out.OwnerNetId != peerNetId)
            return Fail(why, "owner is not the peer's player");
        if (!InRange(out.Direction, -MaxGhostDirection, MaxGhostDirection))
            return Fail(why, "direction out of range");
        if (!InRange(out.Spread, 0.0f, MaxGhostSpread))
            return Fail(why, "spread out of range");
        return true;
    case StopTime:
        if (!InRange(out.Radius, 0.0f, MaxStopTimeRadius) ||
            !InRange(out.Height, 0.0f, MaxStopTimeHeight))
            return Fail(why, "zone size out of range");
        return true;
    case ProtectionShield:
        if (!InRange(out.Width, 0.0f, MaxShieldSize) || !InRange(out.Height, 0.0f, MaxShieldSize))
            return Fail(why, "shield size out of range");
        if (!InRange(out.Duration, 0.0f, MaxShieldDuration))
            return Fail(why, "duration out of range");
        // A shield may also belong to nobody, which the sender writes as NoPlayerNetId; ghosts and
        // time returns may not.
        if (out.OwnerNetId != peerNetId && out.OwnerNetId != NoPlayerNetId)
            return Fail(why, "owner is not the peer's player");
        return true;
    case TimeReturn:
        if (out.OwnerNetId != peerNetId)
            return Fail(why, "owner is not the peer's player");
        return true;
    }
    // Reached only if IsEffectMessage accepts an id that has no case above, which is then dropped.
    return Fail(why, "not an effect message");
}

} // namespace BLEffectMessages
