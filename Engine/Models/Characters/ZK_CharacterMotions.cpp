// Motion list files: a layer's motions (named frame ranges with gameplay
// values) and the animation events that fire while they play. Lines that
// have nothing to act on (no current motion or event, an event keyword of
// another kind) are skipped with one log line.
#include <cstdio>
#include <cstring>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Models/Characters/ZK_Character.h"
#include "Models/Characters/ZK_CharacterKeywords.h"

namespace Zelkor {

// A negative kind frees the details and allocates nothing.
ZK_CHARACTER_EVENT::~ZK_CHARACTER_EVENT() {
    SetKind(-1, 0);
}

// At most one of the six detail pointers is set afterwards, and the parser tests them to see which
// keywords an event accepts. A repeated call discards the details already filled in, even for the
// same kind. A negative kind leaves Kind itself unchanged.
void ZK_CHARACTER_EVENT::SetKind(std::int32_t kind, float hitDistance) {
    delete Sound;
    delete Emitter;
    delete Collision;
    delete Speed;
    delete Color;
    delete Trail;
    Sound = nullptr, Emitter = nullptr, Collision = nullptr;
    Speed = nullptr, Color = nullptr, Trail = nullptr;
    if (kind < 0)
        return;
    Kind = kind;
    switch (kind) {
    case ZK_EVENT_SOUND:
        Sound = new ZK_CHARACTER_EVENT_SOUND;
        break;
    case ZK_EVENT_EMITTER:
        Emitter = new ZK_CHARACTER_EVENT_EMITTER;
        break;
    case ZK_EVENT_COLLISION:
        Collision = new ZK_CHARACTER_EVENT_COLLISION;
        // This is only the starting value; a later EVENT_HITDISTANCE line replaces it.
        Collision->HitDistance = hitDistance;
        break;
    case ZK_EVENT_SPEED:
        Speed = new ZK_CHARACTER_EVENT_SPEED;
        break;
    case ZK_EVENT_TRAIL_COLOR:
        Color = new ZK_CHARACTER_EVENT_COLOR;
        break;
    // Every other non-negative kind ends up here and gets trail details.
    default:
        Trail = new ZK_CHARACTER_EVENT_TRAIL;
        break;
    }
}

ZK_CHARACTER_MOTION::~ZK_CHARACTER_MOTION() {
    for (ZK_CHARACTER_EVENT* event : Events)
        delete event;
}

namespace {

// Never destroyed: objects freed by exit handlers still look it up.
std::vector<ZKCharacter*>& LiveCharacters() {
    // Built on first use, so a character constructed during static initialisation finds it as
    // well.
    static auto* live = new std::vector<ZKCharacter*>;
    return *live;
}

} // namespace

ZKCharacter::ZKCharacter() {
    LiveCharacters().push_back(this);
}

// Drops references to an object from every live character and from the owned lists of every live
// entity. The list part only compares the pointer and removes every matching entry.
void ZKCharacter::ForgetObject(const ZKObject* object) {
    if (!object)
        return;
    for (ZKCharacter* character : LiveCharacters())
        character->ReleaseKeysOf(object);
    for (ZKCharacterEntity* entity : ZKCharacterEntity::LiveEntities())
        std::erase(entity->OwnedObjects, object);
}

ZKCharacter::~ZKCharacter() {
    // Leaving the list first means a ForgetObject call during the rest of the teardown no longer
    // reaches this half-destroyed character. The next two calls run while the layers and their
    // motion data still exist.
    std::erase(LiveCharacters(), this);
    ReleaseInstalledKeys();
    RestoreMorphBuffers();
    for (ZK_CHARACTER_MESHLAYER* layer : Layers) {
        // A shared motion list belongs to the character it came from.
        if (layer->MotionList && !layer->SharedMotionList) {
            for (ZK_CHARACTER_MOTION* motion : *layer->MotionList)
                delete motion;
            delete layer->MotionList;
        }
        // The same ownership rule holds for movement sets: a set borrowed through ShareMotionData
        // is left to its source.
        if (!layer->MotionData.SharedMovementSet)
            delete layer->MotionData.MovementSet;
        FreeDeformedMesh(layer->DeformedMesh);
        delete layer;
    }
}

// Appends to the existing layers: with 2 present, a count of 3 gives 5. Zero or a negative count
// adds none. Each new layer starts with an empty motion list of its own.
void ZKCharacter::AddLayers(long count) {
    for (long i = 0; i < count; ++i) {
        auto* layer = new ZK_CHARACTER_MESHLAYER;
        layer->MotionList = new ZKCharacterMotionList;
        Layers.push_back(layer);
    }
    NumLayers = std::int32_t(Layers.size());
}

ZK_CHARACTER_MESHLAYER* ZKCharacter::Layer(long layer) const {
    if (layer < 0 || std::size_t(layer) >= Layers.size())
        return nullptr;
    return Layers[std::size_t(layer)];
}

// The match is exact and case-sensitive, and the first of several equal names wins. The result is
// -1 when the layer, its list or the name does not exist.
long ZKCharacter::FindMotion(const std::string& name, long layer) const {
    const ZK_CHARACTER_MESHLAYER* l = Layer(layer);
    if (!l || !l->MotionList)
        return -1;
    for (std::size_t i = 0; i < l->MotionList->size(); ++i)
        if ((*l->MotionList)[i]->Name == name)
            return long(i);
    return -1;
}

namespace {

// A value follows the keyword: "%*s" skips it.
template <typename... T> bool Scan(const char* line, const char* format, T*... values) {
    // sscanf does not count the skipped keyword, so its result must equal the number of values.
    // "MOTION_FRAMES 10" yields 1 where 2 are wanted and is refused; the value already written
    // stays in the scratch array, unused.
    return std::sscanf(line, format, values...) == int(sizeof...(T));
}

} // namespace

void ZKCharacter::ParseCharacterMotions(const std::string& file, long layer) {
    ZK_CHARACTER_MESHLAYER* l = Layer(layer);
    if (!l)
        return;
    if (!l->MotionList)
        l->MotionList = new ZKCharacterMotionList;
    ZKCharacterMotionList& motions = *l->MotionList;
    // These two carry the state from line to line: MOTION picks the motion, EVENT_NUMBER picks an
    // event within it, and the keywords that follow act on that choice. Line order in the file
    // therefore matters.
    ZK_CHARACTER_MOTION* motion = nullptr;
    ZK_CHARACTER_EVENT* event = nullptr;

    CharacterKeywords::ForEachLine(file, [&](const std::string& key, const char* line) {
        const auto ignored = [&] { CharacterKeywords::Ignored(file, line); };
        // The scratch values start at zero for every line. They are read with %i, which honours
        // prefixes: 0x10 is 16 and 010 is 8.
        int i[5] = {};
        float f[3] = {};
        char word[CharacterKeywords::LineSize] = {};
        if (key == "NUM_MOTIONS") {
            // Motions are appended, not replaced, so a second count or a second file for the same
            // layer adds to the list. The limit of 65536 stops a wild number from allocating
            // without bound.
            if (Scan(line, "%*s %i", &i[0]) && i[0] >= 0 && i[0] <= 0x10000)
                for (int n = 0; n < i[0]; ++n)
                    motions.push_back(new ZK_CHARACTER_MOTION);
            else
                ignored();
            return;
        }
        if (key == "MOTION") {
            if (Scan(line, "%*s %i", &i[0])) {
                // Indices start at 0 and run over the layer's whole list. A number out of range
                // clears both selections, so the lines after it are logged as ignored instead of
                // changing the previous motion.
                const bool valid = i[0] >= 0 && std::size_t(i[0]) < motions.size();
                motion = valid ? motions[std::size_t(i[0])] : nullptr;
                event = nullptr;
                if (!valid)
                    ignored();
            }
            return;
        }
        // The table decides which keywords need a current motion before the chain below handles
        // them. A new keyword must go into both, or it is passed over.
        static const char* const motionKeys[] = {
            "MOTION_NAME",  "MOTION_FRAMES",   "REACT_NAME",  "MOTION_INPUT", "MIN_DISTANCE",
            "MAX_DISTANCE", "MOTION_STRENGTH", "BLOCK_FRAME", "NUM_EVENTS",   "EVENT_NUMBER"};
        bool isMotionKey = false;
        for (const char* k : motionKeys)
            isMotionKey |= key == k;
        if (isMotionKey) {
            if (!motion)
                return ignored();
            if (key == "MOTION_NAME" && Scan(line, "%*s %79s", word)) {
                // The name ends at the first blank. Setting it also restores the default distances
                // and clears the block flag, so MIN_DISTANCE, MAX_DISTANCE and BLOCK_FRAME must
                // come after MOTION_NAME to last.
                motion->Name = word;
                motion->MinDistance = 50;
                motion->MaxDistance = 5000;
                motion->Block = 0;
            } else if (key == "MOTION_FRAMES" && Scan(line, "%*s %i %i", &i[0], &i[1])) {
                motion->FirstFrame = i[0], motion->LastFrame = i[1];
            } else if (key == "REACT_NAME" && Scan(line, "%*s %79s", word)) {
                motion->ReactName = word;
            } else if (key == "MOTION_INPUT") {
                motion->Input = 0;
            } else if (key == "MIN_DISTANCE" && Scan(line, "%*s %f", &f[0])) {
                motion->MinDistance = f[0];
            } else if (key == "MAX_DISTANCE" && Scan(line, "%*s %f", &f[0])) {
                motion->MaxDistance = f[0];
            } else if (key == "MOTION_STRENGTH" && Scan(line, "%*s %f", &f[0])) {
                motion->Strength = f[0];
            } else if (key == "BLOCK_FRAME" && Scan(line, "%*s %i", &i[0])) {
                motion->Block = 1, motion->BlockFrame = i[0];
            } else if (key == "NUM_EVENTS" && Scan(line, "%*s %i", &i[0])) {
                if (i[0] < 0 || i[0] > 0x10000)
                    return ignored();
                // Counts add up: 2 followed by 3 gives five events. The list holds pointers, so
                // its growth does not disturb the event currently selected.
                for (int n = 0; n < i[0]; ++n)
                    motion->Events.push_back(new ZK_CHARACTER_EVENT);
                // A late count keeps the list and its length in step.
                motion->NumEvents = std::int32_t(motion->Events.size());
            } else if (key == "EVENT_NUMBER" && Scan(line, "%*s %i", &i[0])) {
                // An index equal to the length is allowed and appends one event. With two events,
                // 2 creates the third, while 3 is ignored and clears the selection.
                if (i[0] < 0 || std::size_t(i[0]) > motion->Events.size()) {
                    event = nullptr;
                    return ignored();
                }
                if (std::size_t(i[0]) == motion->Events.size()) {
                    motion->Events.push_back(new ZK_CHARACTER_EVENT);
                    motion->NumEvents = std::int32_t(motion->Events.size());
                }
                event = motion->Events[std::size_t(i[0])];
            }
            return;
        }
        static const char* const eventKeys[] = {
            "EVENT_FRAME",       "EVENT_TYPE",       "EVENT_HEIGHT",   "EVENT_DAMAGE",
            "EVENT_HITDISTANCE", "EVENT_SPEED",      "EVENT_COLOR",    "EVENT_TRAIL",
            "SOUND_NAME",        "SOUND_DISTANCE",   "EMITTER_NUMBER", "EMITTER_OPPOSITE",
            "EMITTER_LOCATION",  "EMITTER_VELOCITY", "EMITTER_BONE"};
        bool isEventKey = false;
        for (const char* k : eventKeys)
            isEventKey |= key == k;
        // A keyword in neither table is skipped without a log line.
        if (!isEventKey)
            return;
        if (!motion || !event)
            return ignored();
        if (key == "EVENT_FRAME") {
            if (Scan(line, "%*s %i", &i[0]))
                event->Frame = i[0];
        } else if (key == "EVENT_TYPE") {
            if (!Scan(line, "%*s %79s", word))
                return;
            // The index in this table is passed on as the event kind, so the order must follow the
            // ZK_EVENT_ values. Unlike the keyword, the word is not upper-cased: "sound" matches
            // nothing and leaves the event as it was.
            static const char* const kinds[] = {"SOUND", "EMITTER",     "COLLISION",
                                                "SPEED", "TRAIL_COLOR", "TRAIL"};
            // SetKind starts with fresh details, so EVENT_TYPE has to come before the lines that
            // fill them in.
            for (int k = 0; k < 6; ++k)
                if (std::strcmp(word, kinds[k]) == 0)
                    event->SetKind(k, HitDistance);
        } else if (key == "EVENT_HEIGHT" || key == "EVENT_DAMAGE" || key == "EVENT_HITDISTANCE") {
            // These three need collision details, which exist only after EVENT_TYPE COLLISION.
            if (!event->Collision)
                return ignored();
            if (key == "EVENT_HEIGHT" && Scan(line, "%*s %79s", word)) {
                if (std::strcmp(word, "LOW") == 0)
                    event->Collision->Height = 1;
                else if (std::strcmp(word, "MED") == 0)
                    event->Collision->Height = 2;
                else if (std::strcmp(word, "HIGH") == 0)
                    event->Collision->Height = 3;
            } else if (key == "EVENT_DAMAGE" && Scan(line, "%*s %f", &f[0])) {
                event->Collision->Damage = f[0];
            } else if (key == "EVENT_HITDISTANCE" && Scan(line, "%*s %f", &f[0])) {
                event->Collision->HitDistance = f[0];
            }
        } else if (key == "EVENT_SPEED") {
            if (!event->Speed)
                return ignored();
            if (Scan(line, "%*s %f %f %f", &f[0], &f[1], &f[2]))
                event->Speed->Speed = {f[0], f[1], f[2]};
        } else if (key == "EVENT_COLOR") {
            if (!event->Color)
                return ignored();
            if (Scan(line, "%*s %i %i %i", &i[0], &i[1], &i[2]))
                event->Color->Color = ZKGraphics::MakeColor(i[0], i[1], i[2]);
        } else if (key == "EVENT_TRAIL") {
            if (!event->Trail)
                return ignored();
            // All five numbers must be present. The copy takes the whole scratch array, so Values
            // must be at least as large as i.
            if (Scan(line, "%*s %i %i %i %i %i", &i[0], &i[1], &i[2], &i[3], &i[4]))
                std::memcpy(event->Trail->Values, i, sizeof i);
        } else if (key == "SOUND_NAME" || key == "SOUND_DISTANCE") {
            if (!event->Sound)
                return ignored();
            if (key == "SOUND_NAME" && Scan(line, "%*s %79s", word)) {
                // Upper-casing comes before both storing and loading, so the event and the sound
                // engine use the same spelling. The sound is loaded while parsing, not when the
                // event fires.
                ZK.String.ToUpper(word, sizeof word);
                event->Sound->Name = word;
                ZK.Media.SoundEngine.LoadWAV(event->Sound->Name);
            } else if (key == "SOUND_DISTANCE" && Scan(line, "%*s %f %f", &f[0], &f[1])) {
                event->Sound->MinDistance = f[0], event->Sound->MaxDistance = f[1];
            }
        } else {
            // The remaining event keywords are all emitter ones. One added to the table without
            // its own branch above would be treated as such.
            if (!event->Emitter)
                return ignored();
            // EMITTER_NUMBER clears Opposite, so EMITTER_OPPOSITE must follow it. EMITTER_BONE
            // takes its name by position from the 14th character on: "EMITTER_BONE Hand" gives
            // "Hand", but an indented keyword or a second blank would shift the name.
            ZK_CHARACTER_EVENT_EMITTER& e = *event->Emitter;
            if (key == "EMITTER_NUMBER" && Scan(line, "%*s %i", &i[0])) {
                e.EmitterType = i[0], e.Opposite = 0;
            } else if (key == "EMITTER_OPPOSITE") {
                e.Opposite = 1;
            } else if (key == "EMITTER_LOCATION" &&
                       Scan(line, "%*s %f %f %f", &f[0], &f[1], &f[2])) {
                e.Location = {f[0], f[1], f[2]};
            } else if (key == "EMITTER_VELOCITY" &&
                       Scan(line, "%*s %f %f %f", &f[0], &f[1], &f[2])) {
                e.Velocity = {f[0], f[1], f[2]};
            } else if (key == "EMITTER_BONE") {
                // The name is the rest of the line after "EMITTER_BONE "; a
                // shorter line names no bone.
                e.BoneName = std::strlen(line) > 13 ? std::string(line + 13) : std::string();
            }
        }
    });
}

} // namespace Zelkor
