// D3DXComputeBoundingSphere by our own rule: the centre is the mean of the
// positions and the radius the largest distance from it. Batched meshes are
// re-centred on that point and their entities stand there.
#include "D3DX/Mesh/D3DX9Mesh.h"

#include <cmath>
#include <cstring>

HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices,
                                  DWORD dwStride, D3DXVECTOR3* pCenter, FLOAT* pRadius) {
    if (!pFirstPosition || !pCenter || !pRadius || dwStride < sizeof(D3DXVECTOR3))
        return D3DERR_INVALIDCALL;
    const auto* bytes = reinterpret_cast<const unsigned char*>(pFirstPosition);
    auto at = [&](DWORD i) {
        D3DXVECTOR3 p;
        std::memcpy(&p, bytes + static_cast<size_t>(i) * dwStride, sizeof p);
        return p;
    };
    // Sums in double: a merged mesh holds many thousand positions.
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (DWORD i = 0; i < NumVertices; ++i) {
        const D3DXVECTOR3 p = at(i);
        sx += p.x;
        sy += p.y;
        sz += p.z;
    }
    const double n = NumVertices ? static_cast<double>(NumVertices) : 1.0;
    const D3DXVECTOR3 centre(static_cast<float>(sx / n), static_cast<float>(sy / n),
                             static_cast<float>(sz / n));
    float radius = 0.0f;
    for (DWORD i = 0; i < NumVertices; ++i) {
        const D3DXVECTOR3 p = at(i);
        const float dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
        radius = std::fmax(radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    *pCenter = centre;
    *pRadius = radius;
    return D3D_OK;
}
