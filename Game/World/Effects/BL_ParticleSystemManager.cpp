/*
 * Builds particle templates from descriptor files and four built-in rows, and hands out emitters
 * made from them. A template's number is shared by its particle type, its emitter type and its
 * record, so these must be added in step. CreateMaterials has to run first, because the types are
 * allocated in the particle system it creates. Emitters live in the engine's pool, while a map
 * here remembers each one's template for removal and freezing. Each Update decides what placed
 * emitters may do, applies stop time, then starts the group members whose delay has run out.
 */
#include "World/Effects/BL_ParticleSystemManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Scene/ZK_Camera.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "System/Win32.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_PlacedParticleSystem.h"
#include "World/Environment/BL_Terrain.h"

namespace {

constexpr float Unset = FLT_MAX; // optional floats: the engine keeps its own value
constexpr std::uint32_t KeepFlag = Zelkor::ZK_EMIT_KEEP;
constexpr std::uint32_t PausedFlag = Zelkor::ZK_EMIT_DISABLED;
constexpr float PlacedViewRadius = 1500.0f;
constexpr const char* MissingFile = "Не найден файл-дескриптор партикл-системы: ";
constexpr const char* MalformedFile = "Неправильный формат файла-дескриптора партикл-системы: ";
constexpr const char* UnknownTemplate = "Попытка получить темплейт неизвестного партикла";

// Stands in as the draw procedure of particle types without the smooth fade, so that BuildTemplate
// sets one for each type.
void NoParticleProc(void*) {}

int RenderMethodOf(int style) {
    switch (style) {
    case 1:
        return Zelkor::ZKParticleEngine::MethodAlpha;
    case 2:
        return Zelkor::ZKParticleEngine::MethodRefraction;
    // Style 0 and unknown numbers both draw additively, so a wrong style in a file still gives a
    // valid method.
    default:
        return Zelkor::ZKParticleEngine::MethodAdd;
    }
}

// The engine keeps counts and delays in 16 bits: larger values saturate
// instead of wrapping to a negative or tiny number.
short Clamp16(double value) {
    // NaN is the one value unequal to itself. It would pass through the clamp, and converting it
    // to short is undefined.
    if (!(value == value))
        return 0;
    // For example, 40000 becomes 32767, where a plain 16-bit wrap would give -25536.
    value = std::clamp(value, double(std::numeric_limits<short>::min()),
                       double(std::numeric_limits<short>::max()));
    return static_cast<short>(value);
}

// The name of a descriptor as scene and group files store it: the path below
// the particle-system folder when it lies there, else the file name.
std::string DescriptorFileName(const std::string& path) {
    // The search runs on a lower-case copy with backslashes, but the cut is made in the original,
    // so the two must keep the same length. "C:/Game/Media/ParticleSystems/Fire/a.xml" gives
    // "Fire/a.xml" with its own case and slashes.
    const std::string folder = "media\\particlesystems\\";
    std::string lower = BL_Util::ToLower(path);
    std::replace(lower.begin(), lower.end(), '/', '\\');
    const std::size_t at = lower.rfind(folder);
    if (at != std::string::npos)
        return path.substr(at + folder.size());
    return BL_Util::GetFileNamePart(path);
}

// Names read from files stay below their folder: no drive, no rooted path and
// no ".." step.
bool StaysInFolder(const std::string& name) {
    // Two dots are refused anywhere in the name, so "a..b.xml" fails too. An empty name passes,
    // which for a mesh means there is none.
    if (name.find(':') != std::string::npos || name.find("..") != std::string::npos)
        return false;
    return name.empty() || (name[0] != '/' && name[0] != '\\');
}

} // namespace

// Turns a fade-in into a fade-out at half opacity: once a rising alpha reaches 128 it is set to
// 127 and its delta changes sign. The positive-delta test makes this happen once, and leaves alone
// a particle that starts at 255 and is already fading.
void SmoothAlphaFadeProc(void* address) {
    auto* particle = static_cast<Zelkor::ZKParticle*>(address);
    if (particle && particle->Alpha >= 128.0f && particle->AlphaDelta > 0.0f) {
        particle->Alpha = 127.0f;
        particle->AlphaDelta = -particle->AlphaDelta;
    }
}

// What one template is built from (a descriptor or a built-in table row).
struct BLParticleSystemManager::TemplateValues {
    std::string Name;
    std::string Texture;
    std::string Mesh;
    int RenderStyle = 0;
    bool Movement = false;
    bool HasAlpha = false;
    float AlphaInit = 255, AlphaDelta = -1;
    bool HasScale = false;
    float ScaleInit = 1, ScaleDelta = -0.005f;
    bool HasRotation = false;
    float RotationInit = 0, RotationDelta = 0;
    float Gravity = Unset, Drag = Unset;
    // Zero means not given, and the engine's own limit stays.
    int ParticleTimeLimit = 0;
    bool SmoothAlphaFade = false;
    // Zero also means not given here, so a template that really wants no particles needs the flag
    // below.
    int NumParticles = 0;
    bool ZeroParticles = false; // the empty template sets 0 particles on purpose
    float RandomVelocity = Unset, RandomDistance = Unset, Delay = Unset;
    bool HasEmitterRotation = false;
    D3DXVECTOR3 RotationBase{0, 0, 0}, RotationAng{0, 0, 0}, RotationDist{0, 0, 0};
    bool HasSpray = false;
    float SprayVelocity = 0, SpraySpread = 0;
    D3DXVECTOR3 SprayRotation{0, 0, 0};
    int EmitterTimeLimit = 0;
    std::string FileName; // recorded for descriptors only
};

// The built-in slots exist as nulls from the start. Until CreateMaterials fills them,
// GetParticleType returns null for those numbers without reporting an error.
BLParticleSystemManager::BLParticleSystemManager()
    : m_ParticleTypes(BuiltInTemplates, nullptr), m_EmitterTypes(BuiltInTemplates, nullptr) {
    m_Groups.reserve(16);
    Attach(s_pInstance, this);
    // Numbers an earlier manager gave out mean nothing here.
    BLEffects::ForgetParticleCaches();
}

BLParticleSystemManager::~BLParticleSystemManager() {
    RemoveEmitter(m_pDummyEmitter);
    // The dummy is removed by its slot number, because RemoveEmitter refuses it. The member is
    // cleared first, so nothing called later in the destructor can hand it out again.
    Zelkor::ZKEmitter* dummy = m_pDummyEmitter;
    m_pDummyEmitter = nullptr;
    if (dummy && m_pParticleSystem && Zelkor::ZK.ParticleEngine.ActiveSystem == m_pParticleSystem)
        Zelkor::ZK.ParticleEngine.RemoveEmitter(static_cast<unsigned short>(dummy->SlotNumber));
    // The groups go while the particle system is still alive and active: their destructors return
    // emitters through RemoveEmitter, which does nothing to the pool once the system is gone.
    for (BLParticleGroup* group : m_Groups)
        delete group;
    m_Groups.clear();
    if (m_pParticleSystem) {
        // Another system may have become active since; its particles and emitters must not be
        // freed here. The active pointer is cleared before the resource is deleted, so the engine
        // is not left pointing at freed memory.
        if (Zelkor::ZK.ParticleEngine.ActiveSystem == m_pParticleSystem) {
            Zelkor::ZK.ParticleEngine.FreeParticles();
            Zelkor::ZK.ParticleEngine.FreeEmitters();
            Zelkor::ZK.ParticleEngine.ActiveSystem = nullptr;
        }
        // An engine shut down before the manager has freed the system already.
        if (Zelkor::ZK.FindResource("BL_ParticleSystem", Zelkor::ZK_RESOURCE_PARTICLESYSTEM) ==
            m_pParticleSystem)
            Zelkor::ZK.DeleteResource(m_pParticleSystem);
        m_pParticleSystem = nullptr;
    }
    Detach(s_pInstance, this);
    // The group templates went with m_Groups; no effect may use them again.
    BLEffects::ForgetParticleCaches();
}

// The message texts are stored as UTF-8 and converted to code page 1251 before the path is
// appended; the path itself is added unconverted.
void BLParticleSystemManager::ReportFile(const char* utf8Text, const std::string& path) {
    const std::string text = Platform::Utf8ToCp1251(utf8Text) + path;
    BL_Util::GetMainLog().Error("%s", text.c_str());
    Zelkor::ZK.FatalError(text.c_str(), "Error");
}

// Replaces whatever particle system the engine has with the manager's own, then builds the
// built-in templates and the dummy emitter. A second call returns at once while the system exists.
// If the system can't be created, no template is built and later descriptor loads fail with -1.
void BLParticleSystemManager::CreateMaterials(Zelkor::ZKMaterialEffect* effect) {
    if (m_pParticleSystem)
        return;
    Zelkor::ZKParticleEngine& engine = Zelkor::ZK.ParticleEngine;
    // The old system's particles and emitters go before the system itself, and the active pointer
    // is cleared so that it does not outlive the resource.
    if (Zelkor::ZKParticleSystem* old = engine.GetActiveParticleSystem()) {
        engine.FreeParticles();
        engine.FreeEmitters();
        engine.ActiveSystem = nullptr;
        Zelkor::ZK.DeleteResource(old);
    }
    m_pParticleSystem = static_cast<Zelkor::ZKParticleSystem*>(
        Zelkor::ZK.CreateResource("BL_ParticleSystem", Zelkor::ZK_RESOURCE_PARTICLESYSTEM));
    if (!m_pParticleSystem)
        return;
    engine.SetActiveParticleSystem(m_pParticleSystem);
    engine.AllocParticles(32768, 2048);
    engine.AllocEmitters(4096);
    engine.SetSortingCellSize(100000.0f);
    // The techniques are registered under the same method numbers that RenderMethodOf gives to
    // materials; a new render style needs an entry in both places.
    if (effect) {
        engine.SetEffect(effect);
        engine.AddEffectTechnique(Zelkor::ZKParticleEngine::MethodAlpha, "RenderAlpha");
        engine.AddEffectTechnique(Zelkor::ZKParticleEngine::MethodAdd, "RenderAdd");
        engine.AddEffectTechnique(Zelkor::ZKParticleEngine::MethodRefraction, "RenderRefraction");
    }

    // This row comes first and so becomes template 0. It emits nothing, which is what makes it fit
    // for the dummy emitter.
    TemplateValues empty;
    empty.Name = "EMPTY";
    empty.RenderStyle = 1;
    empty.Movement = true;
    empty.ZeroParticles = true;

    TemplateValues blood;
    blood.Name = "HumanBloodPartMat";
    blood.Texture = "blood_humans.tga";
    blood.RenderStyle = 1;
    blood.HasAlpha = true, blood.AlphaInit = 60, blood.AlphaDelta = -2;
    blood.HasScale = true, blood.ScaleInit = 0.5f, blood.ScaleDelta = -0.008f;
    blood.Gravity = -0.75f;
    blood.NumParticles = 27;
    blood.RandomDistance = 35;
    blood.HasSpray = true, blood.SprayRotation = D3DXVECTOR3(-60, 160, 0);
    blood.SpraySpread = 2, blood.SprayVelocity = 5;
    blood.EmitterTimeLimit = 8;
    blood.Movement = true;

    TemplateValues smoke;
    smoke.Name = "Smoke_DamagePartMat";
    smoke.Texture = "Smoke_2.tga";
    smoke.RenderStyle = 1;
    smoke.HasAlpha = true, smoke.AlphaInit = 255, smoke.AlphaDelta = -1.5f;
    smoke.HasScale = true, smoke.ScaleInit = 0.1f, smoke.ScaleDelta = 0.03f;
    smoke.Gravity = 0.03f;
    smoke.NumParticles = 1;
    smoke.RandomDistance = 20, smoke.RandomVelocity = 1.2f, smoke.Delay = 5;
    smoke.EmitterTimeLimit = -1; // no limit, and not kept either
    smoke.Movement = true;

    TemplateValues explode;
    explode.Name = "Human_federal_gen_explodePartMat";
    explode.Texture = "HeloExplode.tga";
    explode.RenderStyle = 0;
    explode.HasAlpha = true, explode.AlphaInit = 255, explode.AlphaDelta = -15;
    explode.HasScale = true, explode.ScaleInit = 2, explode.ScaleDelta = 0.04f;
    explode.NumParticles = 5;
    explode.RandomVelocity = 20;
    explode.EmitterTimeLimit = 12;
    explode.Movement = true;

    // BuildTemplate takes its index from this counter, so the order of the list fixes the numbers:
    // empty 0, blood 1, smoke 2, explosion 3. Reordering it would change what code using those
    // numbers gets.
    m_nTemplateCount = 0;
    for (const TemplateValues* values : {&empty, &blood, &smoke, &explode})
        BuildTemplate(*values);
    m_nTemplateCount = BuiltInTemplates;
    // CreateEmitter returns the dummy when it fails. Clearing the member first makes a failure
    // here give null instead of an old pointer.
    m_pDummyEmitter = nullptr;
    m_pDummyEmitter = CreateEmitter(nullptr, 0);
}

// Has to run after the engine has freed its emitters: the map's keys then point at nothing valid,
// and FreezeEmittersInStopTime would read through them. A new dummy is made when the system has
// survived, since the old one went with the pool.
void BLParticleSystemManager::OnEmittersFreed() {
    m_EmitterTemplates.clear();
    m_pDummyEmitter = nullptr;
    // An engine shut down by a fatal error has freed the system with
    // everything else: it is forgotten, not used again.
    if (m_pParticleSystem &&
        Zelkor::ZK.FindResource("BL_ParticleSystem", Zelkor::ZK_RESOURCE_PARTICLESYSTEM) !=
            m_pParticleSystem) {
        if (Zelkor::ZK.ParticleEngine.ActiveSystem == m_pParticleSystem)
            Zelkor::ZK.ParticleEngine.ActiveSystem = nullptr;
        m_pParticleSystem = nullptr;
    }
    if (m_pParticleSystem)
        m_pDummyEmitter = CreateEmitter(nullptr, 0);
}

// Allocates one particle type and one emitter type and records them under the next free index,
// which it returns. Values left unset are not passed on, so the engine's defaults stay. It uses
// the particle system without a test; callers must make sure it exists.
int BLParticleSystemManager::BuildTemplate(const TemplateValues& v) {
    Zelkor::ZK.SetTextureFormat(16);
    // Textures are named relative to this folder. The engine's current folder stays changed
    // afterwards, whereas the mesh below is loaded by its full path.
    Zelkor::ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/Textures/Particles"));
    Zelkor::ZKTexture* texture =
        v.Texture.empty() ? nullptr : Zelkor::ZK.LoadTexture(v.Texture.c_str(), 0);

    // The material carries the template's name, and FindTemplate searches by it. If it can't be
    // created, the template is still built but can't be found again, so loading its descriptor
    // once more builds another.
    auto* material = static_cast<Zelkor::ZKMaterial*>(Zelkor::ZK.CreateResource(v.Name.c_str(), 0));
    if (material) {
        m_pParticleSystem->AddMaterial(material);
        material->SetRenderMethod(RenderMethodOf(v.RenderStyle));
        material->SetColor(255, 0, 0);
        material->SetEnvironmentMap(0);
        material->SetAlpha(255);
        material->SetTexture(0, texture);
    }

    Zelkor::ZKEntityX* entity = nullptr;
    if (!v.Mesh.empty()) {
        const std::string path = g_GameSettings.MakeRootPath("Media/ZKO/" + v.Mesh);
        if (Zelkor::ZKObjectX* mesh = Zelkor::ZK.LoadX(path.c_str(), 1))
            entity = Zelkor::ZK.CreateEntityX(mesh, "PartEntity");
    }

    Zelkor::ZKParticle* particle = m_pParticleSystem->AllocateParticleType();
    // The particle type moves in every template; the Movement value of the descriptor goes to the
    // emitter type further down.
    particle->SetMovement(1);
    if (v.HasAlpha)
        particle->SetAlpha(v.AlphaInit, v.AlphaDelta);
    if (v.HasScale)
        particle->SetScale(v.ScaleInit, v.ScaleDelta);
    if (v.HasRotation)
        particle->SetRotation(v.RotationInit, v.RotationDelta);
    // An exact comparison works here, because Unset is only copied and never calculated with.
    if (v.Gravity != Unset)
        particle->SetGravity(v.Gravity);
    if (v.Drag != Unset)
        particle->SetDrag(v.Drag);
    if (v.ParticleTimeLimit != 0)
        particle->SetTimeLimit(Clamp16(v.ParticleTimeLimit));
    particle->EntityX = entity;
    particle->Material = material;
    particle->SetDrawProc(v.SmoothAlphaFade ? &SmoothAlphaFadeProc : &NoParticleProc);

    // This number ties the emitter type to the particle type just allocated, and CreateEmitter
    // later passes it to the engine. The counter must therefore advance once for each allocated
    // pair.
    const int index = m_nTemplateCount++;
    if (!v.FileName.empty())
        SetMappedName(index, v.FileName);

    Zelkor::ZKEmitter* emitter = m_pParticleSystem->AllocateEmitterType();
    emitter->SetParticleType(index);
    if (v.ZeroParticles)
        emitter->SetNumParticles(0);
    else if (v.NumParticles != 0)
        emitter->SetNumParticles(Clamp16(v.NumParticles));
    if (v.RandomVelocity != Unset)
        emitter->SetRandomVelocity(v.RandomVelocity);
    if (v.RandomDistance != Unset)
        emitter->SetRandomDistance(v.RandomDistance);
    // The file gives the delay as a float, but only whole steps are kept: 2.9 becomes 2.
    if (v.Delay != Unset)
        emitter->SetDelay(Clamp16(std::trunc(v.Delay)));
    if (v.HasEmitterRotation)
        emitter->SetRotation(v.RotationBase, v.RotationAng, v.RotationDist);
    if (v.HasSpray)
        emitter->SetSpray(v.SprayRotation, v.SpraySpread, v.SprayVelocity);
    // There are three cases: a positive limit is set, 0 marks the emitter as kept, and a negative
    // value does neither. The smoke template uses -1 for the last case.
    if (v.EmitterTimeLimit > 0)
        emitter->SetTimeLimit(Clamp16(v.EmitterTimeLimit));
    else if (v.EmitterTimeLimit == 0)
        emitter->Flags |= KeepFlag;
    emitter->SetMovement(v.Movement);

    AddTemplate(index, index, texture, material, particle, emitter);
    return index;
}

// Returns the template number for a descriptor file, or -1 after reporting the failure. Only the
// first element under "FX" is read. The template's Name is the key, not the path: a second file
// with a known Name gets the existing number, and its other values are ignored.
int BLParticleSystemManager::LoadParticleSystemDescriptor(const std::string& path) {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
    if (!doc) {
        ReportFile(MissingFile, path);
        return -1;
    }
    TXMLNode* root = doc->GetRoot("FX");
    const std::vector<TXMLNode*> children = TXMLGetChildren(root);
    if (!root || children.empty()) {
        ReportFile(MalformedFile, path);
        return -1;
    }
    TXMLNode* node = children.front();
    TemplateValues v;
    v.Name = node->GetAttribute("Name", "");
    v.Texture = node->GetAttribute("Texture", "");
    v.Mesh = node->GetAttribute("Mesh", "");
    v.RenderStyle = node->GetAttributeInt("RenderStyle", 0);
    v.Movement = node->GetAttributeInt("Movement", 0) == 1;
    // This test comes before the check for a particle system, so a template that is already known
    // can be returned without one.
    const int existing = FindTemplate(v.Name);
    if (existing != -1)
        return existing;
    if (!m_pParticleSystem) {
        // Templates live in the particle system; without it there is nowhere
        // to put one.
        BL_Util::GetMainLog().Error("No particle system for \"%s\"", path.c_str());
        return -1;
    }
    // A mesh comes from below "Media/ZKO" only.
    if (!StaysInFolder(v.Mesh))
        v.Mesh.clear();
    // The presence of the element switches the setting on; attributes missing inside it take the
    // defaults given here. Without the element, the engine's own values stay.
    if (TXMLNode* alpha = node->FindChild("AlphaFade")) {
        v.HasAlpha = true;
        v.AlphaInit = alpha->GetAttributeFloat("AlphaInit", 255);
        v.AlphaDelta = alpha->GetAttributeFloat("AlphaDelta", -1);
    }
    if (TXMLNode* scale = node->FindChild("Scale")) {
        v.HasScale = true;
        v.ScaleInit = scale->GetAttributeFloat("ScaleInit", 1);
        v.ScaleDelta = scale->GetAttributeFloat("ScaleDelta", -0.005f);
    }
    if (TXMLNode* rotation = node->FindChild("ParticleRotation")) {
        v.HasRotation = true;
        v.RotationInit = rotation->GetAttributeFloat("RotationInit", 0);
        v.RotationDelta = rotation->GetAttributeFloat("RotationDelta", 0);
    }
    // An absent attribute comes back as Unset, which BuildTemplate skips. A zero written in the
    // file is therefore a real zero, not a missing value.
    v.Gravity = node->GetAttributeFloat("Gravity", Unset);
    v.Drag = node->GetAttributeFloat("DragFactor", Unset);
    v.ParticleTimeLimit = node->GetAttributeInt("PrtTimeLimit", 0);
    v.SmoothAlphaFade = node->GetAttributeInt("SmoothAlphaFade", 0) != 0;
    v.NumParticles = node->GetAttributeInt("NumParticles", 0);
    v.RandomVelocity = node->GetAttributeFloat("RandomVelocity", Unset);
    v.RandomDistance = node->GetAttributeFloat("RandomDistance", Unset);
    v.Delay = node->GetAttributeFloat("Delay", Unset);
    if (TXMLNode* rotation = node->FindChild("Rotation")) {
        v.HasEmitterRotation = true;
        v.RotationBase = rotation->GetChildVector3("RotationBase", 0, 0, 0);
        v.RotationAng = rotation->GetChildVector3("RotationAng", 0, 0, 0);
        v.RotationDist = rotation->GetChildVector3("RotationDist", 0, 0, 0);
    }
    if (TXMLNode* spray = node->FindChild("Spray")) {
        v.HasSpray = true;
        v.SprayVelocity = spray->GetAttributeFloat("SprayVelocity", 0);
        v.SpraySpread = spray->GetAttributeFloat("SpraySpread", 0);
        v.SprayRotation = spray->GetChildVector3("SprayRotation", 0, 0, 0);
    }
    // Negative limits from a file become 0 and so mean a kept emitter; the "neither" case stays
    // with the built-in rows.
    v.EmitterTimeLimit = std::max(0, node->GetAttributeInt("EmtTimeLimit", 0));
    v.FileName = DescriptorFileName(path);
    return BuildTemplate(v);
}

// Makes an emitter from a template. A bad index or a full pool gives the shared dummy instead, so
// callers can usually work without a test, but the dummy itself can be null. A null rotation means
// identity.
Zelkor::ZKEmitter* BLParticleSystemManager::CreateEmitter(const D3DXMATRIX* rotation,
                                                          int templateIndex) {
    if (templateIndex < 0 || templateIndex >= m_nTemplateCount)
        return m_pDummyEmitter;
    D3DXMATRIX matrix;
    if (rotation)
        matrix = *rotation;
    else
        D3DXMatrixIdentity(&matrix);
    const D3DXVECTOR3 zero(0, 0, 0);
    const long slot = Zelkor::ZK.ParticleEngine.CreateEmitter(templateIndex, &zero, &zero, matrix);
    if (slot < 0)
        return m_pDummyEmitter;
    Zelkor::ZKEmitter* emitter = Zelkor::ZK.ParticleEngine.EmitterPool[std::size_t(slot)];
    emitter->SetMovement(true);
    // The pool can use an address again, so assignment replaces an old entry with the new template
    // number.
    m_EmitterTemplates[emitter] = templateIndex;
    return emitter;
}

Zelkor::ZKEmitter* BLParticleSystemManager::CreateEmitterAt(const D3DXVECTOR3& position,
                                                            int templateIndex) {
    D3DXMATRIX rotation;
    Zelkor::ZK.MatrixRotate(&rotation, D3DXVECTOR3(-90, 0, 0));
    Zelkor::ZKEmitter* emitter = CreateEmitter(&rotation, templateIndex);
    // The dummy is shared by all failed requests, so it is not moved. A real emitter gets all
    // three positions together; otherwise its previous position and origin would still be those of
    // its creation at zero.
    if (emitter && emitter != m_pDummyEmitter)
        emitter->CurrentPosition = emitter->PreviousPosition = emitter->Origin = position;
    return emitter;
}

void BLParticleSystemManager::RemoveEmitter(Zelkor::ZKEmitter* emitter) {
    if (!emitter || emitter == m_pDummyEmitter)
        return;
    // The map entry goes even when the pool is already gone, so later walks over the map do not
    // meet this pointer.
    m_EmitterTemplates.erase(emitter);
    // Emitters live in the engine's pool: once the pool is gone (the engine
    // shut down) or belongs to another system there is nothing to remove.
    Zelkor::ZKParticleEngine& engine = Zelkor::ZK.ParticleEngine;
    if (!m_pParticleSystem || engine.ActiveSystem != m_pParticleSystem)
        return;
    // The pool is searched by address first, and the emitter is read only when found there, so a
    // pointer from an earlier pool is not followed. The position in the pool is the slot number
    // that the engine expects.
    const auto found = std::find(engine.EmitterPool.begin(), engine.EmitterPool.end(), emitter);
    if (found != engine.EmitterPool.end() && emitter->Active)
        engine.RemoveEmitter(static_cast<unsigned short>(found - engine.EmitterPool.begin()));
}

void BLParticleSystemManager::RemoveEmitterOf(BLPlacedParticleSystem* system) {
    if (!system)
        return;
    RemoveEmitter(system->m_pEmitter);
    // Clearing the pointer keeps UpdatePlacedEmitter and a second removal away from the returned
    // emitter.
    system->m_pEmitter = nullptr;
}

void BLParticleSystemManager::AddTemplate(int emitterTypeIndex, int particleTypeIndex,
                                          Zelkor::ZKTexture* texture, Zelkor::ZKMaterial* material,
                                          Zelkor::ZKParticle* particleType,
                                          Zelkor::ZKEmitter* emitterType) {
    auto record = std::make_unique<BLParticleTemplate>();
    record->m_pTexture = texture;
    record->m_pMaterial = material;
    record->m_pParticleType = particleType;
    record->m_pEmitterType = emitterType;
    // FindTemplate returns a position in this list as the template number, so records must be
    // appended in index order.
    m_Templates.push_back(std::move(record));
    auto place = [](auto& list, int index, auto* value) {
        if (index < 0)
            return;
        // The list grows to fit the index, with nulls in any gap: index 4 takes a list of four to
        // five entries.
        if (std::size_t(index) >= list.size())
            list.resize(std::size_t(index) + 1, nullptr);
        list[std::size_t(index)] = value;
    };
    place(m_EmitterTypes, emitterTypeIndex, emitterType);
    place(m_ParticleTypes, particleTypeIndex, particleType);
}

void BLParticleSystemManager::SetMappedName(int templateIndex, const std::string& fileName) {
    m_TemplateFiles[templateIndex] = fileName;
}

// Only templates loaded from descriptors have a name here; built-in and unknown numbers give an
// empty string.
std::string BLParticleSystemManager::GetDescriptorName(int templateIndex) const {
    const auto found = m_TemplateFiles.find(templateIndex);
    return found == m_TemplateFiles.end() ? std::string() : found->second;
}

int BLParticleSystemManager::FindTemplate(const std::string& name) const {
    for (std::size_t i = 0; i < m_Templates.size(); ++i) {
        const Zelkor::ZKMaterial* material = m_Templates[i]->m_pMaterial;
        if (material && material->Name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Unlike CreateEmitter, which falls back to the dummy, an unknown number here is a fatal error and
// gives null. Callers must check the number, or the result, before using it.
Zelkor::ZKParticle* BLParticleSystemManager::GetParticleType(int templateIndex) {
    if (templateIndex < 0 || std::size_t(templateIndex) >= m_ParticleTypes.size()) {
        const std::string text = Platform::Utf8ToCp1251(UnknownTemplate);
        BL_Util::GetMainLog().Error("%s", text.c_str());
        Zelkor::ZK.FatalError(text.c_str(), "Error");
        return nullptr;
    }
    return m_ParticleTypes[std::size_t(templateIndex)];
}

// Loads a group and keeps it in m_Groups, which owns it; callers must not delete the pointer
// themselves. Members that can't be loaded are left out, so the group may come back smaller, or
// even empty, without being null. Loading the same path twice gives two groups.
BLParticleGroup* BLParticleSystemManager::LoadGroup(const std::string& path) {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
    if (!doc) {
        ReportFile(MissingFile, path);
        return nullptr;
    }
    TXMLNode* root = doc->GetRoot("PSGroup");
    const std::vector<TXMLNode*> members = TXMLGetChildren(root);
    if (!root || members.empty()) {
        ReportFile(MalformedFile, path);
        return nullptr;
    }
    auto* group = new BLParticleGroup();
    group->m_Name = g_GameSettings.GetFileTitle(path);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (TXMLNode* member : members) {
        const std::string name = member->GetAttribute("Name", "");
        if (!StaysInFolder(name)) {
            BL_Util::GetMainLog().Error("Group member \"%s\" leaves the particle-system folder",
                                        name.c_str());
            continue;
        }
        const int index = LoadParticleSystemDescriptor(
            g_GameSettings.MakeRootPath("Media\\ParticleSystems\\" + name));
        if (index == -1)
            continue;
        // Both ways of skipping a member lie above this line, so the index list and the lists
        // filled by AddSystem grow together.
        group->m_TemplateIndices.push_back(index);
        const D3DXMATRIX local = member->GetChildMatrix("Transformation", identity);
        const float start = member->GetAttributeFloat("StartTime", 0.0f);
        BLParticleGroup::AddSystem(group, CreateEmitter(nullptr, index), start, local);
    }
    BLParticleGroup::UpdateTransforms(group);
    m_Groups.push_back(group);
    return group;
}

// Makes a separate group with new emitters from the same templates. Local matrices and start times
// are copied, but the source's group matrix is not: the clone starts at identity, paused and not
// running, and has to be moved and restarted.
BLParticleGroup* BLParticleSystemManager::CloneGroup(const BLParticleGroup* source) {
    if (!source)
        return nullptr;
    auto* group = new BLParticleGroup();
    group->m_Name = source->m_Name;
    for (std::size_t i = 0; i < source->m_Emitters.size(); ++i) {
        // The source needs one template index per emitter. AddSystem does not add it, so whoever
        // adds a member must.
        const int index = source->m_TemplateIndices[i];
        group->m_TemplateIndices.push_back(index);
        BLParticleGroup::AddSystem(group, CreateEmitter(nullptr, index), source->m_StartTimes[i],
                                   source->m_LocalTransforms[i]);
    }
    BLParticleGroup::UpdateTransforms(group);
    m_Groups.push_back(group);
    return group;
}

BLParticleGroup* BLParticleSystemManager::FindGroup(const std::string& name) const {
    // The first match wins. Clones share the source's name but are appended behind it, so a group
    // loaded first is found before its copies.
    for (BLParticleGroup* group : m_Groups)
        if (group->m_Name == name)
            return group;
    return nullptr;
}

void BLParticleSystemManager::RemoveGroup(int position) {
    if (position < 0 || std::size_t(position) >= m_Groups.size())
        return;
    BLParticleGroup* group = m_Groups[std::size_t(position)];
    // The entry leaves the list before the group is deleted, so the list holds no freed pointer.
    // Later groups move down by one position.
    m_Groups.erase(m_Groups.begin() + position);
    delete group;
}

// A pointer that is not in the list, null included, is ignored and nothing is deleted.
void BLParticleSystemManager::DeleteGroup(BLParticleGroup* group) {
    const auto found = std::find(m_Groups.begin(), m_Groups.end(), group);
    if (found != m_Groups.end())
        RemoveGroup(static_cast<int>(found - m_Groups.begin()));
}

// Decides each frame whether a placed emitter runs. It is skipped when switched off, on unrevealed
// ground or outside the view; without a terrain or a camera, that test counts as passed.
void BLParticleSystemManager::UpdatePlacedEmitter(BLPlacedParticleSystem* system) {
    Zelkor::ZKEmitter* emitter = system ? system->m_pEmitter : nullptr;
    if (!emitter)
        return;
    if (!system->m_bVisible) {
        emitter->SkipUpdate = 1;
        return;
    }
    const D3DXVECTOR3 position = emitter->CurrentPosition;
    bool hidden = g_pBLTerrain && !g_pBLTerrain->IsPointRevealed(position, true);
    if (!hidden) {
        Zelkor::ZKCamera* camera = g_pWorldScene && g_pWorldScene->Camera()
                                       ? g_pWorldScene->Camera()->GetEngineCamera()
                                       : nullptr;
        if (camera) {
            // The position is already in world space, so the transformed centre and radius are
            // filled in by hand with the same values. The 1500 radius keeps an emitter running
            // when its centre is just outside the view but its particles may still show.
            Zelkor::ZKBoundingSphere sphere;
            sphere.Center = position;
            sphere.Radius = PlacedViewRadius;
            sphere.TransformedCenter = D3DXVECTOR4(position.x, position.y, position.z, 1.0f);
            sphere.TransformedRadius[0] = PlacedViewRadius;
            hidden = camera->Frustum.ContainsBoundingSphere(sphere) == Zelkor::ZKFrustum::Outside;
        }
    }
    emitter->SkipUpdate = hidden ? 1 : 0;
    // A hidden emitter keeps its last freeze value, and it is decided again when the emitter is
    // shown.
    if (!hidden)
        emitter->Freeze =
            g_pEffectSpawner && g_pEffectSpawner->IsInsideStopTime(position, false, 0.0f) ? 1 : 0;
}

void BLParticleSystemManager::FreezeEmittersInStopTime() {
    const bool zones = g_pEffectSpawner && !g_pEffectSpawner->m_StopTimeZones.empty();
    // Without zones only bytes set earlier need clearing: the common frame
    // walks nothing.
    if (!zones && !m_bEmittersFrozen)
        return;
    bool anyFrozen = false;
    for (const auto& entry : m_EmitterTemplates) {
        Zelkor::ZKEmitter* emitter = entry.first;
        if (emitter == m_pDummyEmitter)
            continue;
        // Skipped emitters keep their old byte, yet it still counts in anyFrozen. The walk
        // therefore goes on after the last zone has ended, until those emitters are shown and
        // cleared too.
        if (emitter->SkipUpdate != 1)
            emitter->Freeze =
                zones && g_pEffectSpawner->IsInsideStopTime(emitter->CurrentPosition, false, 0.0f)
                    ? 1
                    : 0;
        anyFrozen = anyFrozen || emitter->Freeze != 0;
    }
    m_bEmittersFrozen = anyFrozen;
}

void BLParticleSystemManager::Update(float frameSeconds) {
    if (g_pWorldScene)
        for (BLPlacedParticleSystem* system : g_pWorldScene->PlacedParticleSystems())
            UpdatePlacedEmitter(system);
    // This comes after the placed emitters, because it reads the SkipUpdate values they have just
    // been given.
    FreezeEmittersInStopTime();
    for (BLParticleGroup* group : m_Groups) {
        if (!group->m_bRunning)
            continue;
        bool allStarted = true;
        for (std::size_t i = 0; i < group->m_Emitters.size(); ++i) {
            group->m_TimeLeft[i] -= frameSeconds;
            // The test is strict, so a start time of 0 begins in the first update with a positive
            // frame time. With delays 0 and 0.5 and frames of 0.2 s, the first member starts in
            // frame one and the second in frame three, after 0.3, 0.1 and -0.1.
            if (group->m_TimeLeft[i] < 0.0f) {
                if (Zelkor::ZKEmitter* emitter = group->m_Emitters[i])
                    emitter->Flags &= ~PausedFlag;
            } else {
                allStarted = false;
            }
        }
        // Stopping the group only ends the countdown; the emitters it has started stay unpaused.
        if (allStarted)
            group->m_bRunning = false;
    }
}
