// The network object registry and the object-side id operations.
#include "Foundation/Base/BL_NetBaseObject.h"

#include <algorithm>
#include <memory>

#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Support/BL_AppServices.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Net/BitStream.h"

namespace {

// Maps network ids to live objects through nine slot lists, one for each pair of kind and owner,
// and a map of further ids that lookups try first. An id packs the owner, the kind and a local
// index: the first two pick the list, the last the slot. MakeNetId finds or takes a slot for an
// object, while SetNetId registers it under a given id. The registry must be created first;
// without it, lookups give null and registrations fail. It does not own the objects, which leave
// it in their destructor.
std::unique_ptr<BLNetObjectRegistry>& Registry() {
    static std::unique_ptr<BLNetObjectRegistry> registry;
    return registry;
}

struct Decoded {
    std::uint32_t Owner, Kind, Local;
};

// Bits 26 to 30 hold the owner, 22 to 25 the kind and 0 to 21 the local index: 0x04400005 is owner
// 1, kind 1, local 5. Bit 31 is dropped here, so RegisterNetId tests it itself.
Decoded Decode(std::uint32_t id) {
    return {(id >> 26) & 0x1F, (id >> 22) & 0xF, id & 0x3FFFFF};
}

// The slot of an id, or null when the id names no list or lies outside it.
BLNetBaseObject** Slot(BLNetObjectRegistry& registry, std::uint32_t id) {
    const Decoded d = Decode(id);
    // The bit fields can hold up to 31 and 15, so this keeps the list index below 9; kind 2 with
    // owner 1 gives list 7.
    if (d.Owner > 2 || d.Kind > 2)
        return nullptr;
    auto& list = registry.m_Lists[d.Kind * 3 + d.Owner];
    return d.Local < list.size() ? &list[d.Local] : nullptr;
}

Logger_t& NetworkLog() {
    if (g_pGameState && g_pGameState->Services())
        return g_pGameState->Services()->GetNetworkLog();
    return BL_Util::GetMainLog();
}

} // namespace

BLNetBaseObject::~BLNetBaseObject() {
    if (auto& registry = Registry()) {
        if (m_nNetId != NoNetId)
            UnregisterNetId(m_nNetId, this);
        // Old ids that still named this object go with it.
        for (auto it = registry->m_IdMap.begin(); it != registry->m_IdMap.end();)
            it = it->second == this ? registry->m_IdMap.erase(it) : std::next(it);
    }
    m_nNetId = NoNetId;
}

// The old slot is freed first, so setting the same id again does not report a conflict with
// itself. A refused id leaves the object with NoNetId, not with its old id.
void BLNetBaseObject::SetNetId(std::uint32_t id) {
    if (m_nNetId != NoNetId)
        UnregisterNetId(m_nNetId, this);
    if (id != NoNetId && !RegisterNetId(this, id)) {
        m_nNetId = NoNetId;
        return;
    }
    m_nNetId = id;
}

std::uint32_t BLNetBaseObject::GetNetId() {
    if (m_nNetId == NoNetId)
        AssignNetId();
    return m_nNetId;
}

bool BLNetBaseObject::IsNetHost() const {
    return g_pNetState && g_pNetState->BLNetMode == 1;
}

// Writes the object's id ahead of whatever the caller adds, assigning one if it has none. The
// result can be null, so callers must check it.
BitStream* BLNetBaseObject::BeginObjectMessage(int messageId, int mode) {
    BitStream* stream = BLNetBeginMessage(messageId, mode);
    if (stream)
        stream->Write(static_cast<std::uint32_t>(GetNetId()));
    return stream;
}

void BLNetBaseObject::CreateRegistry() {
    Registry() = std::make_unique<BLNetObjectRegistry>();
}

void BLNetBaseObject::DestroyRegistry() {
    Registry().reset();
}

BLNetObjectRegistry* BLNetBaseObject::GetRegistry() {
    return Registry().get();
}

// The objects keep their m_nNetId; unregistering one later finds no slot of its own and changes
// nothing.
void BLNetBaseObject::ClearRegistry() {
    if (auto& registry = Registry()) {
        for (auto& list : registry->m_Lists)
            list.clear();
        registry->m_IdMap.clear();
    }
}

BLNetBaseObject* BLNetBaseObject::FindByNetId(std::uint32_t id) {
    auto& registry = Registry();
    if (!registry)
        return nullptr;
    // A mapped id wins over the slot the same id would decode to.
    const auto mapped = registry->m_IdMap.find(id);
    if (mapped != registry->m_IdMap.end())
        return mapped->second;
    BLNetBaseObject** slot = Slot(*registry, id);
    return slot ? *slot : nullptr;
}

std::uint32_t BLNetBaseObject::MakeNetId(BLNetBaseObject* object) {
    auto& registry = Registry();
    if (!registry || !object)
        return NoNetId;
    const int kind = object->GetNetKind();
    // An object already listed gets the id of its present slot instead of a second one. The owner
    // comes from the list, not from GetOwner: index 7 means owner 1.
    for (int index = 0; index < 9; ++index) {
        const auto& list = registry->m_Lists[index];
        const auto found = std::find(list.begin(), list.end(), object);
        if (found != list.end())
            return MakeId(index % 3, kind, static_cast<std::uint32_t>(found - list.begin()));
    }
    const int owner = object->GetOwner();
    if (owner < 0 || owner > 2)
        return NoNetId;
    auto& list = registry->m_Lists[kind * 3 + owner];
    auto free = std::find(list.begin(), list.end(), nullptr);
    if (free == list.end()) {
        // The new index equals the list's size, so a size of exactly MaxLocalId still fits.
        if (list.size() > MaxLocalId)
            return NoNetId;
        list.push_back(object);
        free = list.end() - 1;
    } else {
        *free = object;
    }
    return MakeId(owner, kind, static_cast<std::uint32_t>(free - list.begin()));
}

bool BLNetBaseObject::RegisterNetId(BLNetBaseObject* object, std::uint32_t id) {
    auto& registry = Registry();
    if (!registry)
        return false;
    const Decoded d = Decode(id);
    if (d.Owner > 2 || d.Kind > 2 || d.Local > MaxLocalId || (id & 0x80000000u)) {
        NetworkLog().Error("Object with id=%x refused: owner, kind or local id out of range", id);
        return false;
    }
    // A conflict is only logged; the new object still takes the slot below.
    if (FindByNetId(id))
        NetworkLog().Message(
            "Object with id=%x already exist locally! enhenced conflict resolution needed", id);
    auto& list = registry->m_Lists[d.Kind * 3 + d.Owner];
    // Local 5 in a list of 2 grows it to 6, and slots 2 to 4 become free ones that MakeNetId can
    // hand out.
    if (d.Local >= list.size())
        list.resize(d.Local + 1, nullptr);
    list[d.Local] = object;
    return true;
}

// A null object frees the slot whoever holds it. The id map is left alone.
bool BLNetBaseObject::UnregisterNetId(std::uint32_t id, const BLNetBaseObject* object) {
    auto& registry = Registry();
    if (!registry)
        return false;
    BLNetBaseObject** slot = Slot(*registry, id);
    // Only the slot's own object frees it: a later registration may hold it.
    if (!slot || !*slot || (object && *slot != object))
        return false;
    const Decoded d = Decode(id);
    auto& list = registry->m_Lists[d.Kind * 3 + d.Owner];
    // Only the last slot can be removed; erasing an inner one would shift the local ids after it.
    if (d.Local + 1 == list.size())
        list.pop_back();
    else
        *slot = nullptr;
    return true;
}

// emplace keeps the first object mapped to an id and ignores later ones.
void BLNetBaseObject::AddToIdMap(std::uint32_t id, BLNetBaseObject* object) {
    if (auto& registry = Registry())
        registry->m_IdMap.emplace(id, object);
}

D3DXVECTOR3 BLNetBaseObject::GetInterpolatedPosition() {
    const D3DXVECTOR3& latest = m_Latest.m_vPosition;
    const D3DXVECTOR3& previous = m_Previous.m_vPosition;
    // Equal sample times would make the division below divide by zero.
    if (!m_bHasNetSamples || m_Latest.m_fTime == m_Previous.m_fTime)
        return latest;
    if ((latest.x == previous.x && latest.y == previous.y && latest.z == previous.z) ||
        (previous.x == 0.0f && previous.y == 0.0f && previous.z == 0.0f))
        return latest;
    const float now = BL_Util::GetEngineTimeSeconds();
    // Elapsed time in units of the sample interval: with samples at 1.0 s and 1.5 s and now at
    // 1.75 s, t is 0.5, so a move from x 10 to 14 predicts 16.
    const float t = (now - m_Latest.m_fTime) / (m_Latest.m_fTime - m_Previous.m_fTime);
    const D3DXVECTOR3 step = (latest - previous) * t;
    m_vPredictedPosition = latest + step;
    return m_vPredictedPosition;
}
