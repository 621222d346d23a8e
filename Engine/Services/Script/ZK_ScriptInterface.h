// The engine's interface as scripts see it: the string type, every engine
// type name in its fixed order (counted classes with their reference
// behaviours), the engine object's properties and the global "ZKEngine ZK".
// Each class's methods are registered right after its type by the family
// that owns them (the GUI and console family here).
#pragma once

#include <string>

namespace AngelScript {
class asIScriptEngine;
} // namespace AngelScript

namespace Zelkor::ZKScriptInterface {

// How a type name is registered.
enum class TypeKind {
    Name,    // engine class or record reached by reference only, never counted
    Counted, // engine class whose script references count through AddRef / DecRef
};

struct TypeEntry {
    const char* Name;
    TypeKind Kind;
};

// The 183 engine types in registration order (after the five value types
// and the string type).
const TypeEntry* EngineTypes(int* count);

// Everything after the math functions and the value types: the string type,
// the engine types with their behaviours and methods, the properties of the
// engine object and the global property.
void Register(AngelScript::asIScriptEngine* engine);

// The methods of one class of the GUI and console family, if it is one.
void RegisterGUIMethods(AngelScript::asIScriptEngine* engine, const std::string& type);

// The methods of one class of the engine-object and core-services family.
void RegisterCoreMethods(AngelScript::asIScriptEngine* engine, const std::string& type);

// The methods of one class of the rendering and scene family.
void RegisterSceneMethods(AngelScript::asIScriptEngine* engine, const std::string& type);

// The methods of one class of the sound, music, video and input family.
void RegisterMediaMethods(AngelScript::asIScriptEngine* engine, const std::string& type);

// The methods of one class of the particle family (engine, emitters,
// particle types and systems).
void RegisterParticleMethods(AngelScript::asIScriptEngine* engine, const std::string& type);
// The methods of the character classes (and the engine's character members).
void RegisterCharacterMethods(AngelScript::asIScriptEngine* engine, const std::string& type);

// The methods of one class of the collision, terrain and shadow family.
void RegisterWorldMethods(AngelScript::asIScriptEngine* engine, const std::string& type);

// The methods of the stencil shadow engine and of shadow volumes.
void RegisterShadowVolumeMethods(AngelScript::asIScriptEngine* engine, const std::string& type);

} // namespace Zelkor::ZKScriptInterface
