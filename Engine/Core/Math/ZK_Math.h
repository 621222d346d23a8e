// The engine's math object (ZKEngine::Math): square-root and random tables,
// vector helpers, 16.16 division, the Bezier blend, the software pipeline's
// view-space transform with clip outcodes, and vertex morphing.
#pragma once

#include "D3DX/Math/D3DX9Math.h"
#include "Core/Pipeline/ZK_Vertex.h"

#include <cstdint>

namespace Zelkor {

class ZKMath {
public:
    ZKMath();
    ~ZKMath() = default;
    ZKMath(const ZKMath&) = delete;
    ZKMath& operator=(const ZKMath&) = delete;

    float InvSqrt(float x) const;
    float FastSqrt(float x) const;
    void Normalize(D3DXVECTOR3& v) const;
    float Length(const D3DXVECTOR3& v) const;
    float DotProduct(const D3DXVECTOR3& a, const D3DXVECTOR3& b) const;
    void CrossProduct(D3DXVECTOR3& out, const D3DXVECTOR3& a, const D3DXVECTOR3& b) const;
    float Distance2D(const D3DXVECTOR2& a, const D3DXVECTOR2& b) const;
    float Distance3D(const D3DXVECTOR3& a, const D3DXVECTOR3& b) const;
    float LinearInterpolate(float a, float b, float t) const;
    D3DXVECTOR3 LinearInterpolate(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t) const;
    float ClampFloat(float value, float minimum, float maximum) const;
    float Deg2Rad(float degrees) const;
    float Rad2Deg(float radians) const;

    // Draws from RandTable through one index shared by all three.
    std::int32_t GetRand();
    float GetRandomMinMax(float minimum, float maximum);
    D3DXVECTOR3 GetRandomVector();
    // Where the shared index stands. A drawing made outside the game's frames
    // (a picture kept in a file) puts it back afterwards, so that the game's
    // draws do not depend on whether that picture was made in this run.
    std::int32_t GetRandPosition() const;
    void SetRandPosition(std::int32_t position);

    // a / b in 16.16; divisors of magnitude below 4096 are forced to +-4096, and
    // a quotient beyond 32 bits saturates.
    std::int32_t FixedDivision(std::int32_t a, std::int32_t b) const;
    void BezierPath(D3DXVECTOR3& out, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                    const D3DXVECTOR3& p3, const D3DXVECTOR3& p4, float t) const;
    // v as a point (w = 1) times m, without the division by w.
    void Transform(D3DXVECTOR3& out, const D3DXVECTOR3& v, const D3DXMATRIX& m) const;

    // These read the current viewport, camera and settings of the engine object.
    D3DXVECTOR2 Project(const D3DXVECTOR3& p) const;
    void TransformVertex(const ZK_VERTEX& vertex, D3DXMATRIX m, ZK_VERTEX_DATA& out) const;
    void TransformVertexList(const ZK_VERTEX* vertices, ZK_VERTEX_DATA* out, int count,
                             D3DXMATRIX m);
    void clipcheck(ZK_VERTEX_DATA& vertex, const float* farClip) const;
    void clipcheck_nodiv(ZK_VERTEX_DATA& vertex, const float* farClip) const;

    void Morph(const ZK_VERTEX* a, const ZK_VERTEX* b, ZK_VERTEX* out, int count, float t) const;
    void MorphWithNormals(const ZK_VERTEX* a, const ZK_VERTEX* b, ZK_VERTEX* out, int count,
                          float t) const;

    // Outcode bits 0..4 of a view-space point against a far distance (integer
    // compares of the float bit patterns).
    static std::uint16_t Outcode(float cx, float cy, float cz, float farClip);

    std::uint32_t ClipFlags = 0;
    std::uint32_t SqrtTable[65536];
    std::int32_t RandTable[4096];

private:
    void BuildSqrtTable();
};

} // namespace Zelkor
