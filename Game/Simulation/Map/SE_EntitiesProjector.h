// The entities projector: turns a placed scene entity into cells of the
// walkable map, from the object's mask file ("<model>_mask.txt" beside the
// model) turned and scaled with the entity, or from rays shot down at its mesh
// when it has none. Cells go into the map's entities layer or, while a hook is
// set, to the hook only. The editor stamps box outlines into the ground layer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "World/Objects/SE_ProjectedEntity.h"

class BLWalkableMap;

// Receives the cells a projection would write, instead of the map.
class SEIEntitiesProjectorHook {
public:
    virtual void OnCell(int column, int row, std::uint32_t value) = 0;
    virtual ~SEIEntitiesProjectorHook() = default;
};

struct SEObjectMask {
    bool Unusable = false;
    std::vector<bool> Bits; // rows x width, row 0 the file's first line
    std::int32_t Width = 0;
    std::int32_t Rows = 0;
    std::uint32_t Value = 0; // 0 closed for all, 0xFF00FF00 closed for ground units
};

class SEEntitiesProjector {
public:
    // The game's one projector.
    static SEEntitiesProjector& Game();
    // The breakable entities' hooks (World/Objects/SE_ProjectedEntity.h).
    static inline auto& s_pFindBreakableNear = g_pFindBreakableNear;
    static inline auto& s_pDestroyBreakable = g_pDestroyBreakable;

    static constexpr const char* NoObjectKey = "!!!no_object!!!";
    static constexpr std::uint32_t ClosedForGround = 0xFF00FF00u;

    // The mask of the entity's object, read on first use; null when unusable.
    const SEObjectMask* GetObjectMask(const SEProjectedEntity& entity);
    // (Re)makes the cache entry of the key and reads the object's mask file.
    SEObjectMask& GetObjectMask_MaskPath(const std::string& key, const SEProjectedEntity& entity);
    // Parses the text of a mask file into the record; false (logged, fatal
    // error raised, record unusable) for a ragged file.
    static bool GetObjectMask_LoadMask(const std::string& text, SEObjectMask& mask,
                                       const std::string& maskPath);
    // "a/b.X" -> "a\b_mask.txt"; empty when the path holds no folder.
    static std::string MaskPathFor(const std::string& modelPath);

    void Project(const SEProjectedEntity& entity, BLWalkableMap& map);
    void ProjectMask(const SEProjectedEntity& entity, BLWalkableMap& map, const SEObjectMask& mask);
    void ProjectEntity(const SEProjectedEntity& entity, BLWalkableMap& map);
    // The editor's outline stamp of static entities into the ground layer.
    void ProjectAllEntities(const std::vector<SEProjectedEntity>& entities, BLWalkableMap& map);

    // The entities a unit standing on the square of cells [column0, column1]
    // x [row0, row1] runs into: the breakable ones within its reach (its
    // collision radius and their own, in the ground plane) that have no
    // usable mask, and those whose mask closes a cell of the square for
    // ground units. With the quick test on, a square without such a cell on
    // the map runs into nothing.
    std::vector<void*> FindBrokenEntities(const std::vector<SEBreakableEntity>& near,
                                          const D3DXVECTOR3& position, float reach,
                                          BLWalkableMap& map, int column0, int row0, int column1,
                                          int row1, bool quickTest);

    void SetHook(SEIEntitiesProjectorHook* hook) { m_pHook = hook; }
    SEIEntitiesProjectorHook* GetHook() const { return m_pHook; }

    // The path finder's clock in seconds.
    static double GetTimeSeconds();

private:
    void Emit(BLWalkableMap& map, int column, int row, std::uint32_t value);

    std::map<std::string, SEObjectMask> m_Masks;
    SEIEntitiesProjectorHook* m_pHook = nullptr;
};
