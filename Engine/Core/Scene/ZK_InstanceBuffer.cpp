// Instance buffers: the placements, their 64-byte records for hardware
// instancing, and the two ways of drawing them (one instanced segment draw
// through stream frequencies, or the entity placed and drawn once per
// instance).
#include "Core/Scene/ZK_InstanceBuffer.h"

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"

namespace Zelkor {

ZKModelInstance::ZKModelInstance() {
    UpdateMatrix();
}

void ZKModelInstance::UpdateMatrix() {
    D3DXMATRIX scale, rotation, translation, scaled;
    D3DXMatrixScaling(&scale, Scale.x, Scale.y, Scale.z);
    ZK.MatrixRotate(&rotation, Rotation);
    D3DXMatrixTranslation(&translation, Translation.x, Translation.y, Translation.z);
    D3DXMatrixMultiply(&scaled, &scale, &rotation);
    D3DXMatrixMultiply(&Matrix, &scaled, &translation);
}

ZKInstanceBuffer::~ZKInstanceBuffer() {
    Free();
}

void ZKInstanceBuffer::Free() {
    if (InstanceData) {
        InstanceData->Release();
        InstanceData = nullptr;
    }
    for (ZKModelInstance* instance : Instances)
        delete instance;
    Instances.clear();
    NumInstances = MaxInstances = 0;
}

void ZKInstanceBuffer::Allocate(long count, ZKEntity* entity, int noHardware) {
    // A second call would otherwise keep the first call's record buffer
    // unreleased and its instances beyond the new count.
    Free();
    if (count < 0)
        count = 0;
    NumInstances = MaxInstances = static_cast<std::int32_t>(count);
    Entity = entity;
    if (ZK.Caps.GetVertexShaderProfile() >= 4 && !noHardware)
        HardwareInstancing = 1;
    if (HardwareInstancing && count > 0 && ZK.Device) {
        if (FAILED(ZK.Device->CreateVertexBuffer(static_cast<UINT>(count) * RecordSize, 0, 0,
                                                 D3DPOOL_MANAGED, &InstanceData, nullptr)))
            InstanceData = nullptr;
        // No instance may be lost to the frustum test of the entity's own place.
        if (entity && entity->Object)
            for (ZKSegment* segment : entity->Object->Segments)
                if (segment)
                    segment->Flags |= 0x80;
    }
    Instances.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i)
        Instances.push_back(new ZKModelInstance);
}

// Layout: for each of the matrix's first three columns its four rows
// (_11 _21 _31 _41, _12 _22 _32 _42, _13 _23 _33 _43), then the colour.
void ZKInstanceBuffer::WriteRecord(const ZKModelInstance& instance, float* record) {
    const D3DXMATRIX& m = instance.Matrix;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            record[column * 4 + row] = m.m[row][column];
    for (int c = 0; c < 4; ++c)
        record[12 + c] = instance.Color[c];
}

void ZKInstanceBuffer::UpdateMatrices() {
    if (!HardwareInstancing || !InstanceData)
        return;
    void* locked = nullptr;
    if (FAILED(InstanceData->Lock(0, 0, &locked, 0)) || !locked)
        return; // nothing is written without a locked buffer
    auto* records = static_cast<float*>(locked);
    for (std::size_t i = 0; i < Instances.size() && i < std::size_t(MaxInstances); ++i)
        WriteRecord(*Instances[i], records + i * (RecordSize / sizeof(float)));
    InstanceData->Unlock();
}

void ZKInstanceBuffer::Render() {
    if (!Entity)
        return;
    // Without its record buffer (not created) the buffer draws instance by
    // instance.
    if (HardwareInstancing && InstanceData) {
        ZK.SetHardwareInstancing(NumInstances, InstanceData, RecordSize);
        Entity->Transform();
        Entity->Render();
        ZK.SetHardwareInstancing(0, nullptr, 0);
        return;
    }
    // The entity draws without its vertex shader, which would expect the
    // instance stream; the caller's setting comes back afterwards.
    const int shaders = ZK.Settings.VertexShadersEnabled;
    ZK.Settings.VertexShadersEnabled = 0;
    for (std::int32_t i = 0; i < NumInstances && std::size_t(i) < Instances.size(); ++i) {
        const ZKModelInstance& instance = *Instances[std::size_t(i)];
        Entity->SetPosition(instance.Translation);
        Entity->SetRotation(instance.Rotation);
        Entity->SetScale(instance.Scale);
        Entity->Transform();
        Entity->Render();
    }
    ZK.Settings.VertexShadersEnabled = shaders;
}

} // namespace Zelkor
