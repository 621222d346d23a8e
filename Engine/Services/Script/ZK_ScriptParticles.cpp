// The script interface of the particle engine, emitter and particle types and
// particle systems. Declarations that differ from their operations (a missing
// quad count, matrices where the emitter takes angles, a dropped result) go
// through small wrappers; matrices by value use the generic convention.
#include <cmath>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Particles/ZK_Particle.h"
#include "Services/Script/ZK_ScriptBind.h"
#include "Services/Script/ZK_ScriptInterface.h"

namespace Zelkor::ZKScriptInterface {

using namespace AngelScript;
using ScriptBind::Function_;
using ScriptBind::Generic_;
using ScriptBind::Method_;
using ScriptBind::ValueMethod_;

namespace {

// The game draws through 2048 quads at a time; a script gives only the pool.
constexpr long kScriptQuadCapacity = 2048;

void AllocParticles(int numParticles, ZKParticleEngine* self) {
    self->AllocParticles(numParticles, kScriptQuadCapacity);
}

void CreateEmitter(asIScriptGeneric* call) {
    auto* self = static_cast<ZKParticleEngine*>(call->GetObject());
    const int type = static_cast<int>(call->GetArgDWord(0));
    const auto* position = static_cast<const D3DXVECTOR3*>(call->GetArgAddress(1));
    const auto* velocity = static_cast<const D3DXVECTOR3*>(call->GetArgAddress(2));
    const D3DXMATRIX& rotation = ScriptBind::ValueArg<D3DXMATRIX>(call, 3);
    const long slot = self->CreateEmitter(type, position, velocity, rotation);
    call->SetReturnDWord(static_cast<asDWORD>(static_cast<int>(slot)));
}

void CreateParticle(ZKParticle* type, D3DXVECTOR3* position, D3DXVECTOR3* velocity,
                    ZKParticleEngine* self) {
    self->CreateParticle(type, position, velocity);
}

// The angles in degrees that ZKEngine::MatrixRotate turns into `m` (roll about
// z first, then pitch about x, then yaw about y, row vectors). With the pitch
// at +-90 degrees roll and yaw turn about one axis: the roll is taken as 0.
D3DXVECTOR3 RotationDegrees(const D3DXMATRIX& m) {
    constexpr float toDegrees = 180.0f / 3.14159265358979f;
    const float sinPitch = std::fmax(-1.0f, std::fmin(1.0f, -m._32));
    const float pitch = std::asin(sinPitch);
    float yaw = 0, roll = 0;
    if (std::fabs(sinPitch) < 0.99999f) {
        yaw = std::atan2(m._31, m._33);
        roll = std::atan2(m._12, m._22);
    } else {
        yaw = std::atan2(-m._13, m._11);
    }
    return {pitch * toDegrees, yaw * toDegrees, roll * toDegrees};
}

// Declared with two rotation matrices where the emitter keeps the angles
// they are built from: each matrix is turned back into its angles.
void SetEmitterRotation(asIScriptGeneric* call) {
    auto* self = static_cast<ZKEmitter*>(call->GetObject());
    const D3DXVECTOR3 base = RotationDegrees(ScriptBind::ValueArg<D3DXMATRIX>(call, 0));
    const D3DXVECTOR3 angular = RotationDegrees(ScriptBind::ValueArg<D3DXMATRIX>(call, 1));
    const D3DXVECTOR3& distance = ScriptBind::ValueArg<D3DXVECTOR3>(call, 2);
    self->SetRotation(base, angular, distance);
}

void RegisterParticleEngine(asIScriptEngine* e, const char* t) {
    using P = ZKParticleEngine;
    Method_<P, &P::AllocEmitters>(e, t, "void AllocEmitters (int numemitters)");
    Function_(e, t, "void AllocParticles (int numparticles)", asFUNCTION(AllocParticles));
    Generic_(e, t,
             "int CreateEmitter (int type, ZKPoint3 &inout, ZKPoint3 &inout, ZKMatrix rotmat)",
             asFUNCTION(CreateEmitter));
    Function_(e, t, "void CreateParticle (ZKParticle &inout, ZKPoint3 &inout, ZKPoint3 &inout)",
              asFUNCTION(CreateParticle));
    Method_<P, &P::EmitterBoneLocation>(e, t, "void EmitterBoneLocation (ZKEmitter &inout)");
    Method_<P, &P::FreeEmitters>(e, t, "void FreeEmitters ()");
    Method_<P, &P::FreeParticles>(e, t, "void FreeParticles ()");
    Method_<P, &P::RemoveEmitter>(e, t, "void RemoveEmitter (uint16 emitnum)");
    Method_<P, &P::RemoveParticle>(e, t, "void RemoveParticle (uint16 partnum)");
    Method_<P, &P::SetActiveParticleSystem>(
        e, t, "void SetActiveParticleSystem (ZKParticleSystem &inout)");
    Method_<P, &P::Update>(e, t, "void Update (float ticks_passed)");
}

void RegisterEmitter(asIScriptEngine* e, const char* t) {
    using M = ZKEmitter;
    Method_<M, &M::SetBounceParameters>(
        e, t, "void SetBounceParameters (ZKPoint3 &inout, int maxbounce)");
    Method_<M, &M::SetCollisionAction>(e, t, "void SetCollisionAction (int action)");
    Method_<M, &M::SetDelay>(e, t, "void SetDelay (int16 delay)");
    Method_<M, &M::SetGravity>(e, t, "void SetGravity (float gravity)");
    Method_<M, &M::SetMovement>(e, t, "void SetMovement (bool action)");
    Method_<M, &M::SetNumParticles>(e, t, "void SetNumParticles (int16 number)");
    Method_<M, &M::SetParticleType>(e, t, "void SetParticleType (int particletype)");
    Method_<M, &M::SetRandomDistance>(e, t, "void SetRandomDistance (float radius)");
    Method_<M, &M::SetRandomVelocity>(e, t, "void SetRandomVelocity (float speed)");
    Generic_(e, t,
             "void SetRotation (ZKMatrix BaseRotation, ZKMatrix AngularVelocity, ZKPoint3 "
             "Distance)",
             asFUNCTION(SetEmitterRotation));
    ValueMethod_<M, &M::SetSpray>(e, t,
                                  "void SetSpray (ZKPoint3 angle, float spread, float velocity)");
    Method_<M, &M::SetTimeLimit>(e, t, "void SetTimeLimit (int numframes)");
}

void RegisterParticle(asIScriptEngine* e, const char* t) {
    using P = ZKParticle;
    Method_<P, &P::SetAlpha>(e, t, "void SetAlpha (float initial, float delta)");
    Method_<P, &P::SetAnimation>(e, t,
                                 "void SetAnimation (int start, int end, int delay, uint8 loop)");
    Method_<P, &P::SetColor>(e, t, "void SetColor (int num, int r, int g, int b, float time)");
    Method_<P, &P::SetColorCycle>(e, t, "void SetColorCycle (int NumColors)");
    Method_<P, &P::SetDrag>(e, t, "void SetDrag (float drag)");
    Method_<P, &P::SetEntity>(e, t, "void SetEntity (ZKEntity &inout)");
    Method_<P, &P::SetGravity>(e, t, "void SetGravity (float gravity)");
    Method_<P, &P::SetMovement>(e, t, "void SetMovement (int action)");
    Method_<P, &P::SetScale>(e, t, "void SetScale (float initial, float delta)");
    Method_<P, &P::SetTimeLimit>(e, t, "void SetTimeLimit (int numframes)");
}

} // namespace

void RegisterParticleMethods(asIScriptEngine* e, const std::string& type) {
    const char* t = type.c_str();
    if (type == "ZKParticleEngine") {
        RegisterParticleEngine(e, t);
    } else if (type == "ZKEmitter") {
        RegisterEmitter(e, t);
    } else if (type == "ZKParticle") {
        RegisterParticle(e, t);
    } else if (type == "ZKParticleSystem") {
        // Through the resource's virtual operations: the system's own run.
        Method_<ZKParticleSystem, &ZKEngineResource::OnLostDevice>(e, t, "void OnLostDevice ()");
        Method_<ZKParticleSystem, &ZKEngineResource::OnResetDevice>(e, t, "void OnResetDevice ()");
    }
}

} // namespace Zelkor::ZKScriptInterface
