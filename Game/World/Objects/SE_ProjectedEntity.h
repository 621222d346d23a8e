// A placed scene entity as the walkable map's projector takes it, and the
// breakable entities near a moving unit with the hooks through which the
// units find and break them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

// What the projector needs of a placed entity.
struct SEProjectedEntity {
    std::string ObjectName; // empty: the entity has no scene object
    std::string ModelPath;  // the object's model file, "folder/name.X"
    // The animated engine object's bounding box in the world (only x and z count).
    D3DXVECTOR3 BoxMin{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 BoxMax{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 Scale{1.0f, 1.0f, 1.0f};
    float Yaw = 0.0f; // degrees about the vertical axis
    D3DXVECTOR3 Position{0.0f, 0.0f, 0.0f};
    float BoundingRadius = 0.0f;
    // A ray from the origin along the direction meets the mesh.
    std::function<bool(const D3DXVECTOR3&, const D3DXVECTOR3&)> RayHits;
    // The engine entity's own box and its world matrix (the editor's outline).
    D3DXVECTOR3 LocalMin{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 LocalMax{0.0f, 0.0f, 0.0f};
    D3DXMATRIX World;
    bool Static = true;
};

// A breakable scene entity near a moving unit: what the projector needs of
// it, and the entity itself, handed back when the unit breaks it.
struct SEBreakableEntity {
    SEProjectedEntity Projected;
    void* Entity = nullptr;
};

// The world's breakable entities registered within the radius of a point,
// and their destruction by a unit at a point: set by the scene's entities;
// null: none.
inline std::vector<SEBreakableEntity> (*g_pFindBreakableNear)(const D3DXVECTOR3& point,
                                                              float radius) = nullptr;
inline void (*g_pDestroyBreakable)(void* entity, const D3DXVECTOR3& point) = nullptr;
