// The ellipsoid collide-and-slide as scripts use it: each iteration clears the
// colliders, gathers the level's faces near the move through its octree and
// slides an ellipsoid across the ground (a generated level of rolling hills,
// 50,562 triangles; eight faces per leaf, nodes no smaller than 1 so that the
// thin level's leaves do not stack up past the 256 a query keeps). Beside it,
// in the same run, the same slides against every triangle of the level kept in
// the collider list. Both report the share of slides that met the ground.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Collision/ZK_Collision.h"
#include "Models/Collision/ZK_OctTree.h"

namespace {

using namespace Zelkor;

constexpr int kQuads = 159; // 159 x 159 quads, two triangles each
constexpr float kSpacing = 4.0f;

float Height(float x, float z) {
    return 3.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f);
}

struct Level {
    ZKObject* object = nullptr;
    ZKEntity* entity = nullptr;
    std::vector<primitive<3, float>> everything;
};

Level& TheLevel() {
    static Level level = [] {
        Level l;
        l.object = static_cast<ZKObject*>(ZK.CreateResource("level", ZK_RESOURCE_OBJECT));
        ZKSegment* s = l.object->AddSegment("ground");
        const int side = kQuads + 1;
        s->NumVertices = side * side;
        s->NumFaces = 2 * kQuads * kQuads;
        s->Vertices =
            static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX) * std::size_t(s->NumVertices)));
        s->VertexData = static_cast<ZK_VERTEX_DATA*>(
            ZK.malloc(sizeof(ZK_VERTEX_DATA) * std::size_t(s->NumVertices)));
        s->Faces = static_cast<ZK_FACE*>(ZK.malloc(sizeof(ZK_FACE) * std::size_t(s->NumFaces)));
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                ZK_VERTEX& v = s->Vertices[j * side + i];
                v.x = float(i) * kSpacing;
                v.z = float(j) * kSpacing;
                v.y = Height(v.x, v.z);
                v.Data = &s->VertexData[j * side + i];
            }
        int f = 0;
        auto face = [&](int a, int b, int c) {
            const int k[3] = {a, b, c};
            for (int n = 0; n < 3; ++n) {
                s->Faces[f].Indices[n] = k[n];
                s->Faces[f].Vertices[n] = &s->Vertices[k[n]];
            }
            ++f;
        };
        // Wound so that (V1 - V0) x (V2 - V1) points up.
        for (int j = 0; j < kQuads; ++j)
            for (int i = 0; i < kQuads; ++i) {
                const int a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
                face(a, d, c);
                face(a, c, b);
            }
        l.object->CreateCollisionData(8, 1.0f);
        l.entity = ZK.CreateEntity(l.object, "level");
        D3DXMatrixIdentity(&l.entity->WorldMatrix);
        const ZK_COLLISION_OBJECT& flat = *l.object->CollisionData->Object;
        for (int k = 0; k < flat.FaceCount; ++k) {
            primitive<3, float> p;
            p.Vertices.resize(3);
            for (int n = 0; n < 3; ++n)
                p.Vertices[std::size_t(n)].Position = flat.Vertices[flat.Faces[k].Indices[n]];
            p.SetupPlane();
            l.everything.push_back(std::move(p));
        }
        return l;
    }();
    return level;
}

// A walk across the level: start i of 64 points on a circle, moving 3 units
// forward and 1 down (gravity), so every slide meets the ground.
void Move(int i, D3DXVECTOR3& position, D3DXVECTOR3& velocity) {
    const float angle = float(i % 64) * 0.098f;
    const float x = 320 + 200 * std::cos(angle), z = 320 + 200 * std::sin(angle);
    position = D3DXVECTOR3(x, Height(x, z) + 1.9f, z);
    velocity = D3DXVECTOR3(3 * std::sin(angle), -1, -3 * std::cos(angle));
}

void BM_SlideThroughOctree(benchmark::State& state) {
    Level& level = TheLevel();
    ZKCollision& collision = ZK.Collision;
    collision.SetCollisionEllipse({1, 2, 1});
    int i = 0, collided = 0;
    for (auto _ : state) {
        D3DXVECTOR3 position, velocity;
        Move(i++, position, velocity);
        collision.ClearColliders();
        collision.AddEntityToColliders(*level.entity, position, velocity);
        collided += collision.SlidePosition(position, velocity);
        benchmark::DoNotOptimize(position);
    }
    state.counters["collided"] = double(collided) / double(i);
    state.counters["colliders"] = double(ZKCollision::Colliders.size());
    state.SetItemsProcessed(state.iterations());
    collision.ClearColliders();
}
BENCHMARK(BM_SlideThroughOctree);

void BM_SlideAgainstEveryTriangle(benchmark::State& state) {
    Level& level = TheLevel();
    ZKCollision& collision = ZK.Collision;
    collision.SetCollisionEllipse({1, 2, 1});
    collision.ClearColliders();
    // In ellipsoid space, as AddEntityToColliders would put them.
    for (const primitive<3, float>& source : level.everything) {
        primitive<3, float> p = source;
        for (ZKPrimitiveVertex& v : p.Vertices)
            v.Position.y /= 2;
        p.SetupPlane();
        ZKCollision::Colliders.push_back(std::move(p));
    }
    int i = 0, collided = 0;
    for (auto _ : state) {
        D3DXVECTOR3 position, velocity;
        Move(i++, position, velocity);
        collided += collision.SlidePosition(position, velocity);
        benchmark::DoNotOptimize(position);
    }
    state.counters["collided"] = double(collided) / double(i);
    state.counters["colliders"] = double(ZKCollision::Colliders.size());
    state.SetItemsProcessed(state.iterations());
    collision.ClearColliders();
}
BENCHMARK(BM_SlideAgainstEveryTriangle);

} // namespace
