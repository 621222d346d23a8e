// Fuzz target: LightWave scenes through LoadLWS onto the recording device.
// Every file the scene names reads the same input, so object blocks meet a
// file that is not an object; whatever loads is deleted again.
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
    ZK.LoadLWS("input.lws", 1.0f, 0);
    for (int type :
         {ZK_RESOURCE_OBJECT, ZK_RESOURCE_MATERIAL, ZK_RESOURCE_TEXTURE, ZK_RESOURCE_CAMERA})
        ZK.DeleteAllResource(type);
    ZK.Device = nullptr;
    return 0;
}
