// Fuzz target: character motion list files through
// ZKCharacter::ParseCharacterMotions; whatever was read, every motion's
// event count matches its list, and each event holds only its kind's record.
#include <cstdint>

#include "FuzzSupport.h"
#include "Models/Characters/ZK_Character.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Zelkor;
    FuzzSupport::OfferInput(data, size);
    ZKCharacter character;
    character.HitDistance = 3;
    character.AddLayers(1);
    character.ParseCharacterMotions("input", 0);
    for (const ZK_CHARACTER_MOTION* motion : *character.Layers[0]->MotionList) {
        if (motion->NumEvents != std::int32_t(motion->Events.size()))
            __builtin_trap();
        for (const ZK_CHARACTER_EVENT* e : motion->Events) {
            const int records = (e->Sound != nullptr) + (e->Emitter != nullptr) +
                                (e->Collision != nullptr) + (e->Speed != nullptr) +
                                (e->Color != nullptr) + (e->Trail != nullptr);
            if (records > 1)
                __builtin_trap();
        }
    }
    character.FindMotion("Walk", 0);
    return 0;
}
