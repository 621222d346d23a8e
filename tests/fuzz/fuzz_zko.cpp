// Fuzz target: ZKO models through LoadZKO onto the recording device, with and
// without materials and textures; a model that loads is written again,
// given collision data and deleted with everything the load made.
#include <cstdlib>

#include "Core/Meshes/ZK_Object.h"
#include "FuzzDevice.h"
#include "FuzzSupport.h"
#include "Models/Formats/ZK_ZKOFileWriter.h"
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
        std::abort();                   // nothing would be tested
    Platform::SetMessageBoxHook(NoBox); // shader and effect errors
    FuzzSupport::OfferInput(data, size);
    ZK.Device = device;
    for (int flags : {0, 1 | 4 | 32}) {
        if (ZKObject* object = ZK.LoadZKO("input.zko", flags)) {
            ZKZKOFileWriter writer;
            writer.Build(object, 0);
            object->CreateCollisionData(8, 0.0f);
            ZK.DeleteResource(object);
        }
        for (int type : {ZK_RESOURCE_MATERIAL, ZK_RESOURCE_TEXTURE, ZK_RESOURCE_PIXELSHADER,
                         ZK_RESOURCE_VERTEXSHADER, ZK_RESOURCE_MATERIALEFFECT})
            ZK.DeleteAllResource(type);
    }
    ZK.Device = nullptr;
    return 0;
}
