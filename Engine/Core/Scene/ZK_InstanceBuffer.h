// Instance buffers: one entity drawn many times with different placements.
// ZKModelInstance is one placement; ZKInstanceBuffer owns the instances and,
// where the device instances in hardware, a vertex buffer of one 64-byte
// record per instance that the segment draw binds as stream 1.
#pragma once

#include <cstdint>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"

#include "Core/Base/ZK_Resource.h"

namespace Zelkor {

class ZKEntity;

class ZKModelInstance {
public:
    // Identity placement, unit scale, colour (1, 1, 1, 1).
    ZKModelInstance();

    void SetRotation(D3DXVECTOR3 degrees) { Rotation = degrees; }
    void SetSpin(D3DXVECTOR3 spin) { Spin = spin; }
    void SetTranslation(D3DXVECTOR3 translation) { Translation = translation; }
    void SetScale(D3DXVECTOR3 scale) { Scale = scale; }
    // Matrix = scale x rotation x translation; the setters leave it alone.
    void UpdateMatrix();

    D3DXVECTOR3 Rotation{0, 0, 0}; // pitch x, yaw y, roll z, in degrees
    D3DXVECTOR3 Spin{0, 0, 0};     // kept for the caller; the engine does not use it
    D3DXVECTOR3 Translation{0, 0, 0};
    D3DXVECTOR3 Scale{1, 1, 1};
    D3DXMATRIX Matrix;
    float Color[4] = {1, 1, 1, 1};
};

class ZKInstanceBuffer : public ZKEngineResource {
public:
    // Bytes of one instance record: three matrix columns and the colour.
    static constexpr int RecordSize = 64;

    ZKInstanceBuffer() = default;
    ~ZKInstanceBuffer() override;
    ZKInstanceBuffer(const ZKInstanceBuffer&) = delete;
    ZKInstanceBuffer& operator=(const ZKInstanceBuffer&) = delete;

    // Sets the buffer up for `count` instances of the entity; a later call
    // replaces the earlier instances and record buffer.
    void Allocate(long count, ZKEntity* entity, int noHardware);
    // Hardware instancing only: every instance's record into InstanceData.
    void UpdateMatrices();
    void Render();

    // The record of one instance as the buffer holds it.
    static void WriteRecord(const ZKModelInstance& instance, float* record);

    std::int32_t NumInstances = 0;
    std::int32_t MaxInstances = 0;
    IDirect3DVertexBuffer9* InstanceData = nullptr;
    std::vector<ZKModelInstance*> Instances; // owned
    std::int32_t HardwareInstancing = 0;
    ZKEntity* Entity = nullptr; // not owned

private:
    void Free();
};

} // namespace Zelkor
