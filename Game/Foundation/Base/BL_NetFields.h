// Field encodings of a game message body beyond the bit stream's plain
// numbers: texts, packed vectors and their normalised components. Readers
// never trust the bytes: each returns false when the message ends early or a
// value is out of its range, and leaves the caller to drop the message. The
// units write their own messages with them; the network implements them
// (Net/BL_NetFields.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "D3DX/Math/D3DX9Math.h"
#include "Net/BitStream.h"

// The longest text a message carries: its length travels in one byte.
constexpr std::size_t BLNetMaxStringLength = 255;
// The net id that names no object.
constexpr std::int32_t BLNetNoObject = 2147483647;
// The largest coordinate a message may carry, whatever the map.
constexpr float BLNetMaxCoordinate = 1.0e6f;

// One length byte, then the bytes; longer texts are cut to 255 bytes so that
// the length always matches what follows.
void BLNetWriteString(BitStream& stream, const std::string& text);
// False (logged as "<Net:FailToReadString>", text empty) when the message
// ends before the text does.
bool BLNetReadString(BitStream& stream, std::string& text);

// A component in [-1, 1] as 16 bits.
void BLNetWriteNormFloat(BitStream& stream, float value);
bool BLNetReadNormFloat(BitStream& stream, float& value);

// The packed vector: float32 length, then (only when it is above 0) each
// component divided by the length as a normalised 16-bit value. A finite
// vector longer than the largest float goes out with that length.
void BLNetWriteVector(BitStream& stream, const D3DXVECTOR3& v);
// False when the message ends early or the length is not a finite value >= 0.
bool BLNetReadVector(BitStream& stream, D3DXVECTOR3& v);

// Three float32s, as the senders of positions, offsets and angles write them.
void BLNetWriteRawVector(BitStream& stream, const D3DXVECTOR3& v);

// True for a point the game can place things at: finite, x and z within one
// map size of the loaded map (within the world bound of effect messages when
// no map is loaded), and a height within that bound. Points from the peer
// that become world positions must pass it: the terrain's decals and grids
// cannot place things arbitrarily far away.
bool BLNetOnMap(const D3DXVECTOR3& point);
