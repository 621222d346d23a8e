// The checked field reader, the look-ups every handler shares and the unit
// replication that both endpoint tables list (the end that controls a unit
// sends its changes, the other end applies them).
#include "Net/BL_NetMessages.h"

#include <cmath>

#include "Foundation/Base/BL_NetBaseObject.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_AppServices.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BL_NetEndpoint.h"
#include "Foundation/Base/BL_NetFields.h"
#include "Net/BL_NetRemoteChange.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BigUnit.h"

// ---- The reader ----

std::int32_t BLNetReader::Int() {
    std::int32_t value = 0;
    // The failure is sticky: once a read fails, this and the later calls skip the stream and
    // return their default value. A handler can therefore read all its fields in a row and test
    // Ok() once, before it uses any of them.
    if (m_bOk && !m_Stream.Read(value))
        m_bOk = false;
    return m_bOk ? value : 0;
}

// The default after a failure is BLNetNoObject instead of zero.
std::uint32_t BLNetReader::NetId() {
    std::uint32_t value = BLNetNoObject;
    if (m_bOk && !m_Stream.Read(value))
        m_bOk = false;
    return m_bOk ? value : BLNetNoObject;
}

bool BLNetReader::Bool() {
    bool value = false;
    if (m_bOk && !m_Stream.Read(value))
        m_bOk = false;
    return m_bOk && value;
}

float BLNetReader::Float() {
    float value = 0.0f;
    // NaN and infinity fail the message just as a short read does, so a handler that has tested
    // Ok() can pass the value on as a finite number.
    if (m_bOk && (!m_Stream.Read(value) || !std::isfinite(value)))
        m_bOk = false;
    return m_bOk ? value : 0.0f;
}

D3DXVECTOR3 BLNetReader::Vector() {
    D3DXVECTOR3 v(0.0f, 0.0f, 0.0f);
    if (m_bOk && !BLNetReadVector(m_Stream, v))
        m_bOk = false;
    // Each component is at most the length, which is finite: the product may
    // still overflow only for lengths near the float's end.
    if (m_bOk && !(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)))
        m_bOk = false;
    return m_bOk ? v : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// The components are read into named locals because C++ leaves the evaluation order of constructor
// arguments open, while the message holds x, y and z in that order. A failed component comes back
// as zero, so only Ok() tells whether the vector means anything.
D3DXVECTOR3 BLNetReader::RawVector() {
    const float x = Float();
    const float y = Float();
    const float z = Float();
    return D3DXVECTOR3(x, y, z);
}

// The map test comes after the finite test inside Vector(), so BLNetOnMap sees only finite
// numbers. The origin returned on failure is a filler and not a place to use.
D3DXVECTOR3 BLNetReader::Point() {
    const D3DXVECTOR3 v = Vector();
    if (m_bOk && !BLNetOnMap(v))
        m_bOk = false;
    return m_bOk ? v : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

D3DXVECTOR3 BLNetReader::RawPoint() {
    const D3DXVECTOR3 v = RawVector();
    if (m_bOk && !BLNetOnMap(v))
        m_bOk = false;
    return m_bOk ? v : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

// The returned text alone does not tell a failed read from a good one; Ok() does.
std::string BLNetReader::String() {
    std::string text;
    if (m_bOk && !BLNetReadString(m_Stream, text))
        m_bOk = false;
    return text;
}

std::int32_t BLNetReader::Count(std::size_t bitsEach) {
    const std::int32_t count = Int();
    // The count is held against what the packet can still contain before a caller loops or
    // reserves memory by it: 100 elements of 32 bits need 3200 bits, so with 800 bits left the
    // message fails. The negative test must come first, since the cast would turn -1 into a huge
    // unsigned number.
    if (m_bOk && (count < 0 ||
                  static_cast<std::size_t>(count) * bitsEach > m_Stream.GetNumberOfUnreadBits()))
        m_bOk = false;
    return m_bOk ? count : 0;
}

std::string BLNetReader::Bytes(std::int32_t count) {
    std::string text;
    // The size is checked before the resize, so a count from the peer cannot ask for a buffer
    // larger than the rest of the packet. A count of 10 needs 80 unread bits.
    if (!m_bOk || count < 0 ||
        static_cast<std::size_t>(count) * 8 > m_Stream.GetNumberOfUnreadBits()) {
        m_bOk = false;
        return text;
    }
    text.resize(static_cast<std::size_t>(count));
    m_Stream.ReadBytes(text.data(), text.size());
    return text;
}

// ---- Look-ups ----

namespace BLNetMessages {

BLUnit* FindUnit(std::uint32_t netId) {
    if (netId == BLNetBaseObject::NoNetId)
        return nullptr;
    // The dynamic_cast gives null both for a missing object and for one that is no unit, so
    // callers need a single null test.
    return dynamic_cast<BLUnit*>(BLNetBaseObject::FindByNetId(netId));
}

BLPlayer* FindPlayer(std::int32_t number) {
    if (!g_pBLGameProcess || (number != 0 && number != 1))
        return nullptr;
    // The player is matched by its own number, not by its place in the list, and empty entries are
    // skipped.
    for (auto& player : g_pBLGameProcess->m_Players)
        if (player && player->m_iNumber == number)
            return player.get();
    return nullptr;
}

BLPlayer* FindPlayerByNetId(std::int32_t netId) {
    if (!g_pBLGameProcess || netId < 0 || netId > 1)
        return nullptr;
    // m_iNetOwner is the machine's id in the network game and is separate from m_iNumber, which
    // FindPlayer compares. The two must not be swapped: net ids carry the owner, while CreateUnit
    // takes the player number.
    for (auto& player : g_pBLGameProcess->m_Players)
        if (player && player->m_iNetOwner == netId)
            return player.get();
    return nullptr;
}

BLPlayer* RemotePlayer() {
    // The client's network player id is 1.
    return FindPlayerByNetId(1);
}

void LogMessage(const std::string& text) {
    // Without a game state or its services the line goes to the main log, so this can be called at
    // any time. The text is passed through "%s" so that a percent sign in it is not read as a
    // format.
    if (g_pGameState && g_pGameState->Services())
        g_pGameState->Services()->GetNetworkLog().Write(1, "%s", text.c_str());
    else
        BL_Util::GetMainLog().Message("%s", text.c_str());
}

namespace {

// The network player id of the joining machine.
constexpr std::int32_t ClientNetId = 1;

// The owner a net id names (its bits 26-30).
std::int32_t OwnerOf(std::uint32_t netId) {
    // For example, 0x04000005 gives 1, the client, and 0x00000005 gives 0. The mask leaves out bit
    // 31.
    return static_cast<std::int32_t>((netId >> 26) & 0x1F);
}

// 87: the peer's new unit. The owner bits of its id name the peer's player.
void CreateGameUnit(BLNetReader& in, bool host, const char* endpoint) {
    // The fields are read in message order, and one Ok() test covers all five. No unit exists
    // until every check below has passed.
    const std::uint32_t id = in.NetId();
    const std::int32_t type = in.Int();
    const float health = in.Float();
    const float maxHealth = in.Float();
    const float mana = in.Float();
    if (!in.Ok())
        return BLNetEndpoint::LogDropped(endpoint, IDS_CREATE_GAME_UNIT, "truncated or not finite");
    if (type < 0 || type >= BLAllUnits::NumTypes)
        return BLNetEndpoint::LogDropped(endpoint, IDS_CREATE_GAME_UNIT, "unknown unit type");
    // A repeated announcement of a unit that is still registered ends here, so it neither makes a
    // second unit nor puts two objects under one id.
    if (id == BLNetBaseObject::NoNetId || BLNetBaseObject::FindByNetId(id))
        return BLNetEndpoint::LogDropped(endpoint, IDS_CREATE_GAME_UNIT, "id taken or none");
    if (!g_pBLAllUnits || !g_pUnitRoster)
        return BLNetEndpoint::LogDropped(endpoint, IDS_CREATE_GAME_UNIT, "no unit registry");
    // The client announces only its own player's units.
    if (host && OwnerOf(id) != ClientNetId)
        return BLNetEndpoint::LogDropped(endpoint, IDS_CREATE_GAME_UNIT, "not the client's unit");
    // An owner bit pattern that matches no player gives player number -1.
    const BLPlayer* owner = FindPlayerByNetId(OwnerOf(id));
    const int player = owner ? owner->m_iNumber : -1;
    // The guard is active only on the host and lasts until the function returns, early returns
    // included. On the client it is inactive, and Renew() does nothing.
    BLNetRemoteChange guard(host);
    BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "NetworkUnit", player, true);
    if (!unit)
        return;    // creation reported its own failure
    guard.Renew(); // creation ends with the flag cleared
    unit->SetNetId(id);
    // The id is read back to see whether it was accepted. Without it the peer's later messages
    // could not find this unit, so the unit is deleted before it reaches the AddUnit call.
    if (unit->m_nNetId != id) {
        delete unit;
        return BLNetEndpoint::LogDropped(endpoint, IDS_CREATE_GAME_UNIT, "id refused");
    }
    unit->SetOwnership(BLOwnership::LocalCounted, 1);
    unit->SetHealth(health);
    unit->SetMaxHealth(maxHealth);
    unit->SetCurrentMana(mana);
    // The unit joins the roster last, with its id, ownership and values already set.
    g_pUnitRoster->AddUnit(unit);
    LogMessage(std::string("Got IDS_CREATE_GAME_UNIT, type : ") + BLAllUnits::GetTypeName(type) +
               "  network id: " + std::to_string(id));
}

} // namespace

// True means the message id belongs here, even when the message was dropped as malformed or
// unusable; false leaves the id to the caller's other handlers. Each case reads all its fields,
// tests Ok(), then tests the unit, and only then changes anything.
bool HandleReplication(BitStream& reader, int messageId, bool host, const char* endpoint) {
    BLNetReader in(reader);
    // Creation is handled apart because its id must not name an existing object, while the
    // messages below need one that does.
    if (messageId == IDS_CREATE_GAME_UNIT) {
        CreateGameUnit(in, host, endpoint);
        return true;
    }
    // This first switch turns foreign ids away before any field is read, so the stream is still at
    // its start when false is returned.
    switch (messageId) {
    case IDS_UNIT_SET_POSITION:
    case IDS_UNIT_SET_ROTATION:
    case IDS_UNIT_SET_SCALE:
    case IDS_UNIT_ROTATE:
    case IDS_UNIT_PLAY_ANIMATION:
    case IDS_UNIT_SET_OWNERSHIP:
    case IDS_UNIT_SET_MANA:
    case IDS_UNIT_ATTACK_TARGET:
    case IDS_UNIT_ROTATE_TURRET:
    case IDS_UNIT_SET_STATE:
        break;
    default:
        return false;
    }
    const std::uint32_t id = in.NetId();
    // A missing unit is not reported yet: the cases first read their fields, so a short message is
    // logged as truncated and not as an unknown unit. A client's message about a unit it does not
    // own has the pointer cleared below and ends in the same "unknown unit" report.
    BLUnit* unit = FindUnit(id);
    // The client changes only the units it controls: its own player's.
    if (host && unit && OwnerOf(unit->m_nNetId) != ClientNetId)
        unit = nullptr;
    switch (messageId) {
    case IDS_UNIT_SET_POSITION:
    case IDS_UNIT_SET_ROTATION:
    case IDS_UNIT_SET_SCALE:
    case IDS_UNIT_ROTATE: {
        // The unit's senders write these as three floats.
        const D3DXVECTOR3 v = in.RawVector();
        // Only a position has to lie on the map; a rotation, scale or turn may be any three finite
        // floats. Fail() sends an off-map position to the shared drop at the end of the function.
        if (messageId == IDS_UNIT_SET_POSITION && in.Ok() && !BLNetOnMap(v))
            in.Fail();
        if (!in.Ok())
            break;
        // The comma expression logs the drop and still returns true, since the id was recognised.
        if (!unit)
            return BLNetEndpoint::LogDropped(endpoint, messageId, "unknown unit"), true;
        if (messageId == IDS_UNIT_SET_POSITION)
            unit->SetPosition(v);
        else if (messageId == IDS_UNIT_SET_ROTATION)
            unit->SetRotation(v);
        else if (messageId == IDS_UNIT_SET_SCALE)
            unit->SetScale(v);
        else
            unit->Rotate(v);
        return true;
    }
    case IDS_UNIT_PLAY_ANIMATION: {
        const std::int32_t slot = in.Int();
        const bool loop = in.Bool();
        const float speed = in.Float();
        if (!in.Ok())
            break;
        if (!unit)
            return BLNetEndpoint::LogDropped(endpoint, messageId, "unknown unit"), true;
        unit->PlayAnimation(slot, loop, speed);
        return true;
    }
    case IDS_UNIT_SET_OWNERSHIP:
    case IDS_UNIT_SET_STATE: {
        const std::int32_t value = in.Int();
        if (!in.Ok())
            break;
        if (!unit)
            return BLNetEndpoint::LogDropped(endpoint, messageId, "unknown unit"), true;
        if (messageId == IDS_UNIT_SET_OWNERSHIP)
            unit->SetOwnership(static_cast<BLOwnership>(value), 1);
        else
            unit->SetUnitState(static_cast<BLUnitState>(value));
        return true;
    }
    case IDS_UNIT_SET_MANA:
    case IDS_UNIT_ROTATE_TURRET: {
        const float value = in.Float();
        if (!in.Ok())
            break;
        if (!unit)
            return BLNetEndpoint::LogDropped(endpoint, messageId, "unknown unit"), true;
        // Mana applies to any unit, but a turret needs a BLBigUnit. For another unit the message
        // is logged as dropped and still counts as handled.
        if (messageId == IDS_UNIT_SET_MANA) {
            unit->SetCurrentMana(value);
        } else if (auto* vehicle = dynamic_cast<BLBigUnit*>(unit)) {
            vehicle->RotateTurret(value);
        } else {
            BLNetEndpoint::LogDropped(endpoint, messageId, "not a vehicle");
        }
        return true;
    }
    case IDS_UNIT_ATTACK_TARGET: {
        const std::uint32_t targetId = in.NetId();
        const std::int32_t mode = in.Int();
        if (!in.Ok())
            break;
        if (!unit)
            return BLNetEndpoint::LogDropped(endpoint, messageId, "unknown unit"), true;
        BLUnit* target = FindUnit(targetId);
        // NoNetId is a valid target and clears the current enemy by passing null on. Any other id
        // that finds no unit drops the whole message, so the unit keeps the enemy and mode it had.
        if (!target && targetId != BLNetBaseObject::NoNetId)
            return BLNetEndpoint::LogDropped(endpoint, messageId, "unknown target"), true;
        // SetCurrentEnemy keeps the target's load id and position.
        unit->SetCurrentEnemy(target);
        // The enemy and the mode are set before OnAttackOrder runs, so the order starts from the
        // new values.
        unit->SetActionMode(mode);
        unit->OnAttackOrder();
        return true;
    }
    default:
        break;
    }
    // The cases break to this point when the reader has failed, before they have changed the unit.
    BLNetEndpoint::LogDropped(endpoint, messageId, "truncated or not finite");
    return true;
}

} // namespace BLNetMessages
