// The Particles page of the editor dialog: shows and edits the particle and
// emitter types behind the shown system (or the PS Groups page's selected
// member), makes new templates from it and writes them as descriptor files
// that BLParticleSystemManager::LoadParticleSystemDescriptor reads back.
#include "Editor/Pages/BL_EditorParticlesPage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_PlacedParticleSystem.h"

namespace {

// These ids are compared both with m_iCurrentPage and with the iPageId of the entries in
// BLEditor::s_Pages. The two pages share this page's window and controls: on the Particles page
// they edit the shown placed system, on the PS Groups page the selected member. Most methods below
// branch on that difference.
constexpr int ParticlesPageId = 7;
constexpr int GroupsPageId = 8;

// Render methods of the style combo's three items, in item order.
constexpr int StyleMethods[3] = {Zelkor::ZKParticleEngine::MethodAdd,
                                 Zelkor::ZKParticleEngine::MethodAlpha,
                                 Zelkor::ZKParticleEngine::MethodRefraction};

// A method that is neither of the first two counts as item 2, so the result is a valid combo index
// whatever the material holds. The same index is stored as RenderStyle in the descriptor.
int StyleOfMethod(int method) {
    return method == StyleMethods[0] ? 0 : method == StyleMethods[1] ? 1 : 2;
}

// A float as a text stream writes it with its default settings.
std::string StreamFloat(float value) {
    // Default stream settings give six significant digits: 0.123456789 becomes "0.123457" and
    // 1234567 becomes "1.23457e+06". Trailing zeros are dropped, so 2.0 is written as "2".
    std::ostringstream out;
    out << value;
    return out.str();
}

// Finds the template index behind an emitter, or -1 for null or no match. Callers treat -1 as "no
// template": ApplyParticlesPage skips the file name update and SaveParticleSystemXml returns
// without writing.
int TemplateOfEmitter(const BLParticleSystemManager& manager, Zelkor::ZKEmitter* emitter) {
    if (!emitter)
        return -1;
    // The map is asked first because it ties a live emitter directly to its template. The scan
    // behind it also accepts an emitter that is itself a template's type, or one whose EmitterType
    // is; the lowest matching index wins.
    const auto found = manager.m_EmitterTemplates.find(emitter);
    if (found != manager.m_EmitterTemplates.end())
        return found->second;
    for (std::size_t i = 0; i < manager.m_Templates.size(); ++i)
        if (manager.m_Templates[i]->m_pEmitterType == emitter ||
            (emitter->EmitterType &&
             manager.m_Templates[i]->m_pEmitterType == emitter->EmitterType))
            return static_cast<int>(i);
    return -1;
}

// Both slash kinds count, since Windows accepts either one in a path.
bool HasPathSeparator(const std::string& name) {
    return name.find_first_of("\\/") != std::string::npos;
}

} // namespace

// An empty draw procedure that ApplyParticlesPage installs when the smooth fade box is cleared. It
// differs from SmoothAlphaFadeProc, so the page then shows the box unchecked and the descriptor
// gets SmoothAlphaFade 0.
void BLEditorNoParticleDrawProc(void*) {}

namespace BL_Util {

// Keeps the last folder and the file name, with forward slashes: "Media\ZKO\Props\rock.zko" gives
// "Props/rock.zko". A path without a separator comes back unchanged, and an empty path gives an
// empty string.
std::string GetFolderAndFileName(const std::string& path) {
    std::string result;
    int separators = 0;
    // Walk from the end; the walk ends at the second separator or at the
    // path's start, whichever comes first.
    for (std::size_t i = path.size(); i-- > 0;) {
        const char c = path[i];
        if (c == '\\' || c == '/') {
            // The second separator ends the walk before it is inserted, so the result does not
            // start with it. The first one is the slash between folder and file.
            if (++separators == 2)
                break;
            result.insert(result.begin(), '/');
        } else {
            result.insert(result.begin(), c);
        }
    }
    return result;
}

} // namespace BL_Util

// Cuts the last five characters when they are "_P" followed by any three: "Smoke_P001" becomes
// "Smoke". "Smoke_01" stays as it is, because its fifth character from the end is 'k'. The three
// characters after the P are not checked.
std::string BLEditor::StripTemplateSuffix(const std::string& name) {
    const std::size_t n = name.size();
    if (n >= 5 && name[n - 5] == '_' && name[n - 4] == 'P')
        return name.substr(0, n - 5);
    return name;
}

// The one place that decides which emitter the controls stand for; refresh, apply, copy and the
// texture and mesh buttons all go through it. The result is null on other pages or with nothing
// selected, so callers test it before use.
Zelkor::ZKEmitter* BLEditor::ShownParticleEmitter() const {
    if (m_iCurrentPage == GroupsPageId)
        return static_cast<Zelkor::ZKEmitter*>(m_pSelectedGroupMember);
    if (m_iCurrentPage != ParticlesPageId || !m_pShownParticleSystem)
        return nullptr;
    return static_cast<BLPlacedParticleSystem*>(m_pShownParticleSystem)->m_pEmitter;
}

// Copies the particle and emitter types behind the shown emitter into a new template and returns
// its index, or -1 if there is no source or the name is unusable. Without a name it generates one
// and marks the template as the next to place. With a name that already exists it returns that
// template untouched, so a caller cannot count on getting a fresh copy.
int BLEditor::MakeParticleSystemFromShown(const char* name) {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    Zelkor::ZKEmitter* live = ShownParticleEmitter();
    if (!manager || !manager->m_pParticleSystem || !live)
        return -1;
    // A live emitter points to the type it was made from; one without an EmitterType serves as its
    // own type. Reading the type copies the settings and not the state of a running emitter.
    Zelkor::ZKEmitter* sourceEmitter = live->EmitterType ? live->EmitterType : live;
    Zelkor::ZKParticle* sourceParticle = sourceEmitter->ParticleType;
    if (!sourceParticle)
        return -1;
    Zelkor::ZKMaterial* sourceMaterial = sourceParticle->Material;
    const std::string sourceName = sourceMaterial ? sourceMaterial->Name : std::string();

    std::string newName;
    if (!name) {
        // Counts up from 1 until a name is free: with "Smoke_01" taken, a copy of "Smoke" becomes
        // "Smoke_02". A copy of "Smoke_01" becomes "Smoke_01_01", since the suffix is appended to
        // the full source name. The two digits are a minimum width, so number 100 gives "_100".
        for (int n = 1;; ++n) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "_%02d", n);
            newName = sourceName + suffix;
            if (manager->FindTemplate(newName) == -1)
                break;
        }
    } else {
        const int existing = manager->FindTemplate(name);
        if (existing != -1)
            return existing;
        newName = name;
    }
    // The name becomes a file name below the descriptor folder: no folders.
    if (newName.empty() || HasPathSeparator(newName))
        return -1;

    // All refusals lie above this point. From here on engine objects are allocated and the
    // template count grows, so a new check that can return -1 belongs before this line. The
    // texture is not duplicated: the new material uses the same one as the source.
    Zelkor::ZKTexture* texture = sourceMaterial ? sourceMaterial->StageTextures[0] : nullptr;
    auto* material =
        static_cast<Zelkor::ZKMaterial*>(Zelkor::ZK.CreateResource(newName.c_str(), 0));
    // If no material could be created, the template is still added with a null material. The code
    // that shows and saves types therefore tests Material before using it.
    if (material) {
        manager->m_pParticleSystem->AddMaterial(material);
        // Only the render method and the stage 0 texture come from the source material. Colour and
        // alpha start at full white and opaque, whatever the source had.
        material->SetRenderMethod(sourceMaterial ? sourceMaterial->RenderMethod
                                                 : Zelkor::ZKParticleEngine::MethodAdd);
        material->SetColor(255, 255, 255);
        material->SetEnvironmentMap(0);
        material->SetAlpha(255);
        material->SetTexture(0, texture);
    }

    Zelkor::ZKParticle* particle = manager->m_pParticleSystem->AllocateParticleType();
    // Each optional property is copied only if its flag is set in the source. A value left over
    // from a feature that was switched off is not carried into the new type.
    const std::uint32_t pf = sourceParticle->Flags;
    particle->SetMovement(1);
    if (pf & Zelkor::ZK_PART_ALPHA)
        particle->SetAlpha(sourceParticle->InitialAlpha, sourceParticle->AlphaDelta);
    if (pf & Zelkor::ZK_PART_SCALE)
        particle->SetScale(sourceParticle->InitialScale, sourceParticle->ScaleDelta);
    if (pf & Zelkor::ZK_PART_ROTATION)
        particle->SetRotation(sourceParticle->RotationRange, sourceParticle->RotationSpeed);
    if (pf & Zelkor::ZK_PART_GRAVITY)
        particle->SetGravity(sourceParticle->Gravity);
    if (pf & Zelkor::ZK_PART_DRAG)
        particle->SetDrag(sourceParticle->Drag);
    // The limit and its flags are written directly instead of through SetTimeLimit, so the copy
    // has exactly the same combination of the two bits as the source.
    if (pf & (Zelkor::ZK_PART_SINGLE_UPDATE | Zelkor::ZK_PART_TIME_LIMIT)) {
        particle->TimeLimit = sourceParticle->TimeLimit;
        particle->Flags |= pf & (Zelkor::ZK_PART_SINGLE_UPDATE | Zelkor::ZK_PART_TIME_LIMIT);
    }
    particle->Material = material;
    particle->SetDrawProc(sourceParticle->DrawProc);

    // The old count is the new template's index. The same number goes to the mapped file name, the
    // emitter's particle type and AddTemplate, so these must stay in step; a template that gets
    // index 12 is known as 12 in all of them.
    const int index = manager->m_nTemplateCount++;
    manager->SetMappedName(index, newName + ".xml");

    Zelkor::ZKEmitter* emitter = manager->m_pParticleSystem->AllocateEmitterType();
    // The particle type is linked twice, by index and by pointer. The editor's own code follows
    // the ParticleType pointer, so without it the page would find no particle behind the new
    // emitter.
    emitter->SetParticleType(index);
    emitter->ParticleType = particle;
    emitter->ParticleSystem = manager->m_pParticleSystem;
    const std::uint32_t ef = sourceEmitter->Flags;
    emitter->SetNumParticles(static_cast<short>(sourceEmitter->NumParticles));
    // Delay is held as a float, but SetDelay is given a short, so the fraction is dropped: 2.9
    // becomes 2.
    emitter->SetDelay(static_cast<short>(std::trunc(sourceEmitter->Delay)));
    emitter->SetMovement(ef & Zelkor::ZK_EMIT_MOVEMENT);
    if (ef & Zelkor::ZK_EMIT_RANDOM_VELOCITY)
        emitter->SetRandomVelocity(sourceEmitter->RandomVelocity);
    if (ef & Zelkor::ZK_EMIT_RANDOM_DISTANCE)
        emitter->SetRandomDistance(sourceEmitter->RandomDistance);
    if (ef & Zelkor::ZK_EMIT_ROTATION)
        emitter->SetRotation(sourceEmitter->BaseRotation, sourceEmitter->AngularRotation,
                             sourceEmitter->RotationDistance);
    if (ef & Zelkor::ZK_EMIT_SPRAY)
        emitter->SetSpray(sourceEmitter->SprayAngle, sourceEmitter->SpraySpread,
                          sourceEmitter->SprayVelocity);
    if (ef & (Zelkor::ZK_EMIT_SINGLE_BURST | Zelkor::ZK_EMIT_TIME_LIMIT)) {
        // Life starts at the source's whole TimeLimit, not at the source's current Life, so the
        // copy begins with its full running time. The flags are again taken over bit for bit.
        emitter->TimeLimit = sourceEmitter->TimeLimit;
        emitter->Life = sourceEmitter->TimeLimit;
        emitter->Flags |= ef & (Zelkor::ZK_EMIT_SINGLE_BURST | Zelkor::ZK_EMIT_TIME_LIMIT);
    }
    // ApplyParticlesPage sets this flag on a group member's type, and a copy made from such a
    // member keeps it.
    emitter->Flags |= ef & Zelkor::ZK_EMIT_KEEP;

    manager->AddTemplate(index, index, texture, material, particle, emitter);
    // Only a generated name, as used by the page's buttons, makes the new template the one to
    // place next. A caller that passes a name just gets the index and the placing state is left
    // alone.
    if (!name) {
        m_iPlacedParticleSystem = index;
        m_bNewTemplatePending = 1;
    }
    return index;
}

// Makes a new template from template 0 without needing a selection. It sets up a short-lived
// placed system, presents it as the shown one and lets MakeParticleSystemFromShown do the copying.
// It needs at least one existing template and does nothing otherwise.
void BLEditor::CreateParticleSystemTemplate() {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    if (!manager || manager->m_nTemplateCount == 0)
        return;
    BLPlacedParticleSystem temporary;
    temporary.m_iTemplate = 0;
    temporary.m_iId = -1;
    temporary.m_bModified = false;
    temporary.m_bVisible = true;
    temporary.m_pEmitter = manager->CreateEmitter(nullptr, 0);
    const int page = m_iCurrentPage;
    // Both members must be set: ShownParticleEmitter reads the shown system only while the current
    // page is the Particles page, and the button's caller may be on another one.
    m_pShownParticleSystem = &temporary;
    m_iCurrentPage = ParticlesPageId;
    MakeParticleSystemFromShown(nullptr);
    // The emitter may go only after the copy, because it is the source that the copy reads from.
    // The page number is put back afterwards.
    manager->RemoveEmitterOf(&temporary);
    m_iCurrentPage = page;
    // The temporary record goes now; the overlay shows the next selected one.
    m_pShownParticleSystem = nullptr;
    if (m_hGameWindow)
        SetFocus(m_hGameWindow);
}

// Layout of the descriptor (all values text; optional parts only with their flag):
//   <FX><ParticleSystem Name Texture [Mesh] RenderStyle SmoothAlphaFade [Gravity]
//        [DragFactor] [PrtTimeLimit] NumParticles [RandomVelocity] [RandomDistance]
//        Delay [EmtTimeLimit] Movement>
//     [<AlphaFade AlphaInit AlphaDelta/>] [<Scale ScaleInit ScaleDelta/>]
//     [<ParticleRotation RotationInit RotationDelta/>]
//     [<Rotation><RotationBase x y z/><RotationAng x y z/><RotationDist x y z/></Rotation>]
//     [<Spray SpraySpread SprayVelocity><SprayRotation x y z/></Spray>]
//   </ParticleSystem></FX>
void BLEditor::SaveParticleSystemXml(int templateIndex) {
    // Writes one template as a descriptor file. An index outside the table, including the -1 that
    // TemplateOfEmitter returns for an unknown emitter, is ignored without a message.
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    if (!manager || templateIndex < 0 ||
        static_cast<std::size_t>(templateIndex) >= manager->m_Templates.size())
        return;
    const BLParticleTemplate& t = *manager->m_Templates[static_cast<std::size_t>(templateIndex)];
    const Zelkor::ZKEmitter* emitter = t.m_pEmitterType;
    // The particle type hanging on the emitter takes precedence over the one stored in the
    // template, and the same holds for its material. The page edits the objects reached through
    // the emitter, so these carry the current values.
    const Zelkor::ZKParticle* particle =
        emitter && emitter->ParticleType ? emitter->ParticleType : t.m_pParticleType;
    const Zelkor::ZKMaterial* material =
        particle && particle->Material ? particle->Material : t.m_pMaterial;
    if (!emitter || !particle)
        return;
    const std::string fileName = manager->GetDescriptorName(templateIndex);
    if (fileName.empty())
        return;

    // The unique_ptr frees the document on every way out, including the error returns below.
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    if (!doc) {
        Zelkor::ZK.FatalError("Can't create xml document", "Error");
        return;
    }
    TXMLNode* root = doc->CreateNode("FX");
    if (!root) {
        Zelkor::ZK.FatalError("Can't create root node", "Error");
        return;
    }
    doc->SetRoot(root);
    TXMLNode* node = root->AddChild("ParticleSystem");
    const std::uint32_t pf = particle->Flags;
    const std::uint32_t ef = emitter->Flags;
    const Zelkor::ZKTexture* texture = material ? material->StageTextures[0] : nullptr;
    // Every float attribute goes through StreamFloat, so the whole file uses the same number
    // format. Integers and the 0/1 switches are passed to SetAttribute as int.
    auto setFloat = [](TXMLNode* n, const char* key, float value) {
        n->SetAttribute(key, StreamFloat(value));
    };
    // The suffix is cut from the Name attribute only; the file name comes from the manager and is
    // not touched. A material "Smoke_P001" is stored with Name "Smoke".
    node->SetAttribute("Name", StripTemplateSuffix(material ? material->Name : std::string()));
    node->SetAttribute("Texture", texture ? texture->Name : std::string());
    if (particle->EntityX && particle->EntityX->Object)
        node->SetAttribute("Mesh",
                           BL_Util::GetFolderAndFileName(particle->EntityX->Object->FileName));
    // This is the combo's item number from 0 to 2, not the engine's method constant. Reordering
    // StyleMethods would therefore change the meaning of files already written.
    node->SetAttribute("RenderStyle", StyleOfMethod(material ? material->RenderMethod : 0));
    // The fade is not a flag: it is recognised by comparing the draw procedure's address. Any
    // other procedure, or none, is written as 0.
    node->SetAttribute("SmoothAlphaFade", particle->DrawProc == &SmoothAlphaFadeProc ? 1 : 0);
    if (pf & Zelkor::ZK_PART_GRAVITY)
        setFloat(node, "Gravity", particle->Gravity);
    if (pf & Zelkor::ZK_PART_DRAG)
        setFloat(node, "DragFactor", particle->Drag);
    // Either bit is enough to write the limit. The attribute holds only the number of frames, not
    // which of the two bits was set.
    if (pf & (Zelkor::ZK_PART_SINGLE_UPDATE | Zelkor::ZK_PART_TIME_LIMIT))
        node->SetAttribute("PrtTimeLimit", static_cast<int>(particle->TimeLimit));
    node->SetAttribute("NumParticles", static_cast<int>(emitter->NumParticles));
    if (ef & Zelkor::ZK_EMIT_RANDOM_VELOCITY)
        setFloat(node, "RandomVelocity", emitter->RandomVelocity);
    if (ef & Zelkor::ZK_EMIT_RANDOM_DISTANCE)
        setFloat(node, "RandomDistance", emitter->RandomDistance);
    // Delay and Movement have no optional form: they are written for every emitter, Movement as 0
    // when it is off.
    setFloat(node, "Delay", emitter->Delay);
    if (ef & (Zelkor::ZK_EMIT_SINGLE_BURST | Zelkor::ZK_EMIT_TIME_LIMIT))
        node->SetAttribute("EmtTimeLimit", static_cast<int>(emitter->TimeLimit));
    node->SetAttribute("Movement", (ef & Zelkor::ZK_EMIT_MOVEMENT) ? 1 : 0);
    // Adds one child element with x, y and z attributes; the rotation and spray blocks below share
    // it.
    auto vector = [&](TXMLNode* parent, const char* key, const D3DXVECTOR3& v) {
        TXMLNode* child = parent->AddChild(key);
        setFloat(child, "x", v.x);
        setFloat(child, "y", v.y);
        setFloat(child, "z", v.z);
    };
    if (pf & Zelkor::ZK_PART_ALPHA) {
        TXMLNode* child = node->AddChild("AlphaFade");
        setFloat(child, "AlphaInit", particle->InitialAlpha);
        setFloat(child, "AlphaDelta", particle->AlphaDelta);
    }
    if (pf & Zelkor::ZK_PART_SCALE) {
        TXMLNode* child = node->AddChild("Scale");
        setFloat(child, "ScaleInit", particle->InitialScale);
        setFloat(child, "ScaleDelta", particle->ScaleDelta);
    }
    if (pf & Zelkor::ZK_PART_ROTATION) {
        TXMLNode* child = node->AddChild("ParticleRotation");
        // The names differ here: RotationInit holds the RotationRange field and RotationDelta
        // holds RotationSpeed.
        setFloat(child, "RotationInit", particle->RotationRange);
        setFloat(child, "RotationDelta", particle->RotationSpeed);
    }
    if (ef & Zelkor::ZK_EMIT_ROTATION) {
        TXMLNode* child = node->AddChild("Rotation");
        vector(child, "RotationBase", emitter->BaseRotation);
        vector(child, "RotationAng", emitter->AngularRotation);
        vector(child, "RotationDist", emitter->RotationDistance);
    }
    if (ef & Zelkor::ZK_EMIT_SPRAY) {
        TXMLNode* child = node->AddChild("Spray");
        setFloat(child, "SpraySpread", emitter->SpraySpread);
        setFloat(child, "SprayVelocity", emitter->SprayVelocity);
        vector(child, "SprayRotation", emitter->SprayAngle);
    }
    // The file name is joined to this folder as it stands. That is why the methods which set a
    // name refuse one with a slash: "a/b" would end up in a subfolder.
    const std::string folder = g_GameSettings.MakeRootPath("Media/ParticleSystems");
    Zelkor::ZK.FileSystem.ChangeDir(folder);
    doc->Save(folder + "/" + fileName);
}

// ---- The page and its controls ----

namespace {

// Value boxes: particle alpha (start, step), scale (start, step), rotation
// (start, step), gravity, drag, life; emitter count, random velocity,
// random distance, delay, life; rotation distance, base, angular velocity;
// spray angle, spread, velocity.
constexpr int AlphaStart = 1054, AlphaStep = 1057, ScaleStart = 1059, ScaleStep = 1058;
constexpr int RotationStart = 1086, RotationStep = 1085, GravityBox = 1060, DragBox = 1061;
constexpr int ParticleLife = 1062, CountBox = 1063, VelocityBox = 1064, DistanceBox = 1065;
// The name box has an id among the value boxes although its text is not a number. It therefore
// needs its own branch ahead of the numeric handling in OnParticlesPageCommand.
constexpr int DelayBox = 1066, EmitterLife = 1067, NameBox = 1056, StyleCombo = 1055;
// The ids of the three rotation vectors are interleaved, so x, y and z cannot be found by adding 1
// or 2 to a first id. Each array lists its boxes in x, y, z order, and the loops rely on that.
constexpr int RotationDistance[3] = {1068, 1069, 1071};
constexpr int RotationBase[3] = {1070, 1072, 1073};
constexpr int RotationAngular[3] = {1074, 1075, 1076};
constexpr int SprayAngle[3] = {1077, 1078, 1079};
constexpr int SpraySpread = 1080, SprayVelocity = 1081;
// IsValueBox and IsCheckBox test ranges of these numbers. A control that is added or renumbered
// must fit those tests, or its edits will not be applied and it will not be disabled with the
// others.
constexpr int AlphaCheck = 1082, ScaleCheck = 1007, RotationCheck = 1012, GravityCheck = 1008;
constexpr int DragCheck = 1009, ParticleLifeCheck = 1010, SmoothCheck = 1011;
constexpr int VelocityCheck = 1013, DistanceCheck = 1014, EmitterRotationCheck = 1016;
constexpr int SprayCheck = 1017, EmitterLifeCheck = 1018, MovementCheck = 1019;
constexpr int TextureButton = 1038, MeshButton = 1084, TextureLabel = 1083, UidLabel = 1159;
constexpr int LoadButton = 1035, CreateButton = 1036, SaveButton = 1037, MakeButton = 1039;
constexpr int DeleteButton = 1040, InstanceButton = 1041, ReturnButton = 1042;

// Covers 1054, 1056 to 1081, 1085 and 1086. The gaps are controls of other kinds: 1055 is the
// style combo, and 1082 to 1084 are a check box, a label and a button.
bool IsValueBox(int id) {
    return id == AlphaStart || id == NameBox || (id >= 1057 && id <= 1081) || id == 1085 ||
           id == 1086;
}
// 1015 is left out of the range, and the alpha check box is added by name because its id, 1082,
// lies far from the others.
bool IsCheckBox(int id) {
    return (id >= 1007 && id <= 1014) || (id >= 1016 && id <= 1019) || id == AlphaCheck;
}

HWND Item(HWND page, int id) {
    return GetDlgItem(page, id);
}

void Enable(HWND page, int id, bool on) {
    EnableWindow(Item(page, id), on ? TRUE : FALSE);
}

// An empty or non-numeric box reads as 0, and reading stops at the first character that does not
// fit: "1.5x" gives 1.5. No error is reported, so callers get a usable number in either case.
float ReadFloat(HWND page, int id) {
    char text[64] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return static_cast<float>(std::atof(text));
}
// Reads whole numbers only; "2.9" gives 2 and an empty box gives 0.
int ReadInt(HWND page, int id) {
    char text[64] = {};
    GetDlgItemTextA(page, id, text, sizeof text);
    return std::atoi(text);
}
bool Checked(HWND page, int id) {
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

// Five decimals are shown, and ApplyParticlesPage reads the text back. A value of 0.1234567 is
// shown as 0.12346, and that is what the next apply stores.
void ShowFloat(HWND page, int id, float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", value);
    SetDlgItemTextA(page, id, text);
}
void ShowInt(HWND page, int id, int value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(page, id, text);
}

// Looks the window up by page id, so the order of the table does not matter. The result may be
// null, for instance while the page has no window, and callers check for that.
HWND ParticlesPageWindow() {
    for (const BLEditorPage& page : BLEditor::s_Pages)
        if (page.iPageId == ParticlesPageId)
            return page.hWindow;
    return nullptr;
}

} // namespace

// Builds the page's dialog template in code and registers it under id 124. The three parts are the
// button strip, the rows from a table, and the rotation and spray blocks; y runs on through the
// last two, so an added row moves everything below it down.
void BLEditorRegisterParticlesPageTemplate() {
    using K = DialogControlKind;
    DialogTemplate t;
    t.id = 124;
    t.child = true;
    t.cx = 170;
    t.cy = 450;
    // Each button is 20 units wide with a gap of 3. The seventh starts at 2 + 6 * 23 = 140 and
    // ends at 160, inside the dialog's width of 170.
    int x = 2;
    for (int id : {CreateButton, LoadButton, SaveButton, MakeButton, DeleteButton, InstanceButton,
                   ReturnButton}) {
        t.controls.push_back({K::PushButton, id, "", x, 2, 20, 18});
        x += 23;
    }
    t.controls.push_back({K::Static, UidLabel, "UID: -1", 2, 22, 80, 8});
    t.controls.push_back({K::Edit, NameBox, "", 2, 32, 100, 12});
    t.controls.push_back({K::ComboBox, StyleCombo, "", 104, 32, 64, 60});
    t.controls.push_back({K::Static, TextureLabel, "Texture:\nnone", 2, 46, 60, 18});
    t.controls.push_back({K::PushButton, TextureButton, "", 64, 46, 24, 24});
    t.controls.push_back({K::PushButton, MeshButton, "None", 90, 46, 78, 14});
    // One line of the form: a check box and up to two edit boxes. An id of 0 means that the
    // control is left out.
    struct Row {
        int check;
        const char* text;
        int first, second;
        bool wide = false; // the text takes the first box's column, the box the second's
    };
    const Row rows[] = {
        {AlphaCheck, "Alpha", AlphaStart, AlphaStep},
        {ScaleCheck, "Scale", ScaleStart, ScaleStep},
        {RotationCheck, "Rot", RotationStart, RotationStep},
        {GravityCheck, "Gravity", GravityBox, 0},
        {DragCheck, "Drag Factor (Wind)", DragBox, 0},
        {ParticleLifeCheck, "TimeLimit (Frames)", ParticleLife, 0},
        {SmoothCheck, "DrawFunc with smooth alpha fade", 0, 0},
        {0, "", CountBox, 0},
        {VelocityCheck, "Random velocity", VelocityBox, 0},
        {DistanceCheck, "Random distance (radius)", DistanceBox, 0, true},
        {0, "", DelayBox, 0},
        {EmitterLifeCheck, "TimeLimit (Frames)", EmitterLife, 0},
        {MovementCheck, "Emitter movement", 0, 0},
    };
    int y = 74;
    // With 13 rows of 14 units starting at 74, the rotation block begins at 256. A normal row has
    // its text at 2 and its boxes at 84 and 126. A wide row puts its only box at 126, so it must
    // not have a second one.
    for (const Row& row : rows) {
        if (row.check)
            t.controls.push_back({K::CheckBox, row.check, row.text, 2, y, row.wide ? 122 : 80, 12});
        if (row.first)
            t.controls.push_back({K::Edit, row.first, "", row.wide ? 126 : 84, y, 40, 12});
        if (row.second)
            t.controls.push_back({K::Edit, row.second, "", 126, y, 40, 12});
        y += 14;
    }
    t.controls.push_back({K::CheckBox, EmitterRotationCheck, "Enable", 2, y, 60, 12});
    y += 14;
    // From top to bottom the lines are base, angular velocity and distance, which is not the order
    // of the ids. The three columns start at 2, 44 and 86.
    for (const int* boxes : {RotationBase, RotationAngular, RotationDistance}) {
        for (int i = 0; i < 3; ++i)
            t.controls.push_back({K::Edit, boxes[i], "", 2 + 42 * i, y, 40, 12});
        y += 14;
    }
    t.controls.push_back({K::CheckBox, SprayCheck, "Enable", 2, y, 60, 12});
    y += 14;
    for (int i = 0; i < 3; ++i)
        t.controls.push_back({K::Edit, SprayAngle[i], "", 2 + 42 * i, y, 40, 12});
    y += 14;
    t.controls.push_back({K::Edit, SpraySpread, "", 2, y, 40, 12});
    t.controls.push_back({K::Edit, SprayVelocity, "", 44, y, 40, 12});
    RegisterDialogTemplate(t);
}

INT_PTR BLEditorParticlesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return BLEditor::ParticlesPageProc(page, message, wParam, lParam);
}

// Hands set-up and control notifications to the editor object and ignores everything else. It
// returns 0 for all messages; for WM_INITDIALOG that tells Windows not to set the default keyboard
// focus itself.
INT_PTR BLEditor::ParticlesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    BLEditor* editor = g_pBLEditor;
    if (!editor)
        return 0;
    if (message == WM_INITDIALOG)
        editor->InitParticlesPage(page);
    else if (message == WM_COMMAND)
        editor->OnParticlesPageCommand(HIWORD(wParam), page, LOWORD(wParam),
                                       reinterpret_cast<HWND>(lParam));
    return 0;
}

// Runs once the controls exist: it hooks the edit boxes, fills the style list and dresses the
// buttons. It shows no values; RefreshParticlesPage does that.
void BLEditor::InitParticlesPage(HWND page) {
    for (int id = 1054; id <= 1086; ++id)
        if (IsValueBox(id) && id != 1082 && id != 1083 && id != 1084) {
            HWND edit = Item(page, id);
            if (!edit)
                continue;
            // All boxes share one saved procedure, which works because they are the same kind of
            // edit control. The test against EditBoxProc matters if a box is already hooked:
            // saving EditBoxProc as the previous procedure would lose the original one.
            WNDPROC previous = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditBoxProc)));
            if (previous && previous != EditBoxProc)
                s_pPreviousEditProc = previous;
        }
    // The items must stand in the order of StyleMethods, because the selected index is used
    // directly to look up the render method.
    for (const char* item : {"Additive", "Alpha Blend", "Refraction"})
        SendDlgItemMessageA(page, StyleCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessageA(page, StyleCombo, CB_SETCURSEL, 0, 0);
    struct Tool {
        int id, bitmap;
        const char* tip;
    };
    const Tool tools[] = {
        {CreateButton, 123, "Create new particle system"},
        {LoadButton, 126, "Load particle system from file"},
        {SaveButton, 118, "Save particle system to file"},
        {MakeButton, 124, "Make new particle system from selected"},
        {DeleteButton, 125, "Delete particle system"},
        {InstanceButton, 127, "Make instance of particle system"},
        {ReturnButton, 117, "Return to PSGroups tab"},
    };
    // The template gives these buttons no text, so the picture and the tooltip are all that tells
    // them apart.
    for (const Tool& tool : tools) {
        SetButtonImage(Item(page, tool.id), tool.bitmap, 24);
        AddToolTip(Item(page, tool.id), tool.tip);
    }
}

// Shows a feature with one or two float values and its check box. The numbers appear even when the
// feature is off, with the boxes greyed. For a single value secondEdit is null and secondValue is
// ignored.
void BLEditor::ShowParticleValue(HWND edit, HWND page, std::uint32_t flags, std::uint32_t mask,
                                 int checkBox, HWND secondEdit, float value, float secondValue) {
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", value);
    SetWindowTextA(edit, text);
    if (secondEdit) {
        std::snprintf(text, sizeof text, "%.5f", secondValue);
        SetWindowTextA(secondEdit, text);
    }
    Enable(page, checkBox, true);
    // All bits of the mask must be set for the feature to count as on. The time limits are on with
    // either of two bits, which is one reason RefreshParticlesPage handles them separately.
    const bool on = (flags & mask) == mask;
    CheckDlgButton(page, checkBox, on ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(edit, on ? TRUE : FALSE);
    if (secondEdit)
        EnableWindow(secondEdit, on ? TRUE : FALSE);
}

// Fills the controls from the shown emitter's types and greys what does not apply. Setting text,
// checks and the combo selection from code does not cause an apply: that needs a lost focus, a
// click or a selection made by the user. With a null page it looks the window up itself.
void BLEditor::RefreshParticlesPage(HWND page) {
    if (!page)
        page = ParticlesPageWindow();
    if (!page)
        return;
    const bool groups = m_iCurrentPage == GroupsPageId;
    Zelkor::ZKEmitter* live = ShownParticleEmitter();
    // The ids from 1035 to 1041 are the tool buttons, apart from 1038, the texture button. Load
    // and create work without a selection, the others need an emitter, and on the PS Groups page
    // only the return button below is enabled.
    for (int id = LoadButton; id <= InstanceButton; ++id)
        if (id != TextureButton)
            Enable(page, id, !groups && (live || id == LoadButton || id == CreateButton));
    Enable(page, ReturnButton, groups);
    Zelkor::ZKEmitter* type = live ? (live->EmitterType ? live->EmitterType : live) : nullptr;
    Zelkor::ZKParticle* particle = type ? type->ParticleType : nullptr;
    // With nothing to show, the controls are disabled and the two labels reset. The numbers in the
    // boxes stay as they were, but being disabled they cannot be edited.
    if (!particle) {
        for (int id = 1007; id <= 1086; ++id)
            if (IsValueBox(id) || IsCheckBox(id) || id == StyleCombo || id == TextureButton ||
                id == MeshButton)
                Enable(page, id, false);
        SetDlgItemTextA(page, TextureLabel, "Texture:\nnone");
        SetDlgItemTextA(page, UidLabel, "UID: -1");
        return;
    }
    const Zelkor::ZKMaterial* material = particle->Material;
    Enable(page, StyleCombo, true);
    SendDlgItemMessageA(page, StyleCombo, CB_SETCURSEL,
                        StyleOfMethod(material ? material->RenderMethod : 0), 0);
    SetDlgItemTextA(page, NameBox, material ? material->Name.c_str() : "");
    // A group member cannot be renamed here; its name is shown but locked.
    Enable(page, NameBox, !groups);
    const Zelkor::ZKTexture* texture = material ? material->StageTextures[0] : nullptr;
    const std::string label = "Texture:\n" + (texture ? texture->Name : std::string("none"));
    SetDlgItemTextA(page, TextureLabel, label.c_str());
    SetButtonTexture("Media/Textures/Particles", texture, Item(page, TextureButton));
    Enable(page, TextureButton, true);
    char uid[32];
    const auto* shown = static_cast<BLPlacedParticleSystem*>(m_pShownParticleSystem);
    // On the PS Groups page the id is -1 even if a placed system is still remembered, because the
    // values shown belong to the group member.
    std::snprintf(uid, sizeof uid, "UID: %d", !groups && shown ? shown->m_iId : -1);
    SetDlgItemTextA(page, UidLabel, uid);
    // The button has room for the file name alone, while the descriptor also stores the folder.
    const std::string mesh = particle->EntityX && particle->EntityX->Object
                                 ? BL_Util::GetFileNamePart(particle->EntityX->Object->FileName)
                                 : std::string("None");
    SetDlgItemTextA(page, MeshButton, mesh.c_str());
    Enable(page, MeshButton, true);

    const std::uint32_t pf = particle->Flags;
    ShowParticleValue(Item(page, AlphaStart), page, pf, Zelkor::ZK_PART_ALPHA, AlphaCheck,
                      Item(page, AlphaStep), particle->InitialAlpha, particle->AlphaDelta);
    ShowParticleValue(Item(page, ScaleStart), page, pf, Zelkor::ZK_PART_SCALE, ScaleCheck,
                      Item(page, ScaleStep), particle->InitialScale, particle->ScaleDelta);
    ShowParticleValue(Item(page, RotationStart), page, pf, Zelkor::ZK_PART_ROTATION, RotationCheck,
                      Item(page, RotationStep), particle->RotationRange, particle->RotationSpeed);
    ShowParticleValue(Item(page, GravityBox), page, pf, Zelkor::ZK_PART_GRAVITY, GravityCheck,
                      nullptr, particle->Gravity, 0);
    ShowParticleValue(Item(page, DragBox), page, pf, Zelkor::ZK_PART_DRAG, DragCheck, nullptr,
                      particle->Drag, 0);
    // The limit is a whole number of frames and is on with either of two flags, so it does not fit
    // ShowParticleValue.
    ShowInt(page, ParticleLife, particle->TimeLimit);
    const bool particleLife = pf & (Zelkor::ZK_PART_SINGLE_UPDATE | Zelkor::ZK_PART_TIME_LIMIT);
    Enable(page, ParticleLifeCheck, true);
    CheckDlgButton(page, ParticleLifeCheck, particleLife ? BST_CHECKED : BST_UNCHECKED);
    Enable(page, ParticleLife, particleLife);
    Enable(page, SmoothCheck, true);
    CheckDlgButton(page, SmoothCheck,
                   particle->DrawProc == &SmoothAlphaFadeProc ? BST_CHECKED : BST_UNCHECKED);

    // The emitter's values are also read from its type, as ApplyParticlesPage writes them there.
    const std::uint32_t ef = type->Flags;
    ShowInt(page, CountBox, type->NumParticles);
    Enable(page, CountBox, true);
    ShowParticleValue(Item(page, VelocityBox), page, ef, Zelkor::ZK_EMIT_RANDOM_VELOCITY,
                      VelocityCheck, nullptr, type->RandomVelocity, 0);
    ShowParticleValue(Item(page, DistanceBox), page, ef, Zelkor::ZK_EMIT_RANDOM_DISTANCE,
                      DistanceCheck, nullptr, type->RandomDistance, 0);
    // The fraction is not shown: a delay of 2.5 appears as 2, and the next apply stores 2.
    ShowInt(page, DelayBox, static_cast<int>(type->Delay));
    Enable(page, DelayBox, true);
    ShowInt(page, EmitterLife, type->TimeLimit);
    const bool emitterLife = ef & (Zelkor::ZK_EMIT_SINGLE_BURST | Zelkor::ZK_EMIT_TIME_LIMIT);
    Enable(page, EmitterLifeCheck, true);
    CheckDlgButton(page, EmitterLifeCheck, emitterLife ? BST_CHECKED : BST_UNCHECKED);
    Enable(page, EmitterLife, emitterLife);
    Enable(page, MovementCheck, true);
    CheckDlgButton(page, MovementCheck,
                   (ef & Zelkor::ZK_EMIT_MOVEMENT) ? BST_CHECKED : BST_UNCHECKED);
    const bool rotation = ef & Zelkor::ZK_EMIT_ROTATION;
    Enable(page, EmitterRotationCheck, true);
    CheckDlgButton(page, EmitterRotationCheck, rotation ? BST_CHECKED : BST_UNCHECKED);
    for (int i = 0; i < 3; ++i) {
        // The x, y and z members of D3DXVECTOR3 are consecutive floats, so indexing from &x
        // reaches them in the order of the id arrays.
        ShowFloat(page, RotationDistance[i], (&type->RotationDistance.x)[i]);
        ShowFloat(page, RotationBase[i], (&type->BaseRotation.x)[i]);
        ShowFloat(page, RotationAngular[i], (&type->AngularRotation.x)[i]);
        Enable(page, RotationDistance[i], rotation);
        Enable(page, RotationBase[i], rotation);
        Enable(page, RotationAngular[i], rotation);
    }
    const bool spray = ef & Zelkor::ZK_EMIT_SPRAY;
    Enable(page, SprayCheck, true);
    CheckDlgButton(page, SprayCheck, spray ? BST_CHECKED : BST_UNCHECKED);
    for (int i = 0; i < 3; ++i) {
        ShowFloat(page, SprayAngle[i], (&type->SprayAngle.x)[i]);
        Enable(page, SprayAngle[i], spray);
    }
    ShowFloat(page, SpraySpread, type->SpraySpread);
    ShowFloat(page, SprayVelocity, type->SprayVelocity);
    Enable(page, SpraySpread, spray);
    Enable(page, SprayVelocity, spray);
}

// The counterpart of RefreshParticlesPage: it reads every control and writes the whole set into
// the particle and emitter types, whichever control changed. The controls must therefore already
// show the current emitter, or another one's values would be written into it. The values go into
// the shared types and not just into one live emitter.
void BLEditor::ApplyParticlesPage() {
    HWND page = ParticlesPageWindow();
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    if (!page || (m_iCurrentPage != ParticlesPageId && m_iCurrentPage != GroupsPageId))
        return;
    auto* shown = static_cast<BLPlacedParticleSystem*>(m_pShownParticleSystem);
    // On the Particles page an apply marks the system as modified, even if no value differs, and
    // SaveShownParticleSystem depends on this mark. Group members have no such record.
    if (m_iCurrentPage == ParticlesPageId) {
        if (!shown)
            return;
        shown->m_bModified = true;
    }
    Zelkor::ZKEmitter* live = ShownParticleEmitter();
    Zelkor::ZKEmitter* type = live ? (live->EmitterType ? live->EmitterType : live) : nullptr;
    Zelkor::ZKParticle* particle = type ? type->ParticleType : nullptr;
    if (!particle)
        return;
    Zelkor::ZKMaterial* material = particle->Material;

    char name[128] = {};
    GetDlgItemTextA(page, NameBox, name, sizeof name);
    // An empty name, an unchanged one or one with a slash is skipped and the old name stays, while
    // the other values are still applied. An accepted name also renames the descriptor: "Smoke"
    // maps the template to "Smoke.xml".
    if (material && material->Name != name && name[0] && !HasPathSeparator(name)) {
        material->Name = name;
        if (manager) {
            const int index = m_iCurrentPage == ParticlesPageId ? shown->m_iTemplate
                                                                : TemplateOfEmitter(*manager, live);
            if (index >= 0)
                manager->SetMappedName(index, std::string(name) + ".xml");
        }
    }
    // CB_GETCURSEL gives -1 when nothing is selected; the range test then leaves the render method
    // alone.
    const LRESULT style = SendDlgItemMessageA(page, StyleCombo, CB_GETCURSEL, 0, 0);
    if (material && style >= 0 && style < 3)
        material->SetRenderMethod(StyleMethods[style]);

    // Handles a check box with one or two value boxes. When checked, the boxes are enabled and
    // their numbers passed to the setter; a second id of 0 means there is no second box, and the
    // setter gets 0. For a particle feature that is unchecked only the flag is cleared, so the
    // stored number survives and can be switched on again.
    auto pair = [&](int check, int first, int second, std::uint32_t flag, auto set) {
        if (Checked(page, check)) {
            Enable(page, first, true);
            if (second)
                Enable(page, second, true);
            set(ReadFloat(page, first), second ? ReadFloat(page, second) : 0.0f);
        } else {
            Enable(page, first, false);
            if (second)
                Enable(page, second, false);
            particle->Flags &= ~flag;
        }
    };
    pair(AlphaCheck, AlphaStart, AlphaStep, Zelkor::ZK_PART_ALPHA,
         [&](float a, float b) { particle->SetAlpha(a, b); });
    pair(ScaleCheck, ScaleStart, ScaleStep, Zelkor::ZK_PART_SCALE,
         [&](float a, float b) { particle->SetScale(a, b); });
    pair(RotationCheck, RotationStart, RotationStep, Zelkor::ZK_PART_ROTATION,
         [&](float a, float b) { particle->SetRotation(a, b); });
    pair(GravityCheck, GravityBox, 0, Zelkor::ZK_PART_GRAVITY,
         [&](float a, float) { particle->SetGravity(a); });
    pair(DragCheck, DragBox, 0, Zelkor::ZK_PART_DRAG,
         [&](float a, float) { particle->SetDrag(a); });
    const std::uint32_t particleLife = Zelkor::ZK_PART_SINGLE_UPDATE | Zelkor::ZK_PART_TIME_LIMIT;
    if (Checked(page, ParticleLifeCheck)) {
        Enable(page, ParticleLife, true);
        // Both bits are cleared before SetTimeLimit, so a bit from the earlier setting does not
        // linger beside the new limit.
        particle->Flags &= ~particleLife;
        particle->SetTimeLimit(ReadInt(page, ParticleLife));
    } else {
        Enable(page, ParticleLife, false);
        particle->Flags &= ~particleLife;
    }
    // Clearing the box replaces whatever procedure was set, not just the smooth fade, with the
    // empty one.
    particle->SetDrawProc(Checked(page, SmoothCheck) ? &SmoothAlphaFadeProc
                                                     : &BLEditorNoParticleDrawProc);

    type->SetNumParticles(static_cast<short>(ReadInt(page, CountBox)));
    pair(VelocityCheck, VelocityBox, 0, Zelkor::ZK_EMIT_RANDOM_VELOCITY, [&](float a, float) {
        type->Flags &= ~Zelkor::ZK_EMIT_RANDOM_VELOCITY;
        type->SetRandomVelocity(a);
    });
    // The particle flags were cleared by pair(); the emitter's need their own.
    if (!Checked(page, VelocityCheck))
        type->Flags &= ~Zelkor::ZK_EMIT_RANDOM_VELOCITY;
    pair(DistanceCheck, DistanceBox, 0, Zelkor::ZK_EMIT_RANDOM_DISTANCE,
         [&](float a, float) { type->SetRandomDistance(a); });
    if (!Checked(page, DistanceCheck))
        type->Flags &= ~Zelkor::ZK_EMIT_RANDOM_DISTANCE;
    type->SetDelay(static_cast<short>(ReadInt(page, DelayBox)));
    // Clearing the life also clears the paused bit 0x4000 (a group member's).
    const std::uint32_t emitterLife =
        Zelkor::ZK_EMIT_SINGLE_BURST | Zelkor::ZK_EMIT_TIME_LIMIT | Zelkor::ZK_EMIT_DISABLED;
    type->Flags &= ~emitterLife;
    if (Checked(page, EmitterLifeCheck)) {
        Enable(page, EmitterLife, true);
        type->SetTimeLimit(ReadInt(page, EmitterLife));
    } else {
        Enable(page, EmitterLife, false);
    }
    type->Flags &= ~Zelkor::ZK_EMIT_MOVEMENT;
    type->SetMovement(Checked(page, MovementCheck));

    const bool rotation = Checked(page, EmitterRotationCheck);
    for (int i = 0; i < 3; ++i) {
        Enable(page, RotationDistance[i], rotation);
        Enable(page, RotationBase[i], rotation);
        Enable(page, RotationAngular[i], rotation);
    }
    // SetRotation takes base, angular velocity and distance in that order, which differs from the
    // order of the ids. When the box is off only the flag is cleared and the vectors keep their
    // values.
    if (rotation) {
        auto read3 = [&](const int* ids) {
            return D3DXVECTOR3(ReadFloat(page, ids[0]), ReadFloat(page, ids[1]),
                               ReadFloat(page, ids[2]));
        };
        type->SetRotation(read3(RotationBase), read3(RotationAngular), read3(RotationDistance));
    } else {
        type->Flags &= ~Zelkor::ZK_EMIT_ROTATION;
    }
    const bool spray = Checked(page, SprayCheck);
    for (int id : {SprayAngle[0], SprayAngle[1], SprayAngle[2], SpraySpread, SprayVelocity})
        Enable(page, id, spray);
    if (spray)
        type->SetSpray(D3DXVECTOR3(ReadFloat(page, SprayAngle[0]), ReadFloat(page, SprayAngle[1]),
                                   ReadFloat(page, SprayAngle[2])),
                       ReadFloat(page, SpraySpread), ReadFloat(page, SprayVelocity));
    else
        type->Flags &= ~Zelkor::ZK_EMIT_SPRAY;
    // A type edited as a group member gets this flag on each apply, whatever it had before.
    if (m_iCurrentPage == GroupsPageId)
        type->Flags |= Zelkor::ZK_EMIT_KEEP;
    // This comes last so that the engine is told about the type once all its values are final. A
    // new setting has to be written above this line.
    Zelkor::ZK.ParticleEngine.UpdateEmitterType(type);
}

// On the Particles page a system is written only if it was modified since the last save. A
// selected group member has no modified mark and is written each time.
void BLEditor::SaveShownParticleSystem() {
    BLParticleSystemManager* manager = g_pBLParticleSystemManager;
    if (!manager)
        return;
    if (m_iCurrentPage == ParticlesPageId) {
        auto* shown = static_cast<BLPlacedParticleSystem*>(m_pShownParticleSystem);
        if (!shown || !shown->m_bModified)
            return;
        SaveParticleSystemXml(shown->m_iTemplate);
        shown->m_bModified = false;
    } else if (m_iCurrentPage == GroupsPageId && m_pSelectedGroupMember) {
        SaveParticleSystemXml(
            TemplateOfEmitter(*manager, static_cast<Zelkor::ZKEmitter*>(m_pSelectedGroupMember)));
    }
}

// Sorts the notifications by kind of control. The name box comes before the general value boxes,
// since IsValueBox accepts it too and the numeric filter would then be applied to a name. Text
// boxes apply on losing focus, check boxes at once.
void BLEditor::OnParticlesPageCommand(int code, HWND page, int id, HWND control) {
    if (id == NameBox) {
        if (code == EN_CHANGE) {
            char text[32] = {};
            GetWindowTextA(control, text, sizeof text);
            char* out = text;
            bool removed = false;
            // Closes up the text in place: "Fire ball" becomes "Fireball". The write position can
            // never overtake the read position, so one buffer is enough.
            for (const char* in = text; *in; ++in) {
                if (*in == ' ')
                    removed = true;
                else
                    *out++ = *in;
            }
            *out = 0;
            // Setting the text raises EN_CHANGE again. The second pass finds no space and leaves
            // the text alone, which ends the recursion; setting it unconditionally would not stop.
            if (removed)
                SetWindowTextA(control, text);
        } else if (code == EN_KILLFOCUS) {
            ApplyParticlesPage();
        }
        return;
    }
    // While the user types, the text is only filtered. The value is applied when the box loses
    // focus, so an unfinished entry such as "-" does not reach the particle type.
    if (IsValueBox(id)) {
        if (code == EN_CHANGE)
            FilterNumericEdit(control);
        else if (code == EN_KILLFOCUS)
            ApplyParticlesPage();
        return;
    }
    if (IsCheckBox(id)) {
        ApplyParticlesPage();
        return;
    }
    switch (id) {
    case StyleCombo:
        if (code == CBN_SELCHANGE)
            ApplyParticlesPage();
        break;
    case CreateButton:
        CreateParticleSystemTemplate();
        break;
    case LoadButton:
        // Loading is refused while the game mode is active and when the controls stand for a group
        // member.
        if (GetState() != BLEditorModeGame && m_iCurrentPage == ParticlesPageId)
            OpenParticleSystemFile();
        break;
    case SaveButton:
        SaveShownParticleSystem();
        break;
    case MakeButton:
        MakeParticleSystemFromShown(nullptr);
        // Focus goes back to the game window, since the new template is now waiting to be placed
        // there.
        if (m_hGameWindow)
            SetFocus(m_hGameWindow);
        break;
    case DeleteButton:
        DeleteSelection();
        break;
    case InstanceButton:
        // Nothing is duplicated while another entity is still being placed.
        if (!m_bPlacingEntity)
            DuplicateSelection();
        if (m_hGameWindow)
            SetFocus(m_hGameWindow);
        break;
    case ReturnButton:
        // The tab control is enabled again here, and then only the PS Groups page is shown.
        // m_iCurrentPage is not changed: this button is enabled only while it already names that
        // page.
        if (m_hDialog)
            EnableWindow(GetDlgItem(m_hDialog, TabControlId), TRUE);
        for (const BLEditorPage& p : s_Pages)
            if (p.hWindow)
                ShowWindow(p.hWindow, p.iPageId == GroupsPageId ? SW_SHOW : SW_HIDE);
        break;
    case TextureButton: {
        const std::string folder = g_GameSettings.MakeRootPath("Media\\Textures\\Particles");
        // The filter is a list of null-separated strings ended by an extra null. The written \0 at
        // the end and the literal's own terminator supply that pair, so the last \0 must stay.
        const std::string file = BL_Util::OpenFileDialog(
            "", "Image Files (*.tga; *.dds; *.png; *.jpg; *.bmp)\0*.tga;*.dds;*.png;*.jpg;*.bmp\0",
            "Load Texture", folder);
        // A cancelled dialog keeps the texture.
        if (file.empty())
            break;
        // LoadTexture is given the bare file name, so the current directory has to be the texture
        // folder first.
        Zelkor::ZK.FileSystem.ChangeDir(folder);
        Zelkor::ZKTexture* texture = Zelkor::ZK.LoadTexture(BL_Util::GetFileNamePart(file).c_str());
        Zelkor::ZKEmitter* live = ShownParticleEmitter();
        Zelkor::ZKEmitter* type = live ? (live->EmitterType ? live->EmitterType : live) : nullptr;
        // If the texture cannot be loaded, the old one stays and the system is not marked as
        // modified. The refresh below runs in both cases.
        if (texture && type && type->ParticleType && type->ParticleType->Material) {
            type->ParticleType->Material->SetTexture(0, texture);
            if (auto* shown = static_cast<BLPlacedParticleSystem*>(m_pShownParticleSystem);
                shown && m_iCurrentPage == ParticlesPageId)
                shown->m_bModified = true;
        }
        RefreshParticlesPage(page);
        break;
    }
    case MeshButton: {
        Zelkor::ZKEmitter* live = ShownParticleEmitter();
        Zelkor::ZKEmitter* type = live ? (live->EmitterType ? live->EmitterType : live) : nullptr;
        if (auto* shown = static_cast<BLPlacedParticleSystem*>(m_pShownParticleSystem);
            shown && m_iCurrentPage == ParticlesPageId)
            shown->m_bModified = true;
        const std::string file =
            BL_Util::OpenFileDialog("", "Models Files\0*.zko;*.x\0", "Open Model File...",
                                    g_GameSettings.MakeRootPath("Media\\ZKO"));
        // A cancelled dialog keeps the present mesh. A chosen file that cannot be loaded removes
        // it: the entity is set to null and the button shows "None". Unlike the texture, the model
        // is loaded by the path the dialog returned.
        if (type && type->ParticleType && !file.empty()) {
            Zelkor::ZKObjectX* model = Zelkor::ZK.LoadX(file.c_str(), 1);
            type->ParticleType->SetEntityX(model ? Zelkor::ZK.CreateEntityX(model, "PartEntity")
                                                 : nullptr);
        }
        RefreshParticlesPage(page);
        break;
    }
    default:
        break;
    }
}
