// The script interface of sound, music, video and input: the sound engine,
// sounds and sound files, the CD, mixer, segment-music and compressed-music
// players, movies, and the input system with its devices.
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Services/Input/ZK_Input.h"
#include "Services/Script/ZK_ScriptBind.h"
#include "Services/Script/ZK_ScriptInterface.h"
#include "Services/Sound/ZK_Media.h"
#include "Services/Sound/ZK_Sound.h"
#include "Services/Sound/ZK_SoundEngine.h"
#include "Services/Sound/ZK_SoundFile.h"
#include "Services/Video/ZK_Movie.h"

namespace Zelkor::ZKScriptInterface {

using namespace AngelScript;
using ScriptBind::Function_;
using ScriptBind::Method_;

namespace {

// The types show the path a script takes: LoadWAV gives a ZKSoundFile, Initialize2DSound or
// Initialize3DSound turns it into a ZKSound with its looping choice, and that sound is then
// played. ZKSoundChannel, ZKSound and ZKSoundFile are named in these declarations, so they must be
// registered before this function runs.
void RegisterSoundEngine(asIScriptEngine* e, const char* t) {
    using S = ZKSoundEngine;
    Method_<S, &S::Close>(e, t, "void    Close ()");
    Method_<S, &S::Free3DSoundList>(e, t, "void    Free3DSoundList ()");
    Method_<S, &S::FindFreeChannel>(e, t, "ZKSoundChannel &FindFreeChannel ()");
    Method_<S, &S::Initialize3DSound>(
        e, t, "ZKSound &Initialize3DSound (ZKSoundFile &inout, bool looping)");
    Method_<S, &S::Initialize2DSound>(
        e, t, "ZKSound &Initialize2DSound (ZKSoundFile &inout, bool looping)");
    Method_<S, &S::Initialize>(e, t, "int   Initialize ()");
    Method_<S, &S::LoadWAV>(e, t, "ZKSoundFile &LoadWAV (const string &in)");
    Method_<S, &S::SetListenerDistanceFactor>(e, t,
                                              "void    SetListenerDistanceFactor (float factor)");
    Method_<S, &S::SetListenerDopplerFactor>(e, t,
                                             "void    SetListenerDopplerFactor (float factor)");
    // The points are declared by value, here and in the two setters below, so a script can pass
    // the result of an expression and need not keep a variable for it.
    Method_<S, &S::SetListenerOrientation>(
        e, t, "void    SetListenerOrientation (ZKPoint3 direction, ZKPoint3 up)");
    Method_<S, &S::SetListenerPosition>(e, t, "void    SetListenerPosition (ZKPoint3 pos)");
    Method_<S, &S::SetListenerVelocity>(e, t, "void    SetListenerVelocity (ZKPoint3 vel)");
    Method_<S, &S::TestEAXPresent>(e, t, "bool    TestEAXPresent ()");
    Method_<S, &S::Update>(e, t, "void    Update ()");
    Method_<S, &S::EAXSetEnvironment>(e, t, "void    EAXSetEnvironment (uint environment_num)");
    Method_<S, &S::EAXSetVolume>(e, t, "void    EAXSetVolume (float vol)");
    Method_<S, &S::EAXSetDecayTime>(e, t, "void    EAXSetDecayTime (float dectime)");
    Method_<S, &S::EAXSetDamping>(e, t, "void    EAXSetDamping (float damping)");
    Method_<S, &S::EAXSetReverbMix>(e, t, "void    EAXSetReverbMix (float vol)");
}

// A sound attached to a point reads it on every update: a script's point
// does not outlive the script's call, so the sound takes its place now and
// keeps no address.
void AttachSound(D3DXVECTOR3& point, void*, int, ZKSound* self) {
    // One "?&inout" argument in the declaration arrives as two in C++, an address and a type id. A
    // script's Attach (pos, other) thus becomes (pos, address of other, its type id, the sound);
    // both extra values must stay in the parameter list although they are ignored. As the position
    // is taken once, a script that wants the sound to follow something has to set it again.
    self->SetPosition(point);
}

// Without the flag a sound plays from its start.
void PlaySound(ZKSound* self) {
    // The script declaration has no argument, and a member that takes one cannot be bound to it
    // directly, so this function supplies the value.
    self->Play(true);
}

void RegisterSound(asIScriptEngine* e, const char* t) {
    using S = ZKSound;
    // Both functions bound through Function_ take the sound as their last parameter, after the
    // script's own arguments. A new wrapper has to keep that order.
    Function_(e, t, "void Attach (ZKPoint3 &inout, ?&inout)", asFUNCTION(AttachSound));
    Function_(e, t, "void Play ()", asFUNCTION(PlaySound));
    Method_<S, &S::SetDistance>(e, t, "void SetDistance (float min_dist, float max_dist)");
    Method_<S, &S::SetPosition>(e, t, "void SetPosition (ZKPoint3 pos)");
    Method_<S, &S::SetVelocity>(e, t, "void SetVelocity (ZKPoint3 vel)");
    Method_<S, &S::SetVolume>(e, t, "void SetVolume (float volume)");
    Method_<S, &S::Silence>(e, t, "void Silence ()");
    Method_<S, &S::Stop>(e, t, "void Stop ()");
}

// The sound file's own members come first; the rest are named on its base class ZKEngineResource,
// since scripts are told of no inheritance and would not find them otherwise.
void RegisterSoundFile(asIScriptEngine* e, const char* t) {
    using F = ZKSoundFile;
    Method_<F, &F::LoadWAV>(e, t, "void LoadWAV (const string &in)");
    Method_<F, &F::Unload>(e, t, "void Unload ()");
    // A script that calls AddRef itself owes one DecRef for it, as with any reference count.
    Method_<F, &ZKEngineResource::AddRef>(e, t, "void AddRef ()");
    Method_<F, &ZKEngineResource::DecRef>(e, t, "void DecRef ()");
    Method_<F, &ZKEngineResource::OnLostDevice>(e, t, "void OnLostDevice ()");
    Method_<F, &ZKEngineResource::OnResetDevice>(e, t, "void OnResetDevice ()");
}

// Serves four player classes, which is why it takes the type name as well as its C string. It is
// also where every name not matched by RegisterMediaMethods ends up; one that is none of the four
// registers nothing.
void RegisterMusic(asIScriptEngine* e, const std::string& type, const char* t) {
    if (type == "ZKCDMusic") {
        using C = ZKCDMusic;
        Method_<C, &C::Close>(e, t, "void Close ()");
        Method_<C, &C::Initialize>(e, t, "void Initialize ()");
        Method_<C, &C::Next>(e, t, "bool Next ()");
        Method_<C, &C::Play>(e, t, "bool Play (int track)");
        Method_<C, &C::Previous>(e, t, "bool Previous ()");
        Method_<C, &C::Stop>(e, t, "void Stop ()");
    } else if (type == "ZKAudioMixer") {
        using A = ZKAudioMixer;
        Method_<A, &A::GetCDVolume>(e, t, "float GetCDVolume ()");
        Method_<A, &A::GetWaveVolume>(e, t, "float GetWaveVolume()");
        // The result of Initialize differs among these classes: none for the CD player, a bool for
        // the mixer and ZKDirectMusic, an int for ZKMP3. AngelScript takes only a bool as a
        // condition, so a script must compare the int with a value.
        Method_<A, &A::Initialize>(e, t, "bool Initialize ()");
        Method_<A, &A::SetCDVolume>(e, t, "int SetCDVolume (float volume)");
        Method_<A, &A::SetWaveVolume>(e, t, "int SetWaveVolume (float volume)");
    } else if (type == "ZKDirectMusic") {
        using D = ZKDirectMusic;
        Method_<D, &D::FreeSegment>(e, t, "void FreeSegment ()");
        Method_<D, &D::Initialize>(e, t, "bool Initialize ()");
        Method_<D, &D::IsSegmentPlaying>(e, t, "bool IsSegmentPlaying ()");
        // Only this call names a piece of music. The play, stop, free and query calls take no
        // argument and so work on whatever the player holds.
        Method_<D, &D::LoadSegment>(e, t, "bool LoadSegment (const string &in)");
        Method_<D, &D::PlaySegment>(e, t, "void PlaySegment ()");
        Method_<D, &D::Shutdown>(e, t, "void Shutdown ()");
        Method_<D, &D::StopSegment>(e, t, "void StopSegment ()");
    } else if (type == "ZKMP3") {
        using M = ZKMP3;
        Method_<M, &M::Initialize>(e, t, "int Initialize ()");
        // Here the name goes straight to Play, together with the looping choice; there is no
        // separate load step as in ZKDirectMusic.
        Method_<M, &M::Play>(e, t, "int Play (const string &in, bool looping)");
        Method_<M, &M::SetVolume>(e, t, "void SetVolume (float volume)");
        Method_<M, &M::Shutdown>(e, t, "void Shutdown ()");
        Method_<M, &M::Stop>(e, t, "void Stop ()");
        Method_<M, &M::Update>(e, t, "void Update ()");
    }
}

void RegisterMovie(asIScriptEngine* e, const char* t) {
    using M = ZKMovie;
    Method_<M, &M::GetPosition>(e, t, "float GetPosition ()");
    Method_<M, &M::GetLength>(e, t, "float GetLength ()");
    Method_<M, &M::Initialize>(e, t,
                               "void Initialize (const string &in, bool soundflag, bool loopflag)");
    Method_<M, &M::Pause>(e, t, "void Pause ()");
    Method_<M, &M::Play>(e, t, "void Play ()");
    // The position is set as a double but read as a float. AngelScript widens a float by itself,
    // so SetPosition (GetPosition () + 1.5f) works as written. The declared type must stay in step
    // with the member's, since the two types differ in size.
    Method_<M, &M::SetPosition>(e, t, "void SetPosition (double rt)");
    Method_<M, &M::Stop>(e, t, "void Stop ()");
    Method_<M, &M::Update>(e, t, "void Update()");
    Method_<M, &ZKEngineResource::OnLostDevice>(e, t, "void OnLostDevice ()");
    Method_<M, &ZKEngineResource::OnResetDevice>(e, t, "void OnResetDevice ()");
}

// Without the flag the input system takes no DirectInput mouse: the
// engine's window messages give the mouse, as in the host and the game.
void InitializeDevices(ZKInput* self) {
    // The 0 is fixed for scripts, which have no argument to change it with; C++ code can still
    // pass another value.
    self->InitializeDevices(0);
}

// ZKInput::SmoothMove is called without an object, but scripts see it as a method of the input
// system. The last parameter only takes up the object that comes with every method call. The new
// value goes back to the script through the reference.
void SmoothMove(float& value, float amount, float max, float drag, ZKInput*) {
    ZKInput::SmoothMove(value, amount, max, drag);
}

// ZKInputDevice, ZKCamera and ZKEntity occur in these declarations and must be known to
// AngelScript by the time this runs.
void RegisterInput(asIScriptEngine* e, const char* t) {
    using I = ZKInput;
    Method_<I, &I::AcquireDevices>(e, t, "void AcquireDevices ()");
    Method_<I, &I::FindFirstDevice>(e, t, "ZKInputDevice &FindFirstDevice (int DeviceType)");
    Method_<I, &I::FreeDevices>(e, t, "void FreeDevices ()");
    Method_<I, &I::GetLightGunButton>(e, t, "int GetLightGunButton ()");
    // Both integers are references to the script's own variables, which receive the position.
    // AngelScript accepts "&inout" on a primitive type only when the engine allows unsafe
    // references (asEP_ALLOW_UNSAFE_REFERENCES); without that setting this line and SmoothMove
    // below would fail to register.
    Method_<I, &I::GetLightGunPosition>(e, t, "void GetLightGunPosition (int &inout, int &inout)");
    Method_<I, &I::GetNumDevices>(e, t, "int GetNumDevices ()");
    Function_(e, t, "void InitializeDevices ()", asFUNCTION(InitializeDevices));
    // A key is 0 to 255. A larger number loses its upper bits on the way in: 300 arrives as 300 -
    // 256 = 44.
    Method_<I, &I::IsKeyPressed>(e, t, "bool IsKeyPressed (uint8 key)");
    Method_<I, &I::ReadDevices>(e, t, "void ReadDevices ()");
    Method_<I, &I::ReadFlying>(e, t, "void ReadFlying ()");
    Method_<I, &I::ReadInput>(e, t, "void ReadInput ()");
    Method_<I, &I::ReadInspect>(e, t, "void ReadInspect ()");
    Method_<I, &I::ReadSteer>(e, t, "void ReadSteer ()");
    Method_<I, &I::ReadWalking>(e, t, "void ReadWalking ()");
    Method_<I, &I::SetInputCamera>(e, t, "void SetInputCamera (ZKCamera &inout)");
    Method_<I, &I::SetInputDevice>(e, t, "void SetInputDevice (int devicetype)");
    Method_<I, &I::SetInputEntity>(e, t, "void SetInputEntity (ZKEntity &inout, int segnum)");
    Method_<I, &I::SetInputModel>(e, t, "void SetInputModel (int modeltype)");
    Function_(e, t, "void SmoothMove (float &inout, float amount, float max, float drag)",
              asFUNCTION(SmoothMove));
}

// Effects are passed around as objects, not names: LoadEffect or FindEffect turns a name into a
// ZKForceFeedbackEffect, which PlayEffect and FreeEffect then take.
void RegisterInputDevice(asIScriptEngine* e, const char* t) {
    using D = ZKInputDevice;
    Method_<D, &D::FindEffect>(e, t, "ZKForceFeedbackEffect &FindEffect (const string &in)");
    Method_<D, &D::FreeEffect>(e, t, "void FreeEffect (ZKForceFeedbackEffect &inout)");
    Method_<D, &D::PlayEffect>(e, t, "void PlayEffect (ZKForceFeedbackEffect &inout)");
    Method_<D, &D::StopAllEffects>(e, t, "void StopAllEffects ()");
    Method_<D, &D::LoadEffect>(e, t, "ZKForceFeedbackEffect &LoadEffect (const string &in)");
    Method_<D, &D::GetForceFeedbackState>(e, t, "bool GetForceFeedbackState ()");
    // The position comes back through the script's own point, while SetMousePosition takes two
    // separate integers.
    Method_<D, &D::GetMousePosition>(e, t, "void GetMousePosition (ZKPoint3 &inout)");
    Method_<D, &D::SetMouseBounds>(e, t, "void SetMouseBounds (int x0, int y0, int x1, int y1)");
    Method_<D, &D::SetMousePosition>(e, t, "void SetMousePosition (int x, int y)");
    Method_<D, &D::GetMouseButton>(e, t, "int GetMouseButton (int index)");
}

} // namespace

void RegisterMediaMethods(asIScriptEngine* e, const std::string& type) {
    // Valid only as long as type is, which covers the registration calls made below.
    const char* t = type.c_str();
    if (type == "ZKSoundEngine")
        RegisterSoundEngine(e, t);
    else if (type == "ZKSound")
        RegisterSound(e, t);
    else if (type == "ZKSoundFile")
        RegisterSoundFile(e, t);
    else if (type == "ZKMovie")
        RegisterMovie(e, t);
    else if (type == "ZKInput")
        RegisterInput(e, t);
    else if (type == "ZKInputDevice")
        RegisterInputDevice(e, t);
    else
        RegisterMusic(e, type, t);
}

} // namespace Zelkor::ZKScriptInterface
