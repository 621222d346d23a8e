// Particle definition files: a character layer's particle system with its
// materials, sprite and mesh entities, particle types and emitter types.
// Lines that have nothing to act on (a keyword before the one that makes what
// it changes, numbers outside their lists) are skipped with one log line.
#include <cstdio>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Characters/ZK_Character.h"
#include "Models/Characters/ZK_CharacterKeywords.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

// The draw callback that ReadParticleTypes installs beside each entity; the engine hands it the
// particle as an untyped pointer. A null particle, or one without an entity, draws nothing.
void ZKCharacterParticleDraw(void* data) {
    auto* particle = static_cast<ZKParticle*>(data);
    if (!particle || !particle->Entity)
        return;
    ZKEntity* entity = particle->Entity;
    const ZKParticleSystem* system = particle->ParticleSystem;
    // Frame indexes the system's object list, which meshes and texture sprites fill in file order.
    // With four objects, frames 0 to 3 are usable; frame 4 or -1 skips this block and the entity
    // is drawn with the object it already has.
    if ((particle->Flags & ZK_PART_ANIMATION) && system && particle->Frame >= 0 &&
        std::size_t(particle->Frame) < system->Objects.size()) {
        ZKObject* object = system->Objects[std::size_t(particle->Frame)];
        // The entity's per-segment records were made for its first object:
        // only an object of the same shape may take its place.
        if (object &&
            (!entity->Object || entity->Object->Segments.size() == object->Segments.size()))
            entity->Object = object;
        // Alpha is written to the material of the first face of the frame's first segment, so
        // whatever else uses that material sees the new value too. Each pointer on the way is
        // tested because a segment may have no faces and a face no material.
        if ((particle->Flags & ZK_PART_ALPHA) && object && !object->Segments.empty()) {
            const ZKSegment* first = object->Segments[0];
            if (first && first->NumFaces > 0 && first->Faces && first->Faces[0].Material)
                first->Faces[0].Material->SetAlpha(particle->Alpha);
        }
    }
    entity->Transform();
    entity->Render();
}

namespace {

// True only when every value was converted. The leading %*s skips the keyword and is not counted,
// so "PARTICLE_SCALE 1.5" yields 1 against the 2 expected and fails, though the first value has
// already been stored. Text after the last conversion is not looked at.
template <typename... T> bool Scan(const char* line, const char* format, T*... values) {
    return std::sscanf(line, format, values...) == int(sizeof...(T));
}

bool Is(const std::string& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (key == k)
            return true;
    return false;
}

} // namespace

// Builds the layer's particle system line by line. The pointers declared here outlive each line: a
// "create" keyword moves one of them to a new item, and the lines after it change that item until
// the next one. If the layer does not exist the system is still built, but no layer points to it.
void ZKCharacter::ReadParticleTypes(long layer, const std::string& file) {
    ZK_CHARACTER_MESHLAYER* l = Layer(layer);
    ZKParticleSystem* system = nullptr;
    ZKMaterial* material = nullptr;
    ZKParticle* particle = nullptr;
    ZKEmitter* emitter = nullptr;
    // These two are kept for the whole file, not per emitter: an emitter that gives no rotation
    // lines of its own takes the last values read before it.
    D3DXVECTOR3 baseRotation(0, 0, 0), angularRotation(0, 0, 0);
    bool opened = false;

    {
        // A missing or empty file ends the method here, before the texture format is touched and
        // without the error at the end. The probe has its own block so that it is closed and gone
        // before the file is read again.
        ZKFile probe;
        opened = probe.fopen(file.c_str()) && probe.Size > 0;
        probe.fclose();
    }
    if (!opened)
        return;
    ZK.SetTextureFormat(1);
    CharacterKeywords::ForEachLine(file, [&](const std::string& key, const char* line) {
        const auto ignored = [&] { CharacterKeywords::Ignored(file, line); };
        // Fresh zeros for each line. Five slots are enough for the longest format below, the five
        // floats of EMITTER_SPRAY; a longer format needs larger arrays.
        int i[5] = {};
        float f[5] = {};
        // The formats read words with %79s, which stores up to 79 characters and a terminator, so
        // LineSize must not drop below 80.
        char word[CharacterKeywords::LineSize] = {};
        char second[CharacterKeywords::LineSize] = {};
        // Accepted without effect and without a log line.
        if (key == "MAX_PARTICLE_TYPES" || key == "PARTICLE_MATERIAL_TYPE" ||
            key == "EMITTER_COLLISION_PROC")
            return;
        // This keyword creates the particle system, so it has to stand before every material,
        // particle and emitter line. The count on the line is not read.
        if (key == "MAX_EMITTER_TYPES") {
            system = static_cast<ZKParticleSystem*>(
                ZK.CreateResource("ParticleSystem1", ZK_RESOURCE_PARTICLESYSTEM));
            ZK.ParticleEngine.SetActiveParticleSystem(system);
            if (l)
                l->ParticleSystem = system;
            return;
        }
        const bool isMaterialKey = Is(key, {"PARTICLE_MATERIAL_ENTITY", "PARTICLE_MATERIAL_METHOD",
                                            "PARTICLE_MATERIAL_NAME", "PARTICLE_MATERIAL_TEXTURE",
                                            "PARTICLE_MATERIAL_MESH"});
        const bool isParticleKey = Is(
            key, {"PARTICLE_NUMBER", "PARTICLE_ALPHA", "PARTICLE_SCALE", "PARTICLE_MATERIAL",
                  "PARTICLE_TIME_LIMIT", "PARTICLE_COLOR_CYCLE", "PARTICLE_COLOR",
                  "PARTICLE_MOVEMENT", "PARTICLE_GRAVITY", "PARTICLE_DRAG", "PARTICLE_ANIMATION"});
        const bool isEmitterKey = Is(
            key, {"EMITTER_NUMBER", "EMITTER_MOVEMENT", "EMITTER_TIME_LIMIT", "EMITTER_DELAY",
                  "EMITTER_PARTICLE_TYPE", "EMITTER_BASE_ROTATION", "EMITTER_ANGULAR_ROTATION",
                  "EMITTER_ROTATION_DISTANCE", "EMITTER_RANDOM_DISTANCE", "EMITTER_RANDOM_VELOCITY",
                  "EMITTER_SPRAY", "EMITTER_NUM_PARTICLES", "EMITTER_BOUNCE", "EMITTER_GRAVITY"});
        // Unknown keywords are dropped silently, while known ones that come before the system are
        // logged. A new keyword must therefore be added to one of the three lists as well as to
        // its branch, or it never gets past this test.
        if (!isMaterialKey && !isParticleKey && !isEmitterKey)
            return;
        if (!system)
            return ignored();

        // ---- Materials and what draws them ----
        if (key == "PARTICLE_MATERIAL_ENTITY") {
            // The new material becomes the current one. These settings hold until a later line
            // replaces them, as PARTICLE_MATERIAL_METHOD does for the render method.
            material = static_cast<ZKMaterial*>(
                ZK.CreateResource("ParticleMaterial", ZK_RESOURCE_MATERIAL));
            material->SetRenderMethod(69);
            material->SetColor(255, 255, 255);
            material->SetEnvironmentMap(0);
            material->SetAlpha(255);
            return;
        }
        // Handled before the test for a current material, because a mesh line finds its material
        // by the name in its second word and needs no material block open.
        if (key == "PARTICLE_MATERIAL_MESH") {
            if (!Scan(line, "%*s %79s %79s", word, second))
                return ignored();
            ZKObject* object = ZK.LoadZKO(word, 0);
            if (!object) {
                ZK.FatalError("Cannot load zko file", word);
                return;
            }
            // Object and entity are added as a pair, here and in the texture branch.
            // PARTICLE_MATERIAL picks from the entities and the draw callback from the objects, so
            // the order of these lines in the file fixes both numberings.
            system->AddObject(object);
            ZKEntity* entity = ZK.CreateEntity(object, "particle");
            if (entity)
                entity->Material =
                    static_cast<ZKMaterial*>(ZK.FindResource(second, ZK_RESOURCE_MATERIAL));
            system->AddEntity(entity);
            return;
        }
        if (isMaterialKey) {
            if (!material)
                return ignored();
            if (key == "PARTICLE_MATERIAL_METHOD" && Scan(line, "%*s %i", &i[0])) {
                material->SetRenderMethod(i[0]);
            } else if (key == "PARTICLE_MATERIAL_NAME" && Scan(line, "%*s %79s", word)) {
                material->Name = word;
            } else if (key == "PARTICLE_MATERIAL_TEXTURE" && Scan(line, "%*s %79s", word)) {
                // Format 0 applies to this one load. It is set back to 1 before the result is
                // tested, so the failing path leaves the format right as well.
                ZK.SetTextureFormat(0);
                ZKTexture* texture = ZK.LoadTexture(word);
                ZK.SetTextureFormat(1);
                if (!texture) {
                    ZK.FatalError("Cannot open particle texture", word);
                    return;
                }
                // The texture line is what makes a material drawable: it registers the material
                // and builds its sprite and entity. The entity holds the same material pointer, so
                // a METHOD or NAME line that follows still reaches it.
                material->SetTexture(0, texture);
                system->AddMaterial(material);
                ZKObject* sprite = ZK.AllocSprite(material);
                system->AddObject(sprite);
                ZKEntity* entity = ZK.CreateEntity(sprite, "particle");
                if (entity)
                    entity->Material = material;
                system->AddEntity(entity);
            }
            return;
        }

        // ---- Particle types ----
        if (key == "PARTICLE_NUMBER") {
            // The number on the line is not read; types are numbered by their order in the file.
            particle = system->AllocateParticleType();
            return;
        }
        if (isParticleKey) {
            if (!particle)
                return ignored();
            // The first value is cut to 16 signed bits before it becomes a float: 255 stays 255,
            // but 65535 becomes -1.
            if (key == "PARTICLE_ALPHA" && Scan(line, "%*s %i %i", &i[0], &i[1])) {
                particle->SetAlpha(float(std::int16_t(i[0])), float(i[1]));
            } else if (key == "PARTICLE_SCALE" && Scan(line, "%*s %f %f", &f[0], &f[1])) {
                particle->SetScale(f[0], f[1]);
            } else if (key == "PARTICLE_MATERIAL" && Scan(line, "%*s %i", &i[0])) {
                // The index counts entities already made, so the material and mesh lines must come
                // before the particle type that uses them. A bad index is logged and leaves the
                // type's entity and draw callback as they were.
                if (i[0] < 0 || std::size_t(i[0]) >= system->Entities.size())
                    return ignored();
                particle->SetEntity(system->Entities[std::size_t(i[0])]);
                particle->SetDrawProc(ZKCharacterParticleDraw);
            } else if (key == "PARTICLE_TIME_LIMIT" && Scan(line, "%*s %i", &i[0])) {
                particle->SetTimeLimit(i[0]);
            } else if (key == "PARTICLE_COLOR_CYCLE" && Scan(line, "%*s %i", &i[0])) {
                particle->SetColorCycle(i[0]);
            } else if (key == "PARTICLE_COLOR" &&
                       Scan(line, "%*s %i %i %i %i %f", &i[0], &i[1], &i[2], &i[3], &f[0])) {
                particle->SetColor(i[0], i[1], i[2], i[3], f[0]);
            } else if (key == "PARTICLE_MOVEMENT" && Scan(line, "%*s %i", &i[0])) {
                particle->SetMovement(i[0]);
            } else if (key == "PARTICLE_GRAVITY" && Scan(line, "%*s %f", &f[0])) {
                particle->SetGravity(f[0]);
            } else if (key == "PARTICLE_DRAG" && Scan(line, "%*s %f", &f[0])) {
                particle->SetDrag(f[0]);
            } else if (key == "PARTICLE_ANIMATION" &&
                       Scan(line, "%*s %i %i %i %i", &i[0], &i[1], &i[2], &i[3])) {
                // The fourth value keeps only its low eight bits, so 256 arrives as 0.
                particle->SetAnimation(i[0], i[1], i[2], static_cast<unsigned char>(i[3]));
            }
            return;
        }

        // ---- Emitter types ----
        if (key == "EMITTER_NUMBER") {
            emitter = system->AllocateEmitterType();
            // A delay of 1 stands for emitters that have no EMITTER_DELAY line.
            emitter->SetDelay(1);
            return;
        }
        if (!emitter)
            return ignored();
        if (key == "EMITTER_MOVEMENT" && Scan(line, "%*s %i", &i[0])) {
            emitter->SetMovement(i[0] != 0);
        } else if (key == "EMITTER_TIME_LIMIT" && Scan(line, "%*s %i", &i[0])) {
            emitter->SetTimeLimit(i[0]);
        } else if (key == "EMITTER_DELAY" && Scan(line, "%*s %i", &i[0])) {
            emitter->SetDelay(short(i[0]));
        } else if (key == "EMITTER_PARTICLE_TYPE" && Scan(line, "%*s %i", &i[0])) {
            // Only particle types defined further up can be named: after two PARTICLE_NUMBER
            // lines, 0 and 1 are accepted and 2 is logged.
            if (i[0] < 0 || std::size_t(i[0]) >= system->ParticleTypes.size())
                return ignored();
            emitter->ParticleType = system->ParticleTypes[std::size_t(i[0])];
        } else if (key == "EMITTER_BASE_ROTATION" &&
                   Scan(line, "%*s %f %f %f", &f[0], &f[1], &f[2])) {
            // Only remembered. Base and angular rotation reach the emitter when
            // EMITTER_ROTATION_DISTANCE is read, so they must come before that line.
            baseRotation = {f[0], f[1], f[2]};
        } else if (key == "EMITTER_ANGULAR_ROTATION" &&
                   Scan(line, "%*s %f %f %f", &f[0], &f[1], &f[2])) {
            angularRotation = {f[0], f[1], f[2]};
        } else if (key == "EMITTER_ROTATION_DISTANCE" &&
                   Scan(line, "%*s %f %f %f", &f[0], &f[1], &f[2])) {
            emitter->SetRotation(baseRotation, angularRotation, {f[0], f[1], f[2]});
        } else if (key == "EMITTER_RANDOM_DISTANCE" && Scan(line, "%*s %i", &i[0])) {
            // Read with %i, so a fraction is cut off: "2.5" gives 2.0.
            emitter->SetRandomDistance(float(i[0]));
        } else if (key == "EMITTER_RANDOM_VELOCITY" && Scan(line, "%*s %i", &i[0])) {
            emitter->SetRandomVelocity(float(i[0]));
        } else if (key == "EMITTER_SPRAY" &&
                   Scan(line, "%*s %f %f %f %f %f", &f[0], &f[1], &f[2], &f[3], &f[4])) {
            emitter->SetSpray({f[0], f[1], f[2]}, f[3], f[4]);
        } else if (key == "EMITTER_NUM_PARTICLES" && Scan(line, "%*s %i", &i[0])) {
            emitter->SetNumParticles(short(i[0]));
        } else if (key == "EMITTER_BOUNCE" && Scan(line, "%*s %f %i", &f[0], &i[0])) {
            // The file sets only the middle component: "0.5 3" gives {1.0, 0.5, 1.0} and the
            // integer 3.
            emitter->SetBounceParameters({1.0f, f[0], 1.0f}, i[0]);
        } else if (key == "EMITTER_GRAVITY" && Scan(line, "%*s %f", &f[0])) {
            emitter->SetGravity(f[0]);
        }
    });
    // Reached by every file that passed the probe, so the parsing format 1 does not stay in force
    // for later texture loads.
    ZK.SetTextureFormat(11);
    // No system means that the file had content but no MAX_EMITTER_TYPES line was found in it.
    if (!system)
        ZK.FatalError(
            "Particle System file parsed incorrectly.  Try adding a blank line to the end.", " ");
}

} // namespace Zelkor
