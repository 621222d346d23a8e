// The game's message ids (byte 0 of every game packet) and the checked reader
// the message handlers take their fields through. A peer is never trusted:
// the reader fails on a short message, a non-finite float or a string longer
// than what is left, and the handler then drops the whole message.
#pragma once

#include <cstdint>
#include <string>

#include "D3DX/Math/D3DX9Math.h"
#include "Net/BL_BitStream.h"

class BLPlayer;
class BLUnit;

enum BLNetMessageId : int {
    IDS_SERVER_HELLO = 82,
    IDS_LOAD_LEVEL = 83,
    IDS_SERVER_LEVEL_LOADED = 84,
    IDS_START_GAME = 85,
    IDS_LOAD_ZKO_OBJECT = 86,
    IDS_CREATE_GAME_UNIT = 87,
    IDS_UNIT_KILL = 88,
    IDS_UNIT_KILL_REMOVED = 89,
    IDS_CREATE_STATIC_ENTITY = 90,
    IDS_EXPLOSION = 91,
    IDS_GAME_TIME = 93,
    IDS_UNIT_SET_POSITION = 95,
    IDS_UNIT_MOVE = 96,
    IDS_UNIT_SET_ROTATION = 97,
    IDS_UNIT_SET_SCALE = 98,
    IDS_UNIT_ROTATE = 99,
    IDS_UNIT_PLAY_ANIMATION = 103,
    IDS_UNIT_SET_OWNERSHIP = 105,
    IDS_UNIT_SET_HEALTH = 106,
    IDS_UNIT_SET_MANA = 107,
    IDS_PLAYER_SET_MINERALS = 111,
    IDS_PLAYER_STATE = 112,
    IDS_UNIT_DEATH = 115,
    IDS_TANK_SHELL = 117,
    IDS_SQUAD_CREATE = 118,
    IDS_SQUAD_REMOVE_UNIT = 119,
    IDS_PLAYER_FORGET_UNIT = 120,
    IDS_UNIT_ATTACK_TARGET = 122,
    IDS_UNIT_SET_SPEED = 123,
    IDS_PLAYER_RESULT = 127,
    IDS_SPACE_WARP = 128,
    IDS_UNIT_ROTATE_TURRET = 129,
    IDS_UNIT_ANIMATION_EVENT = 130,
    IDS_UNIT_EVENT = 131,
    IDS_UNIT_SET_STATE = 132,
    IDS_OBJECT_VALUE = 135,
    IDS_PLAYER_UNDER_ATTACK = 136,
    IDS_UNIT_SET_ABILITY_ACTIVE = 137,
    IDS_CAMERA_LOOK_AT = 138,
    IDS_SERVER_INFO = 142,
    IDS_CLIENT_HELLO = 143,
    IDS_CLIENT_LEVEL_LOADED = 144,
    IDS_CLIENT_READY = 145,
    IDS_CLIENT_SELECTION = 151,
    IDS_CLIENT_ORDER_POINT = 152,
    IDS_CLIENT_ATTACK_UNIT = 153,
    IDS_CLIENT_STOP = 154,
    IDS_CLIENT_CLEAR_ORDERS = 155,
    IDS_CLIENT_MOVE_TOGETHER = 156,
    IDS_CLIENT_COMMAND = 157,
    IDS_SERVER_INFO_REQUEST = 163,
    IDS_UNIT_DELETE = 164,
    IDS_BUILDING_REFRESH_FOOTPRINT = 165,
    IDS_UNIT_SET_DEAD = 166,
    IDS_UNIT_SET_ALPHA = 167,
    IDS_UNIT_SET_FADE_SPEED = 168,
    IDS_UNIT_SET_FADE_MODE = 169,
    IDS_UNIT_EXPIRE = 170,
    IDS_UNIT_STASIS = 171,
    IDS_UNIT_SET_MANA_REGEN = 172,
    IDS_AIR_STRIKE = 173,
    IDS_UNIT_AREA_TARGET = 174,
    IDS_PLAYER_LOST = 175,
    IDS_EXPLOSION_WAVE = 176,
    IDS_ENTITY_DESTROYED = 177,
    IDS_TIME_GHOST = 178,
    IDS_STOP_TIME = 179,
    IDS_PROTECTION_SHIELD = 180,
    IDS_TIME_RETURN = 181,
    IDS_UNIT_SET_IN_TRANSPORT = 187,
    IDS_UNIT_CHANGE_OWNER = 191,
    IDS_RELEASE_NET_ID = 192,
    IDS_UNIT_SET_BUNKER = 193,
    IDS_UNIT_SET_FLAG = 194,
    IDS_BUNKER_ENTER = 195,
    IDS_COVER_LOAD = 196,
};

class BLNetReader {
public:
    explicit BLNetReader(BitStream& stream) : m_Stream(stream) {}

    std::int32_t Int();
    std::uint32_t NetId();
    bool Bool();
    // A finite float32.
    float Float();
    // The packed vector.
    D3DXVECTOR3 Vector();
    // Three finite float32s.
    D3DXVECTOR3 RawVector();
    // The packed vector or three float32s naming a place on the map
    // (BLNetOnMap); any other point fails the message.
    D3DXVECTOR3 Point();
    D3DXVECTOR3 RawPoint();
    // One length byte and the bytes.
    std::string String();
    // A count that must fit the bits left at bitsEach per element.
    std::int32_t Count(std::size_t bitsEach);
    // count raw bytes (the count checked against what is left).
    std::string Bytes(std::int32_t count);

    bool Ok() const { return m_bOk; }
    void Fail() { m_bOk = false; }

private:
    BitStream& m_Stream;
    bool m_bOk = true;
};

namespace BLNetMessages {

// The unit the id names, or null (the object is missing or is no unit).
BLUnit* FindUnit(std::uint32_t netId);
// The player with that number among players 0 and 1, or null; never the
// process's fatal report for an unknown number.
BLPlayer* FindPlayer(std::int32_t number);
// The player whose network player id is netId, or null.
BLPlayer* FindPlayerByNetId(std::int32_t netId);
// The player the remote machine plays (the host's view of the client), or null.
BLPlayer* RemotePlayer();
// Message lines of the network log.
void LogMessage(const std::string& text);

// Unit replication both endpoint tables list; false when the id is not one
// of them. host: the receiver is the host (87 runs under the remote-change
// guard there).
bool HandleReplication(BitStream& reader, int messageId, bool host, const char* endpoint);

} // namespace BLNetMessages
