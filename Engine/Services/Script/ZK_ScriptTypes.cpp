// The script-visible engine types: the string type (a ZKScriptString,
// compared bytewise), the engine type names in their fixed order
// with the reference behaviours of the counted classes, the engine object's
// properties and the global "ZKEngine ZK". In the installed library's terms:
// counted classes are reference types whose add-reference and release bind
// the engine's AddRef / DecRef, the others are uncounted reference types, and
// the assignment and comparison behaviours are operator methods.
#include "Services/Script/ZK_ScriptInterface.h"

#include <map>
#include <memory>
#include <new>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_Font.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/Scene/ZK_PointSprite.h"
#include "Core/State/ZK_Viewport.h"
#include "Models/Characters/ZK_Character.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_RenderStyle.h"
#include "Rendering/Shaders/ZK_PixelShader.h"
#include "Rendering/Shaders/ZK_VertexShader.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIList.h"
#include "Services/Script/ZK_ScriptAdapter.h"
#include "Services/Script/ZK_ScriptString.h"
#include "Services/Sound/ZK_Sound.h"
#include "Services/Video/ZK_Movie.h"
#include "Terrain/ZK_Terrain.h"

namespace Zelkor::ZKScriptInterface {

using namespace AngelScript;

namespace {

// Makes the engine's types usable from scripts. Register sets up the string type, then walks the
// Types table in order: each name becomes a script type, a counted one gets its reference
// behaviours from CountedForms, and the name is offered to the method registrars. The properties
// of ZKEngine and the global object come last, since their declarations name types from the table.
// Once a script runs, the library calls the small free functions here, which act on the C++ object
// they are given.
constexpr TypeKind Name = TypeKind::Name;
constexpr TypeKind Counted = TypeKind::Counted;

// The table order is the order of registration and the order EngineTypes hands out. Adding a name
// means raising the count asserted in Register, and a Counted name also needs an entry in
// CountedForms, or it gets no reference behaviours.
const TypeEntry Types[] = {{"INVENTORY_TYPE", Name},
                           {"OM_CUSTOMDATA", Name},
                           {"OM_TOKEN", Name},
                           {"EAXBUFFER_REVERBPROPERTIES", Name},
                           {"EAX_REVERBPROPERTIES", Name},
                           {"ZK_RGBINFO", Name},
                           {"ZK_3DSCHUNKHEADER", Name},
                           {"ZK_CHUNKHEADER", Name},
                           {"ZK_STREAM_STRUCT", Name},
                           {"ZK_DEFORMED_MESH", Name},
                           {"ZK_SEGMENT_WEIGHTS", Name},
                           {"ZK_VERTEX_INFO", Name},
                           {"ZK_BONE", Name},
                           {"ZK_COLLISION_DATA", Name},
                           {"ZK_COLLISION_OBJECT", Name},
                           {"ZK_COLLISION_FACE", Name},
                           {"ZK_INDEXLIST", Name},
                           {"ZK_LODMATERIALBUFFER", Name},
                           {"ZK_LODVERTEXBUFFER", Name},
                           {"ZK_SEGMENTBUFFER", Name},
                           {"ZK_MATERIALBUFFER", Name},
                           {"ZK_MATRIXPALETTE", Name},
                           {"ZKTransformation", Name},
                           {"ZK_BUILDVERTEX", Name},
                           {"ZK_FACE", Name},
                           {"ZK_TEX_COORD", Name},
                           {"ZK_FACE_DATA_REAL", Name},
                           {"ZK_FACE_DATA", Name},
                           {"ZK_VERTEX_DATA_DWORD", Name},
                           {"D3D_VERTEX_STAGED", Name},
                           {"ZK_VERTEX_DATA_STAGED", Name},
                           {"ZK_TEX_UV", Name},
                           {"ZK_VERTEX_DATA", Name},
                           {"ZK_QUADTREE_NODE", Name},
                           {"ZK_ENTITY_LLIST", Name},
                           {"ZK_TERRAIN_VBUFFER", Name},
                           {"ZK_TERRAIN_SPLATPATCH", Name},
                           {"ZK_TERRAIN_SPLAT", Name},
                           {"ZK_TERRAIN_TEXTURE", Name},
                           {"ZK_SHADOWFACEINFO", Name},
                           {"ZK_SHADOWVERTEX", Name},
                           {"BSP_LIGHTMAP", Name},
                           {"LMAPLUT", Name},
                           {"ZK_RENDERSTYLE_SAMPLERSTAGE", Name},
                           {"ZK_RENDERSTYLE_TEXTURESTAGE", Name},
                           {"ZK_PIXEL_SHADER_CONSTANT", Name},
                           {"ZK_VERTEX_SHADER_CONSTANT", Name},
                           {"ZK_DISPLAYDEVICE", Name},
                           {"ZK_D3DDRIVER", Name},
                           {"ZK_MODE_DESCRIPTION", Name},
                           {"ZK_DEVICE", Name},
                           {"ZK_MONITORINFO", Name},
                           {"ZK_LIBRARYHEADER", Name},
                           {"ZK_FILERECORD_LFN", Name},
                           {"ZK_FILERECORD", Name},
                           {"ZK_ARCHIVE_NODE", Name},
                           {"D3DRENDERSTRUCT", Name},
                           {"D3DTLVERTEX_8", Name},
                           {"D3DTLVERTEX_7", Name},
                           {"D3DTLVERTEX_6", Name},
                           {"D3DTLVERTEX_5", Name},
                           {"D3DTLVERTEX_4", Name},
                           {"D3DTLVERTEX_3", Name},
                           {"D3DTLVERTEX_2", Name},
                           {"D3DTLVERTEX_1", Name},
                           {"ZKColor", Name},
                           {"Color32", Name},
                           {"color", Name},
                           {"ZKSoundDescription", Name},
                           {"ZKSoundChannel", Name},
                           {"ZKSoundFile", Name},
                           {"ZKSound", Counted},
                           {"ZKSoundEngine", Name},
                           {"ZKCDMusic", Name},
                           {"ZKAudioMixer", Name},
                           {"ZKDirectMusic", Name},
                           {"ZKMP3", Name},
                           {"ZKMovie", Counted},
                           {"ZKMedia", Name},
                           {"ZKBox", Name},
                           {"ZKPlane", Name},
                           {"ZKCylinder", Name},
                           {"ZKBoxExtent", Name},
                           {"ZKPolytope", Name},
                           {"ZKRay", Name},
                           {"ZKOctTree", Name},
                           {"ZKSurface", Name},
                           {"ZKTexture", Counted},
                           {"ZKFog", Name},
                           {"ZKDepthBuffer", Name},
                           {"ZKRenderTarget", Name},
                           {"ZKLensFlareImage", Name},
                           {"ZKLensFlare", Name},
                           {"ZKLineList", Name},
                           {"ZKTerrain", Counted},
                           {"ZKShadowMap", Name},
                           {"ZKRenderStyle", Counted},
                           {"ZKMaterialEffect", Name},
                           {"ZKPixelShader", Counted},
                           {"ZKVertexShader", Counted},
                           {"ZKMaterial", Counted},
                           {"ZKPointSpriteList", Counted},
                           {"ZKStencilBuffer", Name},
                           {"ZKShapeBuilder", Name},
                           {"ZKEventHandlers", Name},
                           {"ZKLight", Counted},
                           {"ZKLightList", Counted},
                           {"ZKBoundingBox", Name},
                           {"ZKSettings", Name},
                           {"ZKConfig", Name},
                           {"ZKCapabilities", Name},
                           {"ZKLog", Name},
                           {"ZKTimer", Name},
                           {"ZKKeyframe", Name},
                           {"ZKCameraKeyframe", Name},
                           {"ZKScaleKeyframe", Name},
                           {"ZKPositionKeyframe", Name},
                           {"ZKRotationKeyframe", Name},
                           {"ZKKeyframeSet", Name},
                           {"ZKKeyframeList", Name},
                           {"ZKCameraKeyframeList", Name},
                           {"ZKScaleKeyframeList", Name},
                           {"ZKRotationKeyframeList", Name},
                           {"ZKPositionKeyframeList", Name},
                           {"ZKQuaternion", Name},
                           {"ZKForceFeedbackEffectNode", Name},
                           {"ZKForceFeedbackEffect", Name},
                           {"ZKInputDevice", Name},
                           {"ZKFileSystem", Name},
                           {"ZKGraphics", Name},
                           {"ZKMath", Name},
                           {"ZKEngineResource", Name},
                           {"ZKResourceList", Name},
                           {"ZKSegment", Counted},
                           {"ZKObject", Counted},
                           {"ZKEntity", Counted},
                           {"ZKViewport", Counted},
                           {"ZKCamera", Counted},
                           {"ZKInput", Name},
                           {"ZKFont", Counted},
                           {"ZKFontEngine", Name},
                           {"ZKParticle", Name},
                           {"ZKEmitter", Name},
                           {"ZKParticleSystem", Counted},
                           {"ZKParticleEngine", Name},
                           {"ZKCharacter", Counted},
                           {"ZKCharacterEntity", Counted},
                           {"ZKShadowBuffer", Name},
                           {"ZKShadowVolume", Name},
                           {"ZKShadowEngine", Name},
                           {"ZKCollision", Name},
                           {"ZKSelectionTest", Name},
                           {"ImageGroup", Name},
                           {"GameEngineGroup", Name},
                           {"ScriptGroup", Name},
                           {"BSPGroup", Name},
                           {"CoreGroup", Name},
                           {"UtilityGroup", Name},
                           {"GraphicsGroup", Name},
                           {"MathGroup", Name},
                           {"DataGroup", Name},
                           {"RenderGroup", Name},
                           {"CollisionGroup", Name},
                           {"InputGroup", Name},
                           {"MediaGroup", Name},
                           {"FileSystemGroup", Name},
                           {"ZKImage", Name},
                           {"ZKConsole", Counted},
                           {"ZKGUIElement", Counted},
                           {"ZKGUILine", Counted},
                           {"ZKGUIBitmap", Counted},
                           {"ZKGUIBox", Counted},
                           {"ZKGUIText", Counted},
                           {"ZKGUICheckbox", Counted},
                           {"ZKGUICombo", Counted},
                           {"ZKGUIList", Counted},
                           {"ZKGUISlider", Counted},
                           {"ZKGUIWindow", Counted},
                           {"ZKGUIDesktop", Counted},
                           {"ZKGUI", Counted},
                           {"ZKEngineVariable", Counted},
                           {"ZKVars", Counted},
                           {"ZKEngine", Counted}};

// ---- The string type ----------------------------------------------------------------------

// The script library hands over memory on a 4-byte boundary: the type is
// ZKScriptString, which needs none (see its header).
void StringConstruct(ZKScriptString* self) {
    // Placement new builds the object in memory the library has already reserved. The new object
    // holds a null address, so no heap string exists until text is first stored in it.
    new (self) ZKScriptString();
}

// Makes a deep copy, so both strings can be changed and destroyed independently. The new object
// gets a heap string of its own even when the source holds none. The object under construction is
// the last parameter, as the calling convention given in RegisterString demands.
void StringCopyConstruct(const ZKScriptString& other, ZKScriptString* self) {
    new (self) ZKScriptString(other);
}

// Runs the destructor without releasing the memory of the object itself, which belongs to the
// library. The heap string is freed; an object that never held one deletes a null pointer, which
// does nothing.
void StringDestruct(ZKScriptString* self) {
    self->~ZKScriptString();
}

// The target keeps its own heap string and takes over the characters, creating the string first if
// it has none. Assigning a string to itself changes nothing. Returning the target lets a script
// chain assignments, as in a = b = c.
ZKScriptString& StringAssign(const ZKScriptString& other, ZKScriptString* self) {
    return *self = other;
}

// Equal and not equal.
bool StringEquals(const ZKScriptString& self, const ZKScriptString& other) {
    // Length counts as well as content, so a zero byte inside the text is compared like any other
    // character. A string that never held text equals an empty one, because Text() reads both as
    // empty.
    return self.Text() == other.Text();
}

// Less, greater, less or equal and greater or equal: bytewise over the common
// length, a prefix first.
int StringCompare(const ZKScriptString& self, const ZKScriptString& other) {
    // The library function promises only the sign of its result, so the next line narrows it to
    // -1, 0 or 1. "ab" against "abc" agrees over two characters and is shorter, giving -1; "abd"
    // against "abcz" is decided at the third character and gives 1. Bytes compare as unsigned
    // values, so those above 127 sort after ASCII.
    const int order = self.Text().compare(other.Text());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The library keeps a literal's constant for as long as a compiled script
// uses it; equal literals share one.
class StringFactory final : public asIStringFactory {
public:
    // Returns the shared object for a literal and counts one more use of it. Each successful call
    // must be matched by one ReleaseStringConstant. The explicit length keeps zero bytes that
    // stand inside the literal.
    const void* GetStringConstant(const char* data, asUINT length) override {
        std::string text(data, length);
        // An entry that already exists is left as it is. A new one starts at 0 uses and the
        // increment below serves both cases: the first request for "abc" ends at 1, the second at
        // 2.
        auto [entry, made] = Constants.try_emplace(text, Constant{ZKScriptString(text), 0});
        ++entry->second.Uses;
        // Compiled scripts keep this address. Nodes of a std::map do not move when others are
        // inserted or erased, so it stays valid until the entry itself is erased; a container that
        // moves its elements would leave scripts with dangling pointers.
        return &entry->second.Value;
    }
    // Gives back one use and drops the literal with the last one. The pointer is read before it is
    // checked, so it must point to a live ZKScriptString.
    int ReleaseStringConstant(const void* constant) override {
        const auto* text = static_cast<const ZKScriptString*>(constant);
        const auto entry = Constants.find(text->Text());
        // Equal text is not enough: the pointer must be the very object stored in the map. A
        // separate string with the same characters gets asERROR and leaves the count of the shared
        // literal untouched.
        if (entry == Constants.end() || &entry->second.Value != text)
            return asERROR;
        // With two uses the first release leaves 1 and the entry stays; the second reaches 0 and
        // erases it. Erasing destroys the object that the constant points to, so nothing may read
        // it after this.
        if (--entry->second.Uses == 0)
            Constants.erase(entry);
        return asSUCCESS;
    }
    // Serves the library's two-step reading: one call with null data to learn the length, another
    // with a buffer of at least that size. Either pointer may be null.
    int GetRawStringData(const void* constant, char* data, asUINT* length) const override {
        const std::string& text = static_cast<const ZKScriptString*>(constant)->Text();
        if (length)
            *length = static_cast<asUINT>(text.size());
        // Copies the characters without a terminating zero: "abc" reports length 3 and writes
        // exactly three bytes. A reader has to go by the length.
        if (data)
            text.copy(data, text.size());
        return asSUCCESS;
    }

private:
    // One shared literal together with the number of requests not yet given back.
    struct Constant {
        // Scripts hold the address of this member, so it must not be replaced while Uses is above
        // 0.
        ZKScriptString Value;
        int Uses;
    };
    // Keyed by the text, which is what makes equal literals meet in one entry. The text is held
    // twice, as the key and inside Value, since scripts need a ZKScriptString to point to.
    std::map<std::string, Constant> Constants;
};

// Registers the string type, then what hangs on it: behaviours, the literal factory and
// comparisons. The type has to come first because the later declarations name it. The factory is
// created on the first call and shared by later ones.
void RegisterString(asIScriptEngine* engine) {
    // Never destroyed: the engine object (and with it the script engine,
    // which gives its constants back) outlives every function-local static.
    static StringFactory* const factory = new StringFactory;
    // The type is held by value, and its size is that of one pointer. The class flags and traits
    // tell the library that it has a constructor, destructor and assignment. If it were handled as
    // plain bytes, two script strings could hold the same heap address and both would free it.
    ZKScriptAdapter::RegisterObjectType(engine, "string", sizeof(ZKScriptString),
                                        ZK_asOBJ_CLASS_CDA, asGetTypeTraits<ZKScriptString>());
    ZKScriptAdapter::RegisterObjectBehaviour(engine, "string", ZKScriptBehaviour::Construct,
                                             "void constructor()", asFUNCTION(StringConstruct),
                                             asCALL_CDECL_OBJLAST);
    // With the object passed last, the source string arrives as the first argument and the memory
    // to fill as the second. Another convention here would not fit the parameter order of
    // StringCopyConstruct.
    ZKScriptAdapter::RegisterObjectBehaviour(engine, "string", ZKScriptBehaviour::Construct,
                                             "void constructor(const string &in)",
                                             asFUNCTION(StringCopyConstruct), asCALL_CDECL_OBJLAST);
    // Without this behaviour the heap string of each script string that goes out of scope would
    // leak.
    ZKScriptAdapter::RegisterObjectBehaviour(engine, "string", ZKScriptBehaviour::Destruct,
                                             "void destructor()", asFUNCTION(StringDestruct),
                                             asCALL_CDECL_OBJLAST);
    ZKScriptAdapter::RegisterObjectBehaviour(engine, "string", ZKScriptBehaviour::Assignment,
                                             "string &op_assign(const string &in)",
                                             asFUNCTION(StringAssign), asCALL_CDECL_OBJLAST);
    // Ties string literals in scripts to the factory, so that each literal in a compiled script
    // refers to an object from its map.
    ZKScriptAdapter::RegisterStringFactory(engine, "string", factory);
    // The six comparisons: == and != through one equality method, <, >, <=
    // and >= through one ordering method.
    ZKScriptAdapter::RegisterComparison(engine, "string", ZKScriptBehaviour::Equal,
                                        "bool f(const string &in, const string &in)",
                                        asFUNCTION(StringEquals));
    // Registers the equality function itself, not a negated one, because the library derives != by
    // inverting the result. For "a" != "a" StringEquals returns true and the script gets false.
    ZKScriptAdapter::RegisterComparison(engine, "string", ZKScriptBehaviour::NotEqual,
                                        "bool f(const string &in, const string &in)",
                                        asFUNCTION(StringEquals));
    // One function can serve the four orderings because the library tests its sign against zero.
    // "a" <= "b" calls StringCompare, gets -1, and holds since -1 is not above 0.
    for (ZKScriptBehaviour ordering :
         {ZKScriptBehaviour::LessThan, ZKScriptBehaviour::GreaterThan,
          ZKScriptBehaviour::LessOrEqual, ZKScriptBehaviour::GreaterOrEqual})
        ZKScriptAdapter::RegisterComparison(engine, "string", ordering,
                                            "bool f(const string &in, const string &in)",
                                            asFUNCTION(StringCompare));
}

// ---- Counted classes ----------------------------------------------------------------------

// Add-reference and release through the counting class's own operations
// (Counter is the class itself, ZKEngineResource or ZKGUIElement).
template <class Object, class Counter> void AddReference(Object* self) {
    // The cast is resolved at compile time and turns the object into its counting class, adjusting
    // the address if that base does not stand at the start of the object. Object and Counter must
    // therefore be the same class or related by inheritance.
    static_cast<Counter*>(self)->AddRef();
}

// Lowers the count and ignores what DecRef returns, so this function itself deletes nothing at
// zero. Classes whose objects a script may have to free use ReleaseRemovable instead.
template <class Object, class Counter> void Release(Object* self) {
    static_cast<Counter*>(self)->DecRef();
}

// A GUI element or window removed while the script held it is freed by its
// last release (see RemoveElement): until then the handle stays valid.
template <class Object, class Counter> void ReleaseRemovable(Object* self) {
    // The count is lowered first, in every case; PendingDelete is looked at when it has reached
    // zero. An element marked for deletion with a count of 2 drops to 1 and stays, and the next
    // release frees it. An unmarked element at zero is kept. For derived elements the delete goes
    // through a ZKGUIElement pointer, so that class needs a virtual destructor.
    auto* counted = static_cast<Counter*>(self);
    if (counted->DecRef() <= 0 && counted->PendingDelete)
        delete counted;
}

// Engine objects belong to the engine: a script's release of a light never
// frees it, even when no list owns it.
void ReleaseLight(ZKLight* self) {
    // Changes the field directly and does not go through DecRef, so nothing that DecRef might do
    // at zero can happen here. The matching add-reference still goes through AddRef, as for the
    // other counted classes.
    --self->RefCount;
}

// A script cannot copy an engine object: the copy would share (and later
// free twice) what the object owns.
void* RefuseAssignment(void*, void* self) {
    // There is an active context only while a script is running on this thread. When native code
    // triggers the assignment outside a script, no exception can be raised and the call has no
    // effect.
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException("Engine objects cannot be assigned");
    // The target is returned unchanged, so the call still yields a valid object reference until
    // the library acts on the exception.
    return self;
}

// What RegisterCounted needs to know about one counted class. AddRef and Release take the object
// as their last argument; Assignment tells whether RefuseAssignment is registered, and false
// leaves the type without an assignment behaviour.
struct CountedForm {
    asSFuncPtr AddRef;
    asSFuncPtr Release;
    bool Assignment;
};

// The usual form, in which a release by a script does not delete here. The doubled parentheses
// keep the comma between the template arguments from splitting the argument of the asFUNCTION
// macro.
template <class Object, class Counter> CountedForm Form(bool assignment = true) {
    return {asFUNCTION((AddReference<Object, Counter>)), asFUNCTION((Release<Object, Counter>)),
            assignment};
}

// Differs from Form in its release function, which can free the object. It is meant for classes
// that carry a PendingDelete mark, since ReleaseRemovable reads that member.
template <class Object, class Counter> CountedForm RemovableForm() {
    return {asFUNCTION((AddReference<Object, Counter>)),
            asFUNCTION((ReleaseRemovable<Object, Counter>)), true};
}

// Looks up the counting functions by script type name; the key must match the spelling in Types
// exactly. The map is built on the first call and then reused. GUI elements and windows take the
// removable form, while the desktop and the GUI object keep the plain one, so a script's release
// does not delete those through ReleaseRemovable. ZKLight combines the ordinary add-reference with
// its own release.
const std::map<std::string, CountedForm>& CountedForms() {
    static const std::map<std::string, CountedForm> forms = {
        {"ZKSound", Form<ZKSound, ZKSound>()},
        {"ZKRenderStyle", Form<ZKRenderStyle, ZKRenderStyle>()},
        {"ZKLight", {asFUNCTION((AddReference<ZKLight, ZKLight>)), asFUNCTION(ReleaseLight), true}},
        {"ZKLightList", Form<ZKLightList, ZKLightList>()},
        {"ZKSegment", Form<ZKSegment, ZKSegment>()},
        {"ZKViewport", Form<ZKViewport, ZKViewport>()},
        {"ZKConsole", Form<ZKConsole, ZKConsole>()},
        {"ZKGUIWindow", RemovableForm<ZKGUIWindow, ZKGUIWindow>()},
        {"ZKGUIDesktop", Form<ZKGUIDesktop, ZKGUIDesktop>()},
        {"ZKGUI", Form<ZKGUI, ZKGUI>()},
        {"ZKEngineVariable", Form<ZKEngineVariable, ZKEngineVariable>()},
        {"ZKVars", Form<ZKVars, ZKVars>()},
        {"ZKEngine", Form<ZKEngine, ZKEngine>()},
        {"ZKTexture", Form<ZKTexture, ZKEngineResource>()},
        {"ZKTerrain", Form<ZKTerrain, ZKEngineResource>()},
        {"ZKPixelShader", Form<ZKPixelShader, ZKEngineResource>()},
        {"ZKVertexShader", Form<ZKVertexShader, ZKEngineResource>()},
        {"ZKMaterial", Form<ZKMaterial, ZKEngineResource>()},
        {"ZKPointSpriteList", Form<ZKPointSpriteList, ZKEngineResource>()},
        {"ZKObject", Form<ZKObject, ZKEngineResource>()},
        {"ZKEntity", Form<ZKEntity, ZKEngineResource>()},
        {"ZKCamera", Form<ZKCamera, ZKEngineResource>()},
        {"ZKFont", Form<ZKFont, ZKEngineResource>()},
        {"ZKParticleSystem", Form<ZKParticleSystem, ZKEngineResource>()},
        {"ZKCharacter", Form<ZKCharacter, ZKEngineResource>()},
        {"ZKCharacterEntity", Form<ZKCharacterEntity, ZKEngineResource>()},
        {"ZKMovie", Form<ZKMovie, ZKEngineResource>(false)},
        {"ZKGUIElement", RemovableForm<ZKGUIElement, ZKGUIElement>()},
        {"ZKGUILine", RemovableForm<ZKGUILine, ZKGUIElement>()},
        {"ZKGUIBitmap", RemovableForm<ZKGUIBitmap, ZKGUIElement>()},
        {"ZKGUIBox", RemovableForm<ZKGUIBox, ZKGUIElement>()},
        {"ZKGUIText", RemovableForm<ZKGUIText, ZKGUIElement>()},
        {"ZKGUICheckbox", RemovableForm<ZKGUICheckbox, ZKGUIElement>()},
        {"ZKGUICombo", RemovableForm<ZKGUICombo, ZKGUIElement>()},
        {"ZKGUIList", RemovableForm<ZKGUIList, ZKGUIElement>()},
        {"ZKGUISlider", RemovableForm<ZKGUISlider, ZKGUIElement>()},
    };
    return forms;
}

void RegisterCounted(asIScriptEngine* engine, const std::string& type) {
    // A name without an entry returns quietly and stays without reference behaviours. Each name
    // marked Counted in Types has an entry, so this matters when a new one is added.
    const auto found = CountedForms().find(type);
    if (found == CountedForms().end())
        return;
    const CountedForm& form = found->second;
    // The two behaviours belong together: each handle a script takes raises the count through the
    // first and lowers it through the second. Registering functions of different counters would
    // leave the count wrong.
    ZKScriptAdapter::RegisterObjectBehaviour(engine, type.c_str(), ZKScriptBehaviour::AddRef,
                                             "void f()", form.AddRef, asCALL_CDECL_OBJLAST);
    ZKScriptAdapter::RegisterObjectBehaviour(engine, type.c_str(), ZKScriptBehaviour::Release,
                                             "void f()", form.Release, asCALL_CDECL_OBJLAST);
    if (form.Assignment) {
        // For "ZKLight" this builds "ZKLight &f(const ZKLight &in)". The declaration differs by
        // type, but the same RefuseAssignment serves them all because it takes plain pointers and
        // never looks inside the objects.
        const std::string declaration = type + " &f(const " + type + " &in)";
        ZKScriptAdapter::RegisterObjectBehaviour(
            engine, type.c_str(), ZKScriptBehaviour::Assignment, declaration.c_str(),
            asFUNCTION(RefuseAssignment), asCALL_CDECL_OBJLAST);
    }
}

// ---- The engine object --------------------------------------------------------------------

// The library reaches an object property through a 16-bit offset: a member
// further into the (large) engine object is read through an accessor instead,
// which scripts use with the same syntax ("ZK.GUI").
constexpr int LargestPropertyOffset = 32767;

// The member is a template argument, so each engine member gets a function of its own with the
// simple signature the library can call. It returns a reference into the engine object: scripts
// work on the member itself, not on a copy, and own nothing.
template <auto Member> auto& Reference(ZKEngine* self) {
    return self->*Member;
}

// A member the engine holds by pointer: a handle (null when there is none).
template <auto Member> auto* Handle(ZKEngine* self) {
    // Reads the pointer as it is now. A handle the script keeps goes on naming that object even if
    // the engine later switches to another, for instance another current camera.
    auto* object = self->*Member;
    // The library releases a returned handle when the script is done with it. Without a matching
    // add, each read would lower the count by one and could end the object's life too early.
    if (object)
        object->AddRef(); // the script's handle
    return object;
}

// One row of the property table, with enough for either route: the offset for direct access, the
// accessor function for the rest.
struct EngineProperty {
    const char* Type;
    const char* Name;
    // Bytes from the start of ZKEngine, kept as an int so that values past the 16-bit limit can be
    // held and compared.
    int Offset;
    asSFuncPtr Accessor; // for a member past the offset limit
    // Forces the accessor whatever the offset is, since the count must be raised on each read and
    // a direct property would skip that.
    bool IsHandle;
};

// Lists the engine members that scripts may reach and registers each as a direct property or as an
// accessor method. The ZKEngine type and the types of the members must be registered before this
// runs.
void RegisterEngineProperties(asIScriptEngine* engine) {
// The script name is the spelling of the C++ member, so renaming a member also changes what
// scripts must write. The accessor is empty, so a member listed with this macro has to lie within
// LargestPropertyOffset.
#define ZK_VALUE(type, member)                                                                     \
    EngineProperty {                                                                               \
        type, #member, static_cast<int>(asOFFSET(ZKEngine, member)), {}, false                     \
    }
// Fills in both the offset and the accessor, so the loop below can choose by the actual layout. A
// member that moves past the limit when the engine object grows changes route without an edit
// here, and scripts keep the same syntax.
#define ZK_REFERENCE(type, member)                                                                 \
    EngineProperty {                                                                               \
        type, #member, static_cast<int>(asOFFSET(ZKEngine, member)),                               \
            asFUNCTION(Reference<&ZKEngine::member>), false                                        \
    }
// For members that are pointers to counted objects: Handle calls AddRef on the target. The offset
// is recorded but does not decide the route.
#define ZK_HANDLE(type, member)                                                                    \
    EngineProperty {                                                                               \
        type, #member, static_cast<int>(asOFFSET(ZKEngine, member)),                               \
            asFUNCTION(Handle<&ZKEngine::member>), true                                            \
    }
    // The type text is not checked against the C++ member by the compiler. A wrong name would make
    // scripts read the member's bytes as something else, so both must be changed together.
    const EngineProperty properties[] = {
        ZK_VALUE("int", NumMonitors),
        // The handles are pointers: scripts read their low 32 bits and never
        // write half a pointer.
        ZK_VALUE("const int", WindowHandle),
        ZK_VALUE("const int", hInstance),
        ZK_VALUE("float", Version),
        ZK_REFERENCE("ZKRenderTarget", BackBufferRenderTarget),
        ZK_REFERENCE("ZK_DEVICE", OutputDevice),
        // Held by pointer: a handle, so that a missing one is a script
        // exception rather than a crash.
        ZK_HANDLE("ZKViewport", CurrentViewport),
        ZK_REFERENCE("ZKLightList", SceneLights),
        ZK_HANDLE("ZKCamera", CurrentCamera),
        ZK_REFERENCE("ZKResourceList", Textures),
        ZK_REFERENCE("ZKResourceList", Materials),
        ZK_REFERENCE("ZKResourceList", MaterialEffects),
        ZK_REFERENCE("ZKResourceList", VertexShaders),
        ZK_REFERENCE("ZKResourceList", PixelShaders),
        ZK_REFERENCE("ZKResourceList", Movies),
        ZK_REFERENCE("ZKResourceList", Sounds),
        ZK_REFERENCE("ZKResourceList", Meshes),
        ZK_REFERENCE("ZKResourceList", Entities),
        ZK_REFERENCE("ZKResourceList", Cameras),
        ZK_REFERENCE("ZKResourceList", Characters),
        ZK_REFERENCE("ZKResourceList", CharacterEntities),
        ZK_REFERENCE("ZKResourceList", Fonts),
        ZK_REFERENCE("ZKResourceList", PointSpriteLists),
        ZK_REFERENCE("ZKResourceList", Terrains),
        ZK_REFERENCE("ZKResourceList", ShadowMaps),
        ZK_REFERENCE("ZKResourceList", ParticleSystems),
        ZK_REFERENCE("ZKResourceList", LensFlares),
        ZK_REFERENCE("ZKTimer", Timer),
        ZK_REFERENCE("ZKGraphics", Graphics),
        ZK_REFERENCE("ZKFontEngine", Font),
        ZK_REFERENCE("ZKFog", Fog),
        ZK_REFERENCE("ZKDepthBuffer", DepthBuffer),
        ZK_REFERENCE("ZKStencilBuffer", StencilBuffer),
        ZK_REFERENCE("ZKSelectionTest", Selection),
        ZK_REFERENCE("ZKCapabilities", Caps),
        ZK_REFERENCE("ZKConfig", Config),
        ZK_REFERENCE("ZKSettings", Settings),
        ZK_REFERENCE("ZKVars", Vars),
        ZK_REFERENCE("ZKMath", Math),
        ZK_REFERENCE("ZKImage", Image),
        ZK_REFERENCE("ZKShadowEngine", Shadows),
        ZK_REFERENCE("ZKFileSystem", FileSystem),
        ZK_REFERENCE("ZKInput", Input),
        ZK_REFERENCE("ZKMedia", Media),
        ZK_REFERENCE("ZKLog", Log),
        ZK_REFERENCE("ZKCollision", Collision),
        ZK_REFERENCE("ZKParticleEngine", ParticleEngine),
        ZK_REFERENCE("ZKGUI", GUI),
        ZK_REFERENCE("ZKConsole", Console),
    };
#undef ZK_VALUE
#undef ZK_REFERENCE
#undef ZK_HANDLE
    // Stops the build when a row is added or lost without a decision; the number has to be changed
    // along with the table.
    static_assert(sizeof properties / sizeof properties[0] == 49);
    for (const EngineProperty& property : properties) {
        const std::string type = property.Type;
        const std::string name = property.Name;
        // Handles become properties of handle type, so a script sees a null
        // pointer as a null handle.
        if (property.IsHandle || property.Offset > LargestPropertyOffset) {
            // Builds, for example, "ZKCamera@ get_CurrentCamera() property", or "ZKGUI &get_GUI()
            // property" when that member lies past the limit. The get_ prefix and the property
            // keyword let scripts write ZK.CurrentCamera without parentheses. A member at offset
            // 40000 comes here, one at 32767 still takes the direct route unless it is a handle.
            const std::string declaration =
                type + (property.IsHandle ? "@ get_" : " &get_") + name + "() property";
            // Reference and Handle take the engine object as their single parameter, which fits
            // the object-last convention.
            ZKScriptAdapter::RegisterObjectMethod(engine, "ZKEngine", declaration.c_str(),
                                                  property.Accessor, asCALL_CDECL_OBJLAST);
        } else {
            // Gives a plain declaration such as "ZKTimer Timer". The library then finds the member
            // by adding the offset to the engine's address, which suits members stored inside the
            // object.
            const std::string declaration = type + " " + name;
            ZKScriptAdapter::RegisterObjectProperty(engine, "ZKEngine", declaration.c_str(),
                                                    property.Offset);
        }
    }
}

// Offers one type name to each group of registrars in turn. A registrar has to ignore names that
// are not its own, as RegisterShadowVolumeMethods does, because every name in the table passes
// through here.
void RegisterMethods(asIScriptEngine* engine, const std::string& type) {
    RegisterCoreMethods(engine, type);
    RegisterSceneMethods(engine, type);
    RegisterMediaMethods(engine, type);
    RegisterParticleMethods(engine, type);
    RegisterWorldMethods(engine, type);
    RegisterShadowVolumeMethods(engine, type);
    RegisterCharacterMethods(engine, type);
    RegisterGUIMethods(engine, type);
}

} // namespace

// Hands out the static table itself, so the caller must not free it and may keep the pointer. A
// null count is accepted for callers that do not need the length.
const TypeEntry* EngineTypes(int* count) {
    if (count)
        *count = static_cast<int>(sizeof Types / sizeof Types[0]);
    return Types;
}

// Must run once for each script engine, before scripts that use these types are compiled;
// AngelScript reports an error when a name is registered again. The string type comes first so
// that later method declarations can use it.
void Register(asIScriptEngine* engine) {
    static_assert(sizeof Types / sizeof Types[0] == 183);
    RegisterString(engine);
    for (const TypeEntry& entry : Types) {
        // The size is 0 because these are reference types: scripts reach existing objects and do
        // not reserve memory for them by value. The kind from the table selects the flags.
        ZKScriptAdapter::RegisterObjectType(
            engine, entry.Name, 0, entry.Kind == Counted ? ZK_asOBJ_CLASS_CDA : ZK_asOBJ_PLAIN);
        // The behaviours attach to a type that must already exist, so they follow its
        // registration. Plain names skip this step and remain uncounted, so a script's use of them
        // does not affect their lifetime.
        if (entry.Kind == Counted)
            RegisterCounted(engine, entry.Name);
        // Methods are registered directly after their own type and before the next name in the
        // table. A declaration that mentions another type therefore depends on the table order.
        RegisterMethods(engine, entry.Name);
    }
    // Waits until the loop is done, because the properties use types from all over the table and
    // ZKEngine itself is its last entry.
    RegisterEngineProperties(engine);
    // Passes the address of the engine's own object, so scripts and C++ code work on the same one.
    // The object must outlive the script engine, which keeps this address.
    ZKScriptAdapter::RegisterGlobalProperty(engine, "ZKEngine ZK", &ZK);
}

} // namespace Zelkor::ZKScriptInterface
