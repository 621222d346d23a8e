// Fuzz target: LWO2 objects through LoadLWO onto the recording device; a
// model that loads is deleted with every material and texture the load made.
#include <cstdlib>

#include "Core/Meshes/ZK_Object.h"
#include "FuzzDevice.h"
#include "FuzzSupport.h"
#include "System/Win32.h"

namespace {

int NoBox(HWND, const char*, const char*, UINT) {
    return IDOK;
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
    if (ZKObject* object = ZK.LoadLWO("input.lwo", 1.0f, 0))
        ZK.DeleteResource(object);
    for (int type : {ZK_RESOURCE_MATERIAL, ZK_RESOURCE_TEXTURE})
        ZK.DeleteAllResource(type);
    ZK.Device = nullptr;
    return 0;
}
