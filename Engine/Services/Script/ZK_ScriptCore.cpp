// The script interface of the engine object and the core services: the
// engine's own operations, settings variables, resource lists, log, timer,
// capabilities, bounding boxes, the file system and archives, image files,
// vector math, quaternions and keyframe lists. Memory and files are reached
// only in the confined forms of ZK_ScriptSafety.h.
#include <cstring>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Math/ZK_Keyframe.h"
#include "Core/Math/ZK_Quaternion.h"
#include "Services/Script/ZK_ScriptBind.h"
#include "Services/Script/ZK_ScriptInterface.h"
#include "Services/Script/ZK_ScriptSafety.h"
#include "Services/Script/ZK_ScriptString.h"

namespace Zelkor::ZKScriptInterface {

using namespace AngelScript;
using ScriptBind::Function_;
using ScriptBind::Method_;
using ScriptBind::RaiseException;
using ScriptSafety::FitsBuffer;
using ScriptSafety::WritablePath;

namespace {

// ---- The engine object ------------------------------------------------------------------

// Scripts get no raw memory: both stay declared and raise an exception.
unsigned char* RefuseMalloc(int, ZKEngine*) {
    // The exception is set first and the function then returns normally; the library stops the
    // script on return, so the null reference is never used by the script.
    RaiseException("Scripts cannot allocate memory");
    return nullptr;
}

// For a parameter declared as "?&in" the library passes two values, an address and a type id,
// hence the extra int. Dropping it would shift the object pointer to the wrong place.
void RefuseFree(void*, int, ZKEngine*) {
    RaiseException("Scripts cannot free memory");
}

// The declarations leave out the final flag: textures and effects come from
// the engine's folders, as the C++ callers' default.
ZKTexture* LoadTexture(const ZKScriptString& name, ZKEngine* self) {
    // The script's string owns the characters behind c_str, so the pointer serves for the length
    // of this call.
    return self->LoadTexture(name.c_str(), 1);
}

ZKMaterialEffect* LoadMaterialEffect(const ZKScriptString& name, ZKEngine* self) {
    return self->LoadMaterialEffect(name.c_str(), 1);
}

// Width * height 32-bit pixels must lie in the buffer the script gave.
ZKTexture* AddTexture32(const ZKScriptString& name, unsigned char& pixels, int width, int height,
                        ZKEngine* self) {
    // The signs are tested before the product because two negatives would give a plausible count:
    // -2 * -2 is 4. The product is taken in 64 bits since 65536 * 65536 does not fit an int. A 16
    // by 16 texture asks FitsBuffer for 256 elements of 4 bytes, 1024 in all.
    if (width < 0 || height < 0 ||
        !FitsBuffer(&pixels, 1, static_cast<long long>(width) * height, 4, "AddTexture32"))
        return nullptr;
    return self->AddTexture32(name.c_str(), &pixels, width, height);
}

// The path is judged before the engine is called, so a refused name leaves no file behind. The
// second text tells WritablePath which operation asked.
void DumpScreenshot(const ZKScriptString& name, ZKEngine* self) {
    if (WritablePath(name, "DumpScreenshot"))
        self->DumpScreenshot(name.c_str());
}

// A refused path gives the script 0 and the object is not touched; otherwise the script receives
// the operation's own result.
int SaveZKO(const ZKScriptString& name, ZKObject* object, int options, ZKEngine* self) {
    if (!WritablePath(name, "SaveZKO"))
        return 0;
    return self->SaveZKO(name.c_str(), object, options);
}

// A register holds four floats; the script gives one value, which fills the
// first component of one register. More registers would read past it.
template <void (ZKEngine::*Set)(int, const float*, int)>
void SetShaderConstant(int reg, float& value, int num, ZKEngine* self) {
    // A count of zero or less sets nothing and leaves no log line, unlike a count above one. The
    // member function is a template argument, so one body yields two plain functions, one for
    // pixel and one for vertex constants, as registration needs a function without extra state.
    if (num <= 0)
        return;
    if (num > 1) {
        ZK.Log.AddString(("SetShaderConstant: refused count " + std::to_string(num)).c_str());
        return;
    }
    // The operation reads four floats per register but the script's reference covers one, so the
    // value is copied into a full register first: 0.5 becomes 0.5, 0, 0, 0. The count passed on is
    // the fixed 1.
    const float data[4] = {value, 0.0f, 0.0f, 0.0f};
    (self->*Set)(reg, data, 1);
}

// A script knows the window only by the low 32 bits it reads from
// "WindowHandle": those select the engine's own window, nothing else.
void SetWindow(int window, ZKEngine* self) {
    // The handle is cut to 32 bits in the same way on both sides of the comparison. On a 64-bit
    // platform the script's int cannot hold the whole handle, so it may serve for comparing but
    // must not be turned back into a pointer.
    const auto own = static_cast<int>(reinterpret_cast<std::uintptr_t>(self->WindowHandle));
    if (window != own) {
        ZK.Log.AddString("SetWindow: refused an unknown window");
        return;
    }
    // The full handle from the engine is passed, not the script's number widened again, which
    // would lose the upper half.
    self->SetWindow(self->WindowHandle);
}

// The script gives a reference, which cannot stand for "no matrix", and the operation takes a
// pointer: the wrapper passes the address, so the result lands directly in the script's matrix.
void MatrixTranslate(D3DXMATRIX& m, D3DXVECTOR3 v, ZKEngine* self) {
    self->MatrixTranslate(&m, v);
}

void MatrixRotate(D3DXMATRIX& m, D3DXVECTOR3 v, ZKEngine* self) {
    self->MatrixRotate(&m, v);
}

void MatrixScale(D3DXMATRIX& m, D3DXVECTOR3 v, ZKEngine* self) {
    self->MatrixScale(&m, v);
}

// The script names source first, result second, as the operation does.
void MatrixInvert(D3DXMATRIX& source, D3DXMATRIX& destination, ZKEngine* self) {
    // Both parameters have the same type, so neither the compiler nor the script library would
    // notice them swapped. Keep the order when changing either side.
    self->MatrixInvert(&source, &destination);
}

void MatrixTranspose(D3DXMATRIX& source, D3DXMATRIX& destination, ZKEngine* self) {
    self->MatrixTranspose(&source, &destination);
}

void MatrixMultiply(D3DXMATRIX& a, D3DXMATRIX& b, D3DXMATRIX& out, ZKEngine* self) {
    // The operands are not copied: a script that names the same matrix as operand and result hands
    // the operation the same address twice.
    self->MatrixMultiply(&a, &b, &out);
}

void FatalError(const ZKScriptString& text, const ZKScriptString& caption, ZKEngine* self) {
    self->FatalError(text.c_str(), caption.c_str());
}

// Operations whose arguments Call can convert are bound with Method_; those that need a check, a
// fixed argument or another shape go through a wrapper above with Function_. The declaration is
// only text to the compiler, so its parameter order and types must be kept in step with the C++
// function by hand.
void RegisterEngine(asIScriptEngine* e, const char* t) {
    using E = ZKEngine;
    Method_<E, &E::EnumerateMonitors>(e, t, "void EnumerateMonitors ()");
    Method_<E, &E::Flip>(e, t, "void Flip ()");
    Method_<E, &E::GetMaxAnisotropy>(e, t, "float GetMaxAnisotropy ()");
    Method_<E, &E::Initialize>(e, t, "void Initialize ()");
    Method_<E, &E::NewFrame>(e, t, "void NewFrame ()");
    Method_<E, &E::RenderAlphaPolys>(e, t, "void RenderAlphaPolys ()");
    Method_<E, &E::RenderFrame>(e, t, "void RenderFrame ()");
    Method_<E, &E::SetDefaultRenderState>(e, t, "void SetDefaultRenderState ()");
    Method_<E, &E::Shutdown>(e, t, "void Shutdown ()");
    // The operation gives a pointer and the script sees a reference: both travel as an address, so
    // no conversion is needed. The same holds for the surface argument.
    Method_<E, &E::AddTexture>(e, t, "ZKTexture &AddTexture (const string& in, ZKSurface &inout)");
    Function_(e, t,
              "ZKTexture &AddTexture32 (const string& in, uint8 &inout, int width, int height)",
              asFUNCTION(AddTexture32));
    Method_<E, &E::AllocSprite>(e, t, "ZKObject &AllocSprite (ZKMaterial &inout)");
    Method_<E, &E::AllocSpriteExact>(e, t, "ZKObject &AllocSpriteExact (ZKMaterial &inout)");
    Method_<E, &E::CreateCubeMapTexture>(
        e, t, "ZKTexture &CreateCubeMapTexture (int width, int height, const string& in)");
    Method_<E, &E::CreateEntity>(e, t,
                                 "ZKEntity &CreateEntity (ZKObject &inout, const string& in)");
    Method_<E, &E::CreateRenderTexture>(
        e, t, "ZKTexture &CreateRenderTexture (int width, int height, const string& in)");
    Method_<E, &E::CreateRenderTextureFormat>(e, t,
                                              "ZKTexture &CreateRenderTextureFormat (int width, "
                                              "int height, const string& in, int format)");
    // The library has no "void &": the resource is the engine's base class.
    Method_<E, &E::CreateResource>(e, t,
                                   "ZKEngineResource &CreateResource (const string& in, int type)");
    Method_<E, &E::CreateShadowMapTexture>(
        e, t, "ZKTexture &CreateShadowMapTexture (int width, int height, const string& in)");
    Method_<E, &E::DeleteAllResource>(e, t, "void DeleteAllResource (int type)");
    Method_<E, &E::DeleteResource>(e, t, "void DeleteResource (ZKEngineResource &inout)");
    Function_(e, t, "void DumpScreenshot (const string &in)", asFUNCTION(DumpScreenshot));
    Function_(e, t, "void FatalError (const string &in, const string &in)", asFUNCTION(FatalError));
    Method_<E, &E::FindResource>(e, t,
                                 "ZKEngineResource &FindResource (const string& in, int type)");
    // The "?" lets the script pass a value of whatever type, so older scripts that call free still
    // build and meet the exception only when the call runs.
    Function_(e, t, "void free (?&in)", asFUNCTION(RefuseFree));
    Method_<E, &E::GetImageType>(e, t, "int GetImageType (const string& in)");
    Function_(e, t, "ZKMaterialEffect &LoadMaterialEffect (const string& in)",
              asFUNCTION(LoadMaterialEffect));
    Method_<E, &E::LoadZKO>(e, t, "ZKObject &LoadZKO (const string& in, int flags)");
    Method_<E, &E::Load3DS>(e, t, "ZKObject &Load3DS (const string& in, float scale, int flags)");
    Function_(e, t, "ZKTexture &LoadTexture (const string& in)", asFUNCTION(LoadTexture));
    Function_(e, t, "uint8 &malloc (int size)", asFUNCTION(RefuseMalloc));
    // This one needs no wrapper, unlike the matrix operations below: a single matrix reference
    // already matches the operation's parameter.
    Method_<E, &E::MatrixIdentity>(e, t, "void MatrixIdentity (ZKMatrix &inout)");
    Function_(e, t, "void MatrixInvert (ZKMatrix &inout, ZKMatrix &inout)",
              asFUNCTION(MatrixInvert));
    Function_(e, t, "void MatrixMultiply (ZKMatrix &inout, ZKMatrix &inout, ZKMatrix &inout)",
              asFUNCTION(MatrixMultiply));
    Function_(e, t, "void MatrixTranslate (ZKMatrix &inout, ZKPoint3 vec)",
              asFUNCTION(MatrixTranslate));
    Function_(e, t, "void MatrixTranspose (ZKMatrix &inout, ZKMatrix &inout)",
              asFUNCTION(MatrixTranspose));
    Function_(e, t, "void MatrixRotate (ZKMatrix &inout, ZKPoint3 vec)", asFUNCTION(MatrixRotate));
    Function_(e, t, "void MatrixScale (ZKMatrix &inout, ZKPoint3 vec)", asFUNCTION(MatrixScale));
    Function_(e, t, "int SaveZKO (const string &in, ZKObject &inout, int options)",
              asFUNCTION(SaveZKO));
    Method_<E, &E::SetAmbientLight>(e, t, "void SetAmbientLight (float r, float g, float b)");
    Method_<E, &E::SetD3DPipeline>(e, t, "void SetD3DPipeline (int flag)");
    Method_<E, &E::SetMaxAnisotropy>(e, t, "void SetMaxAnisotropy (float val)");
    // Integer parameters that the operation takes as long are received as 32-bit int and widened
    // by Call, so the script's "int" is right whichever of the two the engine uses.
    Method_<E, &E::SetMode>(e, t, "int SetMode (int width, int height)");
    Method_<E, &E::SetMonitor>(e, t, "void SetMonitor (int monitornum)");
    // The address of a template instance is taken here, one for pixel and one for vertex
    // constants. Both registrations share the count check in SetShaderConstant.
    Function_(e, t, "void SetPixelShaderConstant (int reg, float &inout, int num)",
              asFUNCTION(SetShaderConstant<&E::SetPixelShaderConstant>));
    Method_<E, &E::SetRenderTarget>(e, t, "void SetRenderTarget (ZKSurface &inout)");
    Method_<E, &E::SetScissorRect>(e, t, "void SetScissorRect (int x0, int y0, int x1, int y1)");
    Method_<E, &E::SetScissorState>(e, t, "void SetScissorState (int state)");
    Method_<E, &E::SetTessellationParameters>(e, t,
                                              "void SetTessellationParameters (int nsegments, "
                                              "int position_degree, int normal_degree)");
    Method_<E, &E::SetTextureFormat>(e, t, "void SetTextureFormat (int mode)");
    Function_(e, t, "void SetVertexShaderConstant (int reg, float &inout, int num)",
              asFUNCTION(SetShaderConstant<&E::SetVertexShaderConstant>));
    Function_(e, t, "void SetWindow (int wnd)", asFUNCTION(SetWindow));
    Method_<E, &E::TexFilterMode>(e, t, "void TexFilterMode (int minfilter, int magfilter)");
}

// ---- Settings variables, resource lists, log, timer ---------------------------------------

// A variable's storage is as large as its type: a script reads and writes it
// only in that type (a number's text is read as its value), and a variable
// without storage reads as zero.
bool Stored(const ZKEngineVariable* variable, ZKVariableType type) {
    // Both conditions are needed: storage alone would let a text be written over a number, and the
    // type alone would let a call reach a null pointer.
    return variable->Storage && variable->GetType() == type;
}

// On a variable that is not a string the call has no effect, and the script gets no error: a
// number is changed through SetInteger or SetFloat.
void SetString(ZKScriptString value, ZKEngineVariable* self) {
    if (Stored(self, ZK_VAR_STRING))
        self->SetString(value.c_str());
}

// The type is tried in turn and a number is written out as text: the integer 5 reads as "5", the
// float 0.5 as "0.500000", since std::to_string prints six decimals. A variable without storage
// fails the three tests and reads as an empty string.
ZKScriptString GetString(ZKEngineVariable* self) {
    if (Stored(self, ZK_VAR_STRING))
        return self->GetString();
    if (Stored(self, ZK_VAR_INTEGER))
        return std::to_string(self->GetInteger());
    if (Stored(self, ZK_VAR_FLOAT))
        return std::to_string(self->GetFloat());
    return ZKScriptString();
}

// The test excludes strings rather than asking for integers, so a float variable is also passed on
// to the variable's own GetInteger. A string variable gives 0 even if its text is "12", because
// the text is not parsed.
int GetInteger(ZKEngineVariable* self) {
    return self->Storage && self->GetType() != ZK_VAR_STRING ? self->GetInteger() : 0;
}

float GetFloat(ZKEngineVariable* self) {
    return self->Storage && self->GetType() != ZK_VAR_STRING ? self->GetFloat() : 0.0f;
}

// As with reading, a string variable or one without storage is left alone. Writing a number into a
// string's storage would overwrite characters.
void SetInteger(int value, ZKEngineVariable* self) {
    if (self->Storage && self->GetType() != ZK_VAR_STRING)
        self->SetInteger(value);
}

void SetFloat(float value, ZKEngineVariable* self) {
    if (self->Storage && self->GetType() != ZK_VAR_STRING)
        self->SetFloat(value);
}

// Saving writes a file, so it passes the path check first; a refused name leaves the variables
// unsaved and the script running.
void SaveVars(const ZKScriptString& name, ZKVars* self) {
    if (WritablePath(name, "Vars.Save"))
        self->Save(name.c_str());
}

int GetResourceIndex(ZKEngineResource* resource, ZKResourceList* self) {
    return self->GetResourceIndex(resource);
}

// Texts become strings: the script never holds the log's own memory.
ZKScriptString LogString(int index, ZKLog* self) {
    // A null text is replaced before the script's string is built from it, so an index for which
    // the log has no line reads as an empty string.
    const char* text = self->GetString(index);
    return text ? text : "";
}

// GetType is bound straight to the variable, as it does not touch the storage. The accessors go
// through the functions above, which do the type and storage checks; binding one of them directly
// would bypass those checks.
void RegisterVariable(asIScriptEngine* e, const char* t) {
    using V = ZKEngineVariable;
    Function_(e, t, "float  GetFloat ()", asFUNCTION(GetFloat));
    Function_(e, t, "int    GetInteger ()", asFUNCTION(GetInteger));
    Function_(e, t, "string GetString ()", asFUNCTION(GetString));
    Method_<V, &V::GetType>(e, t, "int    GetType ()");
    Function_(e, t, "void   SetFloat (float value)", asFUNCTION(SetFloat));
    Function_(e, t, "void   SetInteger (int value)", asFUNCTION(SetInteger));
    Function_(e, t, "void   SetString (string value)", asFUNCTION(SetString));
}

// Save is the one operation here with a wrapper, for its path check. Find gives the script a
// reference to the engine's own variable, so a change made through it is a change to the setting
// itself.
void RegisterVars(asIScriptEngine* e, const char* t) {
    using V = ZKVars;
    Method_<V, &V::Set>(e, t, "void    Set (const string &in, const string &in)");
    Method_<V, &V::Find>(e, t, "ZKEngineVariable &Find (const string &in)");
    Method_<V, &V::GetNumVars>(e, t, "int   GetNumVars ()");
    Function_(e, t, "void    Save (const string &in)", asFUNCTION(SaveVars));
    Method_<V, &V::Load>(e, t, "void    Load (const string &in)");
}

// Resources are handed over by reference and arrive as the address of the engine's object, so the
// list and GetResourceIndex work with the same object the script holds, not with a copy.
void RegisterResourceList(asIScriptEngine* e, const char* t) {
    using R = ZKResourceList;
    Method_<R, &R::Add>(e, t, "void Add (ZKEngineResource &inout)");
    Method_<R, &R::Clear>(e, t, "void Clear ()");
    Method_<R, &R::Find>(e, t, "ZKEngineResource &Find (const string &inout)");
    Method_<R, &R::GetNumResources>(e, t, "int GetNumResources ()");
    Method_<R, &R::GetResource>(e, t, "ZKEngineResource &GetResource (int index)");
    Function_(e, t, "int GetResourceIndex (ZKEngineResource &inout)", asFUNCTION(GetResourceIndex));
}

// ---- Bounding boxes, files, images --------------------------------------------------------

// Without the flag the box transforms its own eight corners and writes no
// outcodes into the script's value.
void BoxTransform(asIScriptGeneric* call) {
    // Arguments are numbered from 0 in the order of the declaration: the integer reference at
    // index 0 is left unread, index 1 is the count and index 2 the matrix. The null pointer stands
    // for the vertices and the last 0 for the flag.
    auto* self = static_cast<ZKBoundingBox*>(call->GetObject());
    self->Transform(nullptr, static_cast<int>(call->GetArgDWord(1)),
                    ScriptBind::ValueArg<D3DXMATRIX>(call, 2), 0);
}

// Declared "&in" in the older interface; the name is the script's to read.
void GetFileName(int index, ZKScriptString& name, ZKFileSystem* self) {
    // Text gives the string inside the script's value, so the file system writes straight into it.
    // The declaration says "&out": the library supplies a new value for the call and assigns it to
    // the script's variable afterwards, so the variable's earlier text is not seen here.
    self->GetFileName(index, name.Text());
}

// The user's script gets no result from this call, so a refused folder shows only in that it was
// not made.
void MakeDir(const ZKScriptString& path, ZKFileSystem* self) {
    if (WritablePath(path, "MakeDir"))
        self->MakeDir(path);
}

void ZipAddFile(const ZKScriptString& name, ZKFileSystem* self) {
    if (WritablePath(name, "ZKZIP_AddFile"))
        self->ZKZIP_AddFile(name);
}

// The check comes before the archive is opened, so a refusal gives 0 without creating a file.
int ZipCreateArchive(const ZKScriptString& name, ZKFileSystem* self) {
    if (!WritablePath(name, "ZKZIP_CreateArchive"))
        return 0;
    return self->ZKZIP_CreateArchive(name);
}

// The path is checked before the surface is handed to the image code; a refusal returns 0 and
// writes nothing.
short SaveBMP(const ZKScriptString& name, ZKSurface* surface, color* palette, ZKImage* self) {
    if (!WritablePath(name, "SaveBMP"))
        return 0;
    return self->SaveBMP(name.c_str(), surface, palette);
}

// Loaded pixels stay the interface's: the script gets a reference to the
// first byte, which it can hand back to the savers.
template <unsigned char* (ZKImage::*Load)(const char*, int*, int*)>
unsigned char* LoadPixels(const ZKScriptString& name, int& width, int& height, ZKImage* self) {
    // The loader fills width and height through their addresses, so it must run before KeepPixels,
    // which records the block with its size. That record is what lets a later SaveTGA or SaveJPG
    // accept a reference to a single byte: without it the check would know of one byte only.
    unsigned char* pixels = (self->*Load)(name.c_str(), &width, &height);
    return ScriptSafety::KeepPixels(pixels, width, height);
}

// The tests run from left to right and stop at the first refusal. For 640 by 480 the data must
// hold 307200 pixels of 4 bytes, 1228800 in all, so a byte variable of the script's own is refused
// while pixels kept by a loader of that size pass.
int SaveTGA(const ZKScriptString& name, bool compress, unsigned char& data, int width, int height,
            ZKImage* self) {
    if (width < 0 || height < 0 || !WritablePath(name, "SaveTGA") ||
        !FitsBuffer(&data, 1, static_cast<long long>(width) * height, 4, "SaveTGA"))
        return 0;
    return self->SaveTGA(name.c_str(), compress, &data, width, height);
}

int SaveJPG(const ZKScriptString& name, int quality, signed char& data, int width, int height,
            ZKImage* self) {
    if (width < 0 || height < 0 || !WritablePath(name, "SaveJPG") ||
        !FitsBuffer(&data, 1, static_cast<long long>(width) * height, 4, "SaveJPG"))
        return 0;
    // The declaration uses int8, a signed type, while the operation reads unsigned bytes. The cast
    // changes how the same bytes are viewed and copies nothing.
    return self->SaveJPG(name.c_str(), quality, reinterpret_cast<unsigned char*>(&data), width,
                         height);
}

// Operations that make a folder, a file or an archive go through wrappers with a path check; the
// others are bound directly. A new operation that writes should follow the wrappers.
void RegisterFileSystem(asIScriptEngine* e, const char* t) {
    using F = ZKFileSystem;
    Method_<F, &F::ChangeDir>(e, t, "void ChangeDir (const string &in)");
    Method_<F, &F::CloseLibrary>(e, t, "void CloseLibrary ()");
    Method_<F, &F::FileExists>(e, t, "bool FileExists (const string &in)");
    Function_(e, t, "void GetFileName (int num, string &out)", asFUNCTION(GetFileName));
    Method_<F, &F::GetFileSize>(e, t, "int GetFileSize (const string &in)");
    Method_<F, &F::GetNumFiles>(e, t, "int GetNumFiles ()");
    Method_<F, &F::GoStartPath>(e, t, "void GoStartPath ()");
    Method_<F, &F::GoUserPath>(e, t, "void GoUserPath ()");
    Function_(e, t, "void MakeDir (const string &in)", asFUNCTION(MakeDir));
    Method_<F, &F::OpenLibrary>(e, t, "void OpenLibrary (const string &in)");
    Method_<F, &F::SetUserPath>(e, t, "void SetUserPath ()");
    Function_(e, t, "void ZKZIP_AddFile (const string &in)", asFUNCTION(ZipAddFile));
    Method_<F, &F::ZKZIP_CloseArchive>(e, t, "void ZKZIP_CloseArchive ()");
    Function_(e, t, "int ZKZIP_CreateArchive (const string &in)", asFUNCTION(ZipCreateArchive));
}

// The three loaders share LoadPixels, which takes the operation as a template argument, so pixels
// from each of them are kept in the same way and can be passed to either of the savers that take
// bytes.
void RegisterImage(asIScriptEngine* e, const char* t) {
    using I = ZKImage;
    Function_(e, t, "int16 SaveBMP (const string &in, ZKSurface &inout, color &inout)",
              asFUNCTION(SaveBMP));
    Function_(e, t, "uint8 &LoadPNG (const string &in, int &inout, int &inout)",
              asFUNCTION(LoadPixels<&I::LoadPNG>));
    Function_(e, t, "uint8 &LoadTGA (const string &in, int &inout, int &inout)",
              asFUNCTION(LoadPixels<&I::LoadTGA>));
    Function_(e, t,
              "int SaveTGA (const string &in, bool compress, uint8 &inout, int width, int height)",
              asFUNCTION(SaveTGA));
    Function_(e, t, "uint8 &LoadJPG (const string &in, int &inout, int &inout)",
              asFUNCTION(LoadPixels<&I::LoadJPG>));
    Function_(e, t,
              "int SaveJPG (const string &in, int quality, int8 &inout, int width, int height)",
              asFUNCTION(SaveJPG));
}

// ---- Math, quaternions, keyframe lists ----------------------------------------------------

float Distance3D(D3DXVECTOR3 a, D3DXVECTOR3 b, ZKMath* self) {
    // Both points arrive by value, as the declaration says, and are copies: the operation cannot
    // change the script's points.
    return self->Distance3D(a, b);
}

// One script vertex: a count above one is refused.
template <void (ZKMath::*Morph)(const ZK_VERTEX*, const ZK_VERTEX*, ZK_VERTEX*, int, float) const>
void MorphOne(ZK_VERTEX& a, ZK_VERTEX& b, ZK_VERTEX& out, int count, float t, ZKMath* self) {
    // FitsBuffer gets the size known to lie behind the reference, the count and the size of one
    // element: here one vertex is available, so a count of 1 asks for exactly that. The count
    // governs the two sources as well, which are also single vertices.
    if (FitsBuffer(&out, sizeof(ZK_VERTEX), count, sizeof(ZK_VERTEX), "Morph"))
        (self->*Morph)(&a, &b, &out, count, t);
}

// A reference argument is read with GetArgAddress, which gives the script's own object, and the
// matrix passed by value with ValueArg. The vertex result is therefore written directly into the
// script's variable.
void TransformVertex(asIScriptGeneric* call) {
    auto* self = static_cast<ZKMath*>(call->GetObject());
    self->TransformVertex(*static_cast<ZK_VERTEX*>(call->GetArgAddress(0)),
                          ScriptBind::ValueArg<D3DXMATRIX>(call, 1),
                          *static_cast<ZK_VERTEX_DATA*>(call->GetArgAddress(2)));
}

// The script's order differs from the operation's: the count is argument 2 and the matrix argument
// 3. The check uses the output's element size and runs before either list is touched; since it
// holds the count to what one output element allows, the single input vertex suffices too.
void TransformVertexList(asIScriptGeneric* call) {
    auto* self = static_cast<ZKMath*>(call->GetObject());
    auto* out = static_cast<ZK_VERTEX_DATA*>(call->GetArgAddress(1));
    const int count = static_cast<int>(call->GetArgDWord(2));
    if (FitsBuffer(out, sizeof(ZK_VERTEX_DATA), count, sizeof(ZK_VERTEX_DATA),
                   "TransformVertexList"))
        self->TransformVertexList(static_cast<ZK_VERTEX*>(call->GetArgAddress(0)), out, count,
                                  ScriptBind::ValueArg<D3DXMATRIX>(call, 3));
}

// The way a matrix is declared decides the binding: Transform takes it by reference and is bound
// directly, while TransformVertex and TransformVertexList take it by value and use the generic
// convention.
void RegisterMath(asIScriptEngine* e, const char* t) {
    using M = ZKMath;
    Method_<M, &M::BezierPath>(e, t,
                               "void BezierPath (ZKPoint3 &inout, ZKPoint3 &inout, ZKPoint3 "
                               "&inout, ZKPoint3 &inout, ZKPoint3 &inout, float t)");
    Method_<M, &M::CrossProduct>(
        e, t, "void CrossProduct (ZKPoint3 &inout, const ZKPoint3 &inout, const ZKPoint3 &inout)");
    Method_<M, &M::Distance2D>(e, t, "float Distance2D (ZKPoint2 &inout, ZKPoint2 &inout)");
    Function_(e, t, "float Distance3D (ZKPoint3 p1, ZKPoint3 p2)", asFUNCTION(Distance3D));
    Method_<M, &M::DotProduct>(e, t,
                               "float DotProduct(const ZKPoint3 &inout, const ZKPoint3 &inout)");
    Method_<M, &M::FastSqrt>(e, t, "float FastSqrt(float v)");
    Method_<M, &M::GetRandomMinMax>(e, t, "float GetRandomMinMax (float fMin, float fMax)");
    Method_<M, &M::InvSqrt>(e, t, "float InvSqrt (float v)");
    // Morph and MorphWithNormals have the same parameters, so both use MorphOne and its count
    // check, each with its own operation.
    Function_(e, t,
              "void Morph (ZK_VERTEX &inout, ZK_VERTEX &inout, ZK_VERTEX &inout, int numvert, "
              "float t)",
              asFUNCTION(MorphOne<&M::Morph>));
    Function_(e, t,
              "void MorphWithNormals (ZK_VERTEX &inout, ZK_VERTEX &inout, ZK_VERTEX &inout, int "
              "numvert, float t)",
              asFUNCTION(MorphOne<&M::MorphWithNormals>));
    Method_<M, &M::Normalize>(e, t, "void Normalize(ZKPoint3 &inout)");
    Method_<M, &M::Length>(e, t, "float Length (ZKPoint3 &inout)");
    Method_<M, &M::Project>(e, t, "ZKPoint2 Project (const ZKPoint3 &inout)");
    Method_<M, &M::Transform>(
        e, t, "void Transform (ZKPoint3 &inout, const ZKPoint3 &inout, ZKMatrix &inout)");
    ScriptBind::Generic_(
        e, t, "void TransformVertex (ZK_VERTEX &inout, ZKMatrix mat, ZK_VERTEX_DATA &inout)",
        asFUNCTION(TransformVertex));
    ScriptBind::Generic_(
        e, t,
        "void TransformVertexList (ZK_VERTEX &inout, ZK_VERTEX_DATA &inout, int numvert, "
        "ZKMatrix transform_mat)",
        asFUNCTION(TransformVertexList));
}

// The declarations give the frame as an integer and leave out the search
// start (from the first key) and the cache (a fresh one per call): the two
// references receive the keys on either side.
template <class List> int FindKey(int frame, List* self) {
    // The cast to the base selects ZKKeyframeList's own FindKey, whatever the derived list
    // declares under that name, and adjusts the pointer if the base lies at an offset. The frame
    // becomes a float, so 12 is searched as 12.0.
    return static_cast<ZKKeyframeList*>(self)->FindKey(static_cast<float>(frame), 0);
}

// The cache starts at 0 in each call and is dropped at the end, so the result does not depend on
// the frame asked for before. The found key indices go straight into the script's two integers.
template <class List> void GetInterpolateKeys(int frame, int& first, int& second, List* self) {
    int cache = 0;
    static_cast<ZKKeyframeList*>(self)->GetInterpolateKeys(static_cast<float>(frame), &cache,
                                                           &first, &second);
}

// The same four operations are registered separately on the base list and on each typed list. The
// List argument keeps the object pointer of the exact script type, which the wrappers then convert
// to the base.
template <class List> void RegisterKeyframeList(asIScriptEngine* e, const char* t) {
    Function_(e, t, "int FindKey (int frame)", asFUNCTION(FindKey<List>));
    Function_(e, t, "void GetInterpolateKeys (int frame, int &inout, int &inout)",
              asFUNCTION(GetInterpolateKeys<List>));
    Method_<List, &ZKKeyframeList::GetMaxFrame>(e, t, "int GetMaxFrame()");
    Method_<List, &ZKKeyframeList::GetNumKeys>(e, t, "int GetNumKeys ()");
}

// The key argument is the script name of the list's key type and becomes the result type of
// AddKey: "ZKScaleKeyframe" gives "ZKScaleKeyframe &AddKey ()". It must already be a name the
// script engine knows when this runs.
template <class List>
void RegisterTypedList(asIScriptEngine* e, const char* t, const char* key, bool interpolate) {
    RegisterKeyframeList<List>(e, t);
    std::string addKey = key; // appended, not added: GCC 12 warns falsely on the sum
    addKey += " &AddKey ()";
    Method_<List, &List::AddKey>(e, t, addKey.c_str());
    // Two tests apply. The requires clause asks at compile time whether the list has an
    // Interpolate that writes a point, so a list without one still compiles; the flag then decides
    // at run time whether scripts see it.
    if constexpr (requires(List & l, D3DXVECTOR3 * p) { l.Interpolate(0.0f, 0, 0, p); }) {
        if (interpolate)
            Method_<List,
                    static_cast<void (List::*)(float, int, int, D3DXVECTOR3*)>(&List::Interpolate)>(
                e, t, "void Interpolate (float frame, int lower, int upper, ZKPoint3 &inout)");
    }
}

} // namespace

// The type name is compared exactly, and at most one branch runs; an unknown name registers
// nothing. The pointer t refers to the characters of the caller's string, so it is good only
// during this call.
void RegisterCoreMethods(asIScriptEngine* e, const std::string& type) {
    const char* t = type.c_str();
    if (type == "ZKEngine") {
        RegisterEngine(e, t);
    } else if (type == "ZKEngineVariable") {
        RegisterVariable(e, t);
    } else if (type == "ZKVars") {
        RegisterVars(e, t);
    } else if (type == "ZKResourceList") {
        RegisterResourceList(e, t);
    } else if (type == "ZKLog") {
        Method_<ZKLog, &ZKLog::AddString>(e, t, "void  AddString (const string &in)");
        Method_<ZKLog, &ZKLog::Clear>(e, t, "void  Clear ()");
        // ScriptResult leaves a const char* result as a bare pointer, which does not match the
        // declared string. LogString builds the string, so this one is not bound with Method_.
        Function_(e, t, "string GetString (int i)", asFUNCTION(LogString));
    } else if (type == "ZKTimer") {
        using T = ZKTimer;
        // The timer's operations take and give plain numbers, so Call's conversions are enough and
        // no wrapper is needed.
        Method_<T, &T::EndProfiling>(e, t, "float EndProfiling (int TimerIndex)");
        Method_<T, &T::GetTicks>(e, t, "float GetTicks ()");
        Method_<T, &T::Initialize>(e, t, "void Initialize (int fps)");
        Method_<T, &T::StartProfiling>(e, t, "void StartProfiling (int TimerIndex)");
    } else if (type == "ZKCapabilities") {
        Method_<ZKCapabilities, &ZKCapabilities::GetShadowMapSupport>(
            e, t, "bool GetShadowMapSupport ()");
    } else if (type == "ZKBoundingBox") {
        Method_<ZKBoundingBox, &ZKBoundingBox::CalculateRadius>(e, t, "float CalculateRadius ()");
        // The matrix is passed by value, which calls for the generic convention; BoxTransform then
        // reads the arguments by position, so a change to this declaration must be matched there.
        ScriptBind::Generic_(e, t,
                             "void Transform (int &inout, int numvert, ZKMatrix transform_mat)",
                             asFUNCTION(BoxTransform));
    } else if (type == "ZKFileSystem") {
        RegisterFileSystem(e, t);
    } else if (type == "ZKImage") {
        RegisterImage(e, t);
    } else if (type == "ZKMath") {
        RegisterMath(e, t);
    } else if (type == "ZKQuaternion") {
        using Q = ZKQuaternion;
        // The vectors, quaternions and the matrix are declared as references, so these operations
        // are bound directly; ToMatrix writes its result into the matrix the script gives.
        Method_<Q, &Q::FromVector>(e, t, "void FromVector (ZKPoint3 &inout, float r)");
        Method_<Q, &Q::Slerp>(
            e, t, "void Slerp (ZKQuaternion &inout, ZKQuaternion &inout, float step, int spin)");
        Method_<Q, &Q::ToMatrix>(e, t, "void ToMatrix (ZKMatrix &inout)");
    } else if (type == "ZKKeyframeList") {
        // The base list gets the searches and counts but no AddKey, since the key type is known
        // only to the typed lists below.
        RegisterKeyframeList<ZKKeyframeList>(e, t);
    } else if (type == "ZKCameraKeyframeList") {
        // With false, scripts get no Interpolate on this type, even if the class has one that
        // passes the compile-time test. The scale and position lists pass true and so offer it.
        RegisterTypedList<ZKCameraKeyframeList>(e, t, "ZKCameraKeyframe", false);
    } else if (type == "ZKScaleKeyframeList") {
        RegisterTypedList<ZKScaleKeyframeList>(e, t, "ZKScaleKeyframe", true);
    } else if (type == "ZKRotationKeyframeList") {
        RegisterTypedList<ZKRotationKeyframeList>(e, t, "ZKRotationKeyframe", false);
    } else if (type == "ZKPositionKeyframeList") {
        RegisterTypedList<ZKPositionKeyframeList>(e, t, "ZKPositionKeyframe", true);
    }
}

} // namespace Zelkor::ZKScriptInterface
