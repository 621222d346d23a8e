// Fuzz target: 3DS files through Load3DS onto the recording device, with and
// without materials and textures; a model that loads gets collision data and
// an ellipsoid is slid across it, then everything the load made is deleted.
#include <cstdlib>

#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "FuzzDevice.h"
#include "FuzzSupport.h"
#include "System/Win32.h"

namespace {

int NoBox(HWND, const char*, const char*, UINT) {
    return IDOK;
}

// Slides a unit sphere from outside the object's box through its middle.
void Slide(Zelkor::ZKObject* object) {
    using namespace Zelkor;
    object->CreateCollisionData(8, 0.0f);
    ZKEntity* entity = ZK.CreateEntity(object, "fuzz");
    if (!entity)
        return;
    D3DXMatrixIdentity(&entity->WorldMatrix);
    D3DXVECTOR3 position = object->BoundingBox.Max + D3DXVECTOR3(1, 1, 1);
    D3DXVECTOR3 velocity = (object->BoundingBox.Min - position) * 2.0f;
    ZK.Collision.SetCollisionEllipse({1, 1, 1});
    ZK.Collision.ClearColliders();
    ZK.Collision.AddEntityToColliders(*entity, position, velocity);
    ZK.Collision.SlidePosition(position, velocity);
    ZK.Collision.ClearColliders();
    ZK.DeleteResource(entity);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Zelkor;
    IDirect3DDevice9* device = FuzzSupport::FuzzDevice();
    if (!device)
        std::abort(); // nothing would be tested
    Platform::SetMessageBoxHook(NoBox);
    FuzzSupport::OfferInput(data, size);
    ZK.Device = device;
    for (int flags : {0, 5}) {
        if (ZKObject* object = ZK.Load3DS("input.3ds", 2.0f, flags)) {
            Slide(object);
            ZK.DeleteResource(object);
        }
        for (int type : {ZK_RESOURCE_MATERIAL, ZK_RESOURCE_TEXTURE, ZK_RESOURCE_CAMERA})
            ZK.DeleteAllResource(type);
    }
    ZK.Device = nullptr;
    return 0;
}
