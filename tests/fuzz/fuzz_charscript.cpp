// Fuzz target: character ".scr" scripts through ZKCharacter::ParseCharacterScript;
// whatever was read, the layer list matches its count and stays small, and
// every name fits in one script line.
#include <cstdint>

#include "FuzzSupport.h"
#include "Models/Characters/ZK_Character.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Zelkor;
    FuzzSupport::OfferInput(data, size);
    ZKCharacter character;
    ZKFile file;
    if (file.fopen("input")) {
        character.ParseCharacterScript(&file, file.Size);
        file.fclose();
    }
    if (character.NumLayers != std::int32_t(character.Layers.size()) ||
        character.Layers.size() > 64 || character.SharedSource.size() >= 80)
        __builtin_trap();
    for (const ZK_CHARACTER_MESHLAYER* layer : character.Layers)
        if (layer->AttachBone.size() >= 80 || layer->MeshFile.size() >= 80 ||
            layer->MotionData.Kind < 0 || layer->MotionData.Kind > 4)
            __builtin_trap();
    return 0;
}
