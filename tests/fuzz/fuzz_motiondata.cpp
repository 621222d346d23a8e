// Fuzz target: character motion data through every reader at once (each
// open reads the input): MRP and MR2 morph frames, ANM and ANB keyframes,
// weights files and "matrices.dat". What loads must agree with its counts.
#include <cstdint>

#include "FuzzSupport.h"
#include "Models/Characters/ZK_Character.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Zelkor;
    FuzzSupport::OfferInput(data, size);
    ZKCharacter character;
    for (std::int32_t kind : {ZK_MOTION_MRP, ZK_MOTION_ANM, ZK_MOTION_ANB}) {
        ZK_CHARACTER_MOTIONDATA motion;
        motion.Kind = kind;
        character.LoadMotionData(&motion, "input", 0);
        for (const ZK_CHARACTER_MRPMOVEMENTSET& set : motion.MorphSets)
            for (const ZK_CHARACTER_MORPHSET& frame : set.Frames)
                if (frame.Vertices.size() != std::size_t(set.NumVertices))
                    __builtin_trap();
        if (motion.MovementSet)
            for (const ZK_CHARACTER_KEYFRAMESET* keys : motion.MovementSet->KeyframeSets)
                if (keys->Keys.size() != std::size_t(keys->NumSegments))
                    __builtin_trap();
        delete motion.MovementSet;
    }
    if (ZK_DEFORMED_MESH* mesh = character.LoadWeights("input")) {
        character.LoadBindMatrices(mesh);
        FreeDeformedMesh(mesh);
    }
    return 0;
}
