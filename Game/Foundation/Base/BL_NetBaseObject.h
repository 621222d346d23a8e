// Network ids and the registry that maps them to objects. An id packs the
// owner side (bits 26-30), the object kind (bits 22-25: unit, entity, other)
// and a slot in that owner's list of that kind (bits 0-21), so that each
// machine hands out ids for its own objects without asking the peer.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

class BLNetBaseObject;
class BitStream;

// Nine lists, one per owner (0-2) and kind (0-2) at kind x 3 + owner, and the
// ids that objects carried before a change of owner.
struct BLNetObjectRegistry {
    std::vector<BLNetBaseObject*> m_Lists[9];
    std::map<std::uint32_t, BLNetBaseObject*> m_IdMap;
};

// One dead-reckoning sample: a position with its time and two more pairs.
struct BLNetSample {
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    float m_fTime = 0.0f;
    D3DXVECTOR3 m_vSecond{0.0f, 0.0f, 0.0f};
    float m_fSecond = 0.0f;
    D3DXVECTOR3 m_vThird{1.0f, 1.0f, 1.0f};
    float m_fThird = 0.0f;
};

class BLNetBaseObject : public BLBaseObject {
public:
    static constexpr std::uint32_t NoNetId = 0x7FFFFFFFu;
    // Local ids from the peer above this are refused: the list grows to hold
    // the slot, and no side has this many objects of one kind.
    static constexpr std::uint32_t MaxLocalId = 0xFFFF;

    BLNetBaseObject() = default;
    ~BLNetBaseObject() override;

    virtual void SetNetId(std::uint32_t id);
    virtual std::uint32_t GetNetId();
    virtual int GetOwner() const { return m_nOwner; }
    virtual void SetOwner(int owner) { m_nOwner = owner; }
    virtual bool IsNetHost() const;
    // A new message with the object's net id already written, or null outside
    // a network game.
    virtual BitStream* BeginObjectMessage(int messageId, int mode);
    virtual void SyncNetwork() {}
    virtual void OnNetEvent() {}
    virtual void OnNetEvent(int) {}
    virtual void AssignNetId() { m_nNetId = MakeNetId(this); }
    // The kind an id carries: units and entities say theirs.
    static constexpr int NetKindUnit = 0, NetKindEntity = 1, NetKindOther = 2;
    virtual int GetNetKind() const { return NetKindOther; }

    // ---- The registry ----
    static void CreateRegistry();
    static void DestroyRegistry();
    static BLNetObjectRegistry* GetRegistry();
    // Empties the nine lists and the id map.
    static void ClearRegistry();
    static BLNetBaseObject* FindByNetId(std::uint32_t id);
    static std::uint32_t MakeNetId(BLNetBaseObject* object);
    // False (and logged) for an id whose owner or kind is above 2 or whose
    // local id is above MaxLocalId.
    static bool RegisterNetId(BLNetBaseObject* object, std::uint32_t id);
    // Frees the id's slot when it holds object (any object when null).
    static bool UnregisterNetId(std::uint32_t id, const BLNetBaseObject* object = nullptr);
    static void AddToIdMap(std::uint32_t id, BLNetBaseObject* object);

    D3DXVECTOR3 GetInterpolatedPosition();

    static std::uint32_t MakeId(int owner, int kind, std::uint32_t local) {
        return (static_cast<std::uint32_t>(owner) << 26) |
               (static_cast<std::uint32_t>(kind) << 22) | local;
    }

    bool m_bHasNetSamples = false;
    BLNetSample m_Previous;
    BLNetSample m_Latest;
    D3DXVECTOR3 m_vPredictedPosition{0.0f, 0.0f, 0.0f};
    float m_fLastSyncTime = 0.0f;
    std::int32_t m_nOwner = 2;
    std::uint32_t m_nNetId = NoNetId;
};
