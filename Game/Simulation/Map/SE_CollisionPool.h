// The units' collision pool: every frame each walking or standing unit
// registers the step it wants to take, one solve pass marks them all on a grid
// of the walkable map's cells and settles the overlaps (small units give way
// to large ones, large units crush small enemies, a unit waits or steps
// aside), and each unit then carries out its answer (BLUnit::ApplyPendingOrder).
#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/Base/BL_UnitCodes.h"
#include "D3DX/Math/D3DX9Math.h"

class BLPathFinder;
class BLPlayer;
class BLUnit;

// One step of a unit as an order record: 1 move to the point, 2 move and turn
// to the yaw in Value, 3 wait Value seconds, 4 ask the path again, 5 die,
// 6 ask a path to the next destination; 0 stand.
struct BLOrderRecord {
    int Kind = 0;
    float Value = 0.0f;
    D3DXVECTOR3 Point{0.0f, 0.0f, 0.0f};
    // A wait with no way round on either side: after it the unit looks for
    // a new path instead of running into the same unit again.
    bool Blocked = false;
};

struct CollisionEntry {
    std::uint32_t Id = 0;
    BLOrderRecord Request;
    // Kind is the result mode: 0 stand, 1 and 2 go on, 3 wait Value seconds,
    // 4 step aside to Point, 5 give way (Value 1: walk off to a free place,
    // 0: crushed).
    BLOrderRecord Result;
    D3DXVECTOR3 Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 Motion{0.0f, 0.0f, 0.0f};
    int Footprint = -1;
    D3DXVECTOR3 Destination{0.0f, 0.0f, 0.0f};
    BLPlayer* Player = nullptr;
    int PlayerNumber = -1;
    BLUnitKind UnitKind = BLUnitKind::Other;
    bool WalkAnywhere = false;
    int Flags = 0; // bit 0: settled this frame
};

class SECollisionPool {
public:
    static constexpr int Settled = 1;
    // MakeSolution_MarkUnit flags.
    static constexpr int AtPosition = 1;
    static constexpr int AtResult = 4;
    static constexpr int Write = 8;
    static constexpr int Erase = 16;
    static constexpr int BlockSize = 500;

    // A grid of side x side cells of the given sizes; passability from the
    // path finder (none: every cell in the grid passes).
    SECollisionPool(int side, float cellSizeX, float cellSizeZ, const BLPathFinder* finder);
    ~SECollisionPool();
    SECollisionPool(const SECollisionPool&) = delete;
    SECollisionPool& operator=(const SECollisionPool&) = delete;

    // Once per frame before the unit pass; the frame loop passes 0.
    void Clear(int reserved = 0);
    void AddUnit(const BLOrderRecord& request, BLUnit* unit);
    // The result mode of the unit's entry (also after RemoveUnit in the same
    // frame), 0 without one.
    int GetUnitResult(const BLUnit* unit) const;
    // Takes the unit's entry out and gives its result; false without one.
    // The entry's cells stay taken until the next Clear.
    bool RemoveUnit(const BLUnit* unit, BLOrderRecord& result);
    bool IsCellTakenByOther(int column, int row, std::uint32_t id) const;
    // The id of the entry at the cell; -1 for none or outside.
    std::int64_t EntryIdAt(int column, int row) const;
    void Solve();
    CollisionEntry* MakeSolution_MarkUnit(CollisionEntry* a, int flags);
    void Resolve(CollisionEntry* a, CollisionEntry* b);
    void SideStep(CollisionEntry* a, CollisionEntry* b, float turn, bool awayFromB);

    const CollisionEntry* Find(std::uint32_t id) const;
    CollisionEntry* Find(std::uint32_t id);
    std::size_t EntryCount() const;
    int Side() const { return m_iSide; }
    static bool IsMoving(const CollisionEntry& e);
    // Records of the fixed block not in use (tests).
    static std::size_t FreeBlockRecords();

private:
    void ForgetCells(const CollisionEntry* entry);
    void YieldSmallUnit(CollisionEntry* small, const CollisionEntry* large);
    // Visits the entry's cells around a point: writes, clears or tests them.
    CollisionEntry* VisitCells(CollisionEntry* a, const D3DXVECTOR3& point, int flags);
    bool Occupies(const CollisionEntry* a, const CollisionEntry* other) const;
    bool HasCells(const CollisionEntry* a) const;
    bool CellOf(const D3DXVECTOR3& point, int& column, int& row) const;
    bool IsStepPossible(CollisionEntry* a, const D3DXVECTOR3& point);
    // The cells of the entry's square around a point that others occupy, and
    // those others.
    int OccupiedCells(CollisionEntry* a, const D3DXVECTOR3& point,
                      std::vector<const CollisionEntry*>& others);
    void Wait(CollisionEntry* e, float low, float high);

    int m_iSide = 0;
    float m_fCellSizeX = 0.0f;
    float m_fCellSizeZ = 0.0f;
    const BLPathFinder* m_pFinder = nullptr;
    std::vector<CollisionEntry*> m_Grid;
    // The frame's entries by id: a thousand units register and leave every
    // frame, so they are appended and sorted once, when first looked up,
    // rather than kept in a tree node each. A slot is live, taken out this
    // frame (Removed) or, when its id was taken out twice, empty (no entry).
    // Sorted, an id has at most one live and one removed slot.
    struct Slot {
        std::uint32_t Id = 0;
        bool Removed = false;
        CollisionEntry* Entry = nullptr;
    };
    // Sorts the slots by id and drops the older of two live slots of an id.
    void SortSlots() const;
    // The id's live (or, with removed, taken-out) slot; null without one.
    Slot* FindSlot(std::uint32_t id, bool removed) const;
    void GiveBack(CollisionEntry* entry);
    mutable std::vector<Slot> m_Slots;
    mutable bool m_bSorted = true;
    bool m_bCellsWritten = false; // since the last Clear: entries may be in cells
};
