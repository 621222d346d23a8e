// ID3DXEffect and the effect pool. Creation preprocesses the text (defines,
// includes), reads it (D3DX9EffectParser.cpp), compiles every shader its passes
// name into device shader objects and binds each shader constant and sampler to
// the parameter of its name. Values live in stores that pooled effects share;
// BeginPass sends a pass's states and all its bound values to the device,
// CommitChanges what changed since.
#include "D3DX/Effect/D3DX9Effect.h"

#include "D3DX/Effect/D3DX9EffectInternal.h"
#include "D3DX/Math/D3DX9Math.h"
#include "D3DX/Shader/D3DX9ShaderInternal.h"
#include "Direct3D/Shaders/ShaderTranslator.h"
#include "System/Win32.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace {

namespace Fx = Platform::D3DX::Fx;
namespace Shaders = Platform::Shaders;

// One counter for the whole process orders changes. Touch gives a store the next number and
// BeginPass and CommitChanges note the number reached so far, so "changed since the last send" is
// a single comparison. It can't be kept per effect, because pooled effects compare the stamps of
// the same stores.
std::atomic<uint64_t> g_stamp{0};

// A range test, so it relies on D3DXPARAMETER_TYPE listing the untyped, 1D, 2D, 3D and cube
// textures as one unbroken run. IsSampler relies on the same for samplers.
bool IsTexture(D3DXPARAMETER_TYPE t) {
    return t >= D3DXPT_TEXTURE && t <= D3DXPT_TEXTURECUBE;
}
bool IsSampler(D3DXPARAMETER_TYPE t) {
    return t >= D3DXPT_SAMPLER && t <= D3DXPT_SAMPLERCUBE;
}
// Tests the class and not the type, so int and bool scalars, vectors and matrices pass as well as
// float ones. The accessors that index Store::values check this, or the stricter matrix classes,
// first.
bool IsNumeric(const Fx::Parameter& p) {
    return p.klass != D3DXPC_OBJECT && p.klass != D3DXPC_STRUCT;
}
// The lengths are compared first, so the loop can index both strings up to the same n. The casts
// to unsigned char matter: toupper is undefined for a negative char, which a byte above 127 can
// be.
bool SameIgnoringCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A parameter's value; pooled effects share the stores of `shared` parameters.
struct Store {
    // Holds int and bool parameters too, converted to float, because that is the form in which
    // constants go to the device. Setters convert on the way in and GetValue converts back.
    std::vector<float> values;
    std::string text;
    // The store owns one reference to the texture, taken in SetTexture and given back when the
    // texture is replaced or the store dies.
    IDirect3DBaseTexture9* texture = nullptr;
    // Zero until the first Touch. Initial values therefore don't count as changed in
    // CommitChanges; BeginPass sends them because it ignores stamps.
    uint64_t stamp = 0;
    Store() = default;
    // Copying is forbidden because two copies would each release the one texture reference.
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store() {
        if (texture)
            texture->Release();
    }
    void Touch() { stamp = ++g_stamp; }
};

// Common head of what a D3DXHANDLE can point at. The tag says which static_cast is valid, since
// there are no virtual functions. The derived types are owned through unique_ptrs of their own
// type, so no virtual destructor is needed either.
struct Object {
    enum Kind : uint8_t { kParam, kTechnique, kPass } kind;
    explicit Object(Kind k) : kind(k) {}
};

struct Param : Object {
    Param() : Object(Object::kParam) {}
    // MakeParam empties the annotation list in this copy, so walk the Param list below instead of
    // decl.annotations.
    Fx::Parameter decl; // annotations live in `annotations`
    std::shared_ptr<Store> store;
    // An array and its elements look into one store. For float4 c[3] the element c[1] has offset 4
    // and count 4, so writing through its handle changes values 4 to 7 of the array itself.
    size_t offset = 0, count = 0; // this parameter's values in the store
    std::vector<std::unique_ptr<Param>> elements, annotations;
};

// One compiled shader, shared by the passes that name it. At most one of the two device pointers
// is set, by stage, and both stay null when the device refuses the shader. There is no destructor:
// ~Effect releases the device objects.
struct Shader {
    Shaders::Stage stage = Shaders::Stage::Vertex;
    DWORD version = 0;
    std::vector<DWORD> tokens;
    std::vector<Shaders::ConstantInfo> constants;
    IDirect3DVertexShader9* vertex = nullptr;
    IDirect3DPixelShader9* pixel = nullptr;
};

// Ties one shader constant to its source. A null param means the literal values are sent, and as
// those can't change, CommitChanges passes over them.
struct Binding {
    Shaders::Stage stage;
    Shaders::ConstantInfo info;
    Param* param = nullptr;    // the value's parameter, or
    std::vector<float> values; // a literal compile argument
};

struct SamplerBinding {
    UINT reg;
    Param* sampler;
};

// The shader pointers are borrowed from the effect's shader cache, and the bindings point at
// parameters the effect owns, so a pass can't outlive its effect.
struct PassObject : Object {
    PassObject() : Object(Object::kPass) {}
    Fx::Pass decl;
    std::vector<std::unique_ptr<Param>> annotations;
    Shader *vertex = nullptr, *pixel = nullptr;
    // These tell "the pass sets the shader to NULL" (flag true, pointer null) from "the pass
    // doesn't mention it" (flag false). In the second case the device keeps the shader it has and
    // SaveState doesn't save one.
    bool setsVertex = false, setsPixel = false;
    std::vector<Binding> bindings;
    std::vector<SamplerBinding> samplers;
};

struct TechniqueObject : Object {
    TechniqueObject() : Object(Object::kTechnique) {}
    Fx::Technique decl;
    std::vector<std::unique_ptr<Param>> annotations;
    std::vector<std::unique_ptr<PassObject>> passes;
};

// Maps the name of a shared parameter to its first declaration and its store. The shared_ptr held
// here keeps a value alive after the effect that declared it is gone, so an effect created later
// in the same pool picks it up.
class EffectPool final : public ID3DXEffectPool {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (!left)
            delete this;
        return left;
    }
    // The store of a shared parameter: the pool's when declared alike before,
    // false when declared differently.
    bool Share(const Fx::Parameter& p, std::shared_ptr<Store>* store) {
        // The caller passes its own fresh store in *store. On a match it is replaced by the
        // pool's, and the initial value the new effect declared is dropped in favour of the
        // current shared one.
        auto it = shared_.find(p.name);
        if (it == shared_.end()) {
            shared_[p.name] = {p, *store};
            return true;
        }
        const Fx::Parameter& q = it->second.first;
        // Only the shape has to agree: class, type, rows, columns and element count. Semantics,
        // annotations and initial values may differ between the effects.
        if (q.klass != p.klass || q.type != p.type || q.rows != p.rows || q.columns != p.columns ||
            q.elements != p.elements)
            return false;
        *store = it->second.second;
        return true;
    }

private:
    std::map<std::string, std::pair<Fx::Parameter, std::shared_ptr<Store>>> shared_;
    // Starts at one: the reference that D3DXCreateEffectPool hands to its caller. Each effect
    // built with the pool adds another.
    std::atomic<ULONG> refs_{1};
};

class Effect final : public ID3DXEffect {
public:
    // Takes references to the device and the pool before Build runs, so a failed build can be
    // undone by a plain Release, which runs the destructor.
    Effect(IDirect3DDevice9* device, EffectPool* pool) : device_(device), pool_(pool) {
        device_->AddRef();
        if (pool_)
            pool_->AddRef();
    }
    ~Effect() {
        // An effect destroyed between Begin and End still puts the device's states back. This also
        // releases the textures and shaders that SaveState holds references to.
        if (begun_)
            End();
        for (auto& [key, shader] : shaders_) {
            if (shader->vertex)
                shader->vertex->Release();
            if (shader->pixel)
                shader->pixel->Release();
        }
        // Drops the stores, and with them their texture references, while the device is still
        // held. A store the pool also holds survives this.
        parameters_.clear();
        if (pool_)
            pool_->Release();
        device_->Release();
    }

    // ---- Creation
    bool Build(const Fx::EffectSource& source, const std::string& fileName, std::string* errors) {
        // Valid only while Build runs: CompileShader and Bind read the HLSL text and the function
        // list through it, and the source is a local of CreateEffect. It is cleared at the end.
        source_ = &source;
        fileName_ = fileName;
        // Parameters come first because samplers, states and shader constants find them by name in
        // parameters_. Sharing is settled before Register, and a conflict in the pool fails the
        // whole effect.
        for (const Fx::Parameter& p : source.parameters) {
            auto param = MakeParam(p);
            if (pool_ && (p.flags & D3DX_PARAMETER_SHARED) &&
                !pool_->Share(param->decl, &param->store)) {
                *errors += p.file + "(" + std::to_string(p.line) + "): error: shared parameter '" +
                           p.name + "' is declared differently in another effect of the pool\n";
                return false;
            }
            Register(param.get());
            parameters_.push_back(std::move(param));
        }
        // Elements share their array's store (set after pooling).
        for (auto& p : parameters_)
            for (auto& e : p->elements)
                e->store = p->store;
        // A separate loop after all parameters exist, so a sampler may name a texture declared
        // further down in the file.
        for (const Fx::Parameter& p : source.parameters)
            for (const Fx::StateAssignment& s : p.samplerStates)
                if (!CheckReference(s, errors))
                    return false;
        for (const Fx::Technique& t : source.techniques) {
            auto technique = std::make_unique<TechniqueObject>();
            technique->decl = t;
            for (const Fx::Parameter& a : t.annotations)
                technique->annotations.push_back(MakeAnnotation(a));
            for (const Fx::Pass& p : t.passes) {
                auto pass = std::make_unique<PassObject>();
                pass->decl = p;
                for (const Fx::Parameter& a : p.annotations)
                    pass->annotations.push_back(MakeAnnotation(a));
                if (!BuildPass(*pass, errors))
                    return false;
                // Enters the pass under its address, as Register does for parameters. A handle
                // missing from this map would be taken for a name by the lookup functions.
                objects_[pass.get()] = pass.get();
                technique->passes.push_back(std::move(pass));
            }
            objects_[technique.get()] = technique.get();
            techniques_.push_back(std::move(technique));
        }
        // Starts on the first technique the device can run. If none validates, the first in the
        // file is chosen anyway, so that the effect still loads; with no techniques current_ stays
        // null and Begin refuses.
        D3DXHANDLE first = nullptr;
        if (FindNextValidTechnique(nullptr, &first) == D3D_OK && first)
            current_ = Technique(first);
        else if (!techniques_.empty())
            current_ = techniques_.front().get();
        source_ = nullptr;
        return true;
    }

    // ---- IUnknown
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (!left)
            delete this;
        return left;
    }

    // ---- Descriptions and handles
    HRESULT GetDesc(D3DXEFFECT_DESC* desc) override {
        if (!desc)
            return D3DERR_INVALIDCALL;
        desc->Creator = "Orvane effect reader";
        desc->Parameters = static_cast<UINT>(parameters_.size());
        desc->Techniques = static_cast<UINT>(techniques_.size());
        // Counts distinct compiled shaders: a shader found again in the cache doesn't add to it.
        desc->Functions = functions_;
        return D3D_OK;
    }
    HRESULT GetParameterDesc(D3DXHANDLE handle, D3DXPARAMETER_DESC* desc) override {
        Param* p = ParamOf(handle);
        if (!p || !desc)
            return D3DERR_INVALIDCALL;
        const Fx::Parameter& d = p->decl;
        // The strings belong to the effect, so the caller may read them only while the effect
        // lives.
        desc->Name = d.name.c_str();
        desc->Semantic = d.semantic.empty() ? nullptr : d.semantic.c_str();
        desc->Class = d.klass;
        desc->Type = d.type;
        desc->Rows = d.rows;
        desc->Columns = d.columns;
        desc->Elements = d.elements;
        desc->Annotations = static_cast<UINT>(p->annotations.size());
        desc->StructMembers = 0;
        desc->Flags = d.flags;
        // Numeric parameters take 4 bytes a value, so a float4x4 with its 16 values reports 64.
        // Objects count 4 bytes per element, and at least one element.
        desc->Bytes =
            IsNumeric(d) ? static_cast<UINT>(p->count * 4) : 4 * std::max<UINT>(1, d.elements);
        return D3D_OK;
    }
    HRESULT GetTechniqueDesc(D3DXHANDLE handle, D3DXTECHNIQUE_DESC* desc) override {
        TechniqueObject* t = Technique(handle);
        if (!t || !desc)
            return D3DERR_INVALIDCALL;
        desc->Name = t->decl.name.c_str();
        desc->Passes = static_cast<UINT>(t->passes.size());
        desc->Annotations = static_cast<UINT>(t->annotations.size());
        return D3D_OK;
    }
    HRESULT GetPassDesc(D3DXHANDLE handle, D3DXPASS_DESC* desc) override {
        PassObject* p = PassOf(handle);
        if (!p || !desc)
            return D3DERR_INVALIDCALL;
        desc->Name = p->decl.name.c_str();
        desc->Annotations = static_cast<UINT>(p->annotations.size());
        // The token pointers lead into the shader cache and stay valid as long as the effect. They
        // are null both for a NULL shader and for one the pass doesn't set.
        desc->pVertexShaderFunction = p->vertex ? p->vertex->tokens.data() : nullptr;
        desc->pPixelShaderFunction = p->pixel ? p->pixel->tokens.data() : nullptr;
        return D3D_OK;
    }
    // Without a parent the index runs over the top-level parameters in order of declaration; with
    // one it picks an array element. Struct members aren't modelled, which is why the lookups by
    // name and by semantic return null for a parent.
    D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) override {
        if (!parent)
            return index < parameters_.size() ? Handle(parameters_[index].get()) : nullptr;
        return GetParameterElement(parent, index);
    }
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) override {
        if (parent || !name)
            return nullptr;
        Param* p = TopLevel(name);
        return p ? Handle(p) : nullptr;
    }
    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) override {
        if (parent || !semantic)
            return nullptr;
        // Semantics match without regard to case, unlike names. The first match in order of
        // declaration wins.
        for (auto& p : parameters_)
            if (SameIgnoringCase(p->decl.semantic, semantic))
                return Handle(p.get());
        return nullptr;
    }
    D3DXHANDLE GetParameterElement(D3DXHANDLE handle, UINT index) override {
        Param* p = ParamOf(handle);
        if (!p || index >= p->elements.size())
            return nullptr;
        return Handle(p->elements[index].get());
    }
    D3DXHANDLE GetTechnique(UINT index) override {
        return index < techniques_.size() ? Handle(techniques_[index].get()) : nullptr;
    }
    D3DXHANDLE GetTechniqueByName(const char* name) override {
        if (!name)
            return nullptr;
        for (auto& t : techniques_)
            if (t->decl.name == name)
                return Handle(t.get());
        return nullptr;
    }
    D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index) override {
        TechniqueObject* t = Technique(technique);
        return t && index < t->passes.size() ? Handle(t->passes[index].get()) : nullptr;
    }
    D3DXHANDLE GetPassByName(D3DXHANDLE technique, const char* name) override {
        TechniqueObject* t = Technique(technique);
        if (!t || !name)
            return nullptr;
        for (auto& p : t->passes)
            if (p->decl.name == name)
                return Handle(p.get());
        return nullptr;
    }
    // Accepts a parameter, technique or pass handle, or the name of a parameter or technique. The
    // handle returned works with GetValue, GetString and the other getters, since annotations are
    // registered parameters.
    D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) override {
        auto* list = AnnotationsOf(object);
        return list && index < list->size() ? Handle((*list)[index].get()) : nullptr;
    }
    D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name) override {
        auto* list = AnnotationsOf(object);
        if (!list || !name)
            return nullptr;
        for (auto& a : *list)
            if (a->decl.name == name)
                return Handle(a.get());
        return nullptr;
    }

    // ---- Values
    HRESULT SetValue(D3DXHANDLE handle, const void* data, UINT bytes) override {
        Param* p = ParamOf(handle);
        if (!p || !data)
            return D3DERR_INVALIDCALL;
        // For a texture, data points at a texture pointer, not at the texture. SetTexture then
        // does the reference counting.
        if (IsTexture(p->decl.type) && bytes >= sizeof(void*)) {
            IDirect3DBaseTexture9* texture = nullptr;
            std::memcpy(&texture, data, sizeof texture);
            return SetTexture(handle, texture);
        }
        if (!IsNumeric(p->decl))
            return D3DERR_INVALIDCALL;
        // Surplus bytes are ignored and a trailing partial value is dropped: 10 bytes write two
        // values. A short write leaves the rest of the parameter as it was.
        const size_t n = std::min<size_t>(bytes / 4, p->count);
        const bool integral = p->decl.type != D3DXPT_FLOAT;
        for (size_t i = 0; i < n; ++i) {
            // Words are copied with memcpy because the caller's buffer need not be aligned, and
            // int and float data arrive through the same pointer.
            const auto* word = static_cast<const unsigned char*>(data) + i * 4;
            float value;
            if (integral) {
                int32_t v;
                std::memcpy(&v, word, 4);
                // A bool becomes exactly 0 or 1, whatever nonzero integer came in. An int becomes
                // the float of equal value, which is exact up to 2^24.
                value = p->decl.type == D3DXPT_BOOL ? (v != 0) : static_cast<float>(v);
            } else {
                std::memcpy(&value, word, 4);
            }
            p->store->values[p->offset + i] = value;
        }
        p->store->Touch();
        return D3D_OK;
    }
    HRESULT GetValue(D3DXHANDLE handle, void* data, UINT bytes) override {
        Param* p = ParamOf(handle);
        if (!p || !data)
            return D3DERR_INVALIDCALL;
        if (IsTexture(p->decl.type) && bytes >= sizeof(void*)) {
            IDirect3DBaseTexture9* texture = p->store->texture;
            // The caller receives a reference of its own and has to release it, as with
            // GetTexture.
            if (texture)
                texture->AddRef();
            std::memcpy(data, &texture, sizeof texture);
            return D3D_OK;
        }
        if (!IsNumeric(p->decl))
            return D3DERR_INVALIDCALL;
        const size_t n = std::min<size_t>(bytes / 4, p->count);
        for (size_t i = 0; i < n; ++i) {
            const float value = p->store->values[p->offset + i];
            auto* word = static_cast<unsigned char*>(data) + i * 4;
            if (p->decl.type != D3DXPT_FLOAT) {
                // Undoes SetValue's conversion: an int stored as 3.0 comes back as the integer 3,
                // a bool as 0 or 1.
                const int32_t v = static_cast<int32_t>(value);
                std::memcpy(word, &v, 4);
            } else {
                std::memcpy(word, &value, 4);
            }
        }
        return D3D_OK;
    }
    // The scalar setters go through SetFloats with a count of one, so on a vector or array they
    // write just the first value. The conversion to the parameter's own type happens there.
    HRESULT SetBool(D3DXHANDLE handle, BOOL value) override {
        const float v = value ? 1.f : 0.f;
        return SetFloats(handle, &v, 1);
    }
    HRESULT GetBool(D3DXHANDLE handle, BOOL* value) override {
        float v = 0;
        if (!value || GetFloats(handle, &v, 1) != D3D_OK)
            return D3DERR_INVALIDCALL;
        *value = v != 0.f;
        return D3D_OK;
    }
    HRESULT SetInt(D3DXHANDLE handle, INT value) override {
        const float v = static_cast<float>(value);
        return SetFloats(handle, &v, 1);
    }
    // Reads the first value and cuts it towards zero: a float parameter holding 2.7 gives 2.
    HRESULT GetInt(D3DXHANDLE handle, INT* value) override {
        float v = 0;
        if (!value || GetFloats(handle, &v, 1) != D3D_OK)
            return D3DERR_INVALIDCALL;
        *value = static_cast<INT>(v);
        return D3D_OK;
    }
    HRESULT SetFloat(D3DXHANDLE handle, FLOAT value) override {
        return SetFloats(handle, &value, 1);
    }
    HRESULT GetFloat(D3DXHANDLE handle, FLOAT* value) override {
        return value ? GetFloats(handle, value, 1) : D3DERR_INVALIDCALL;
    }
    HRESULT SetFloatArray(D3DXHANDLE handle, const FLOAT* values, UINT count) override {
        return values ? SetFloats(handle, values, count) : D3DERR_INVALIDCALL;
    }
    HRESULT GetFloatArray(D3DXHANDLE handle, FLOAT* values, UINT count) override {
        return values ? GetFloats(handle, values, count) : D3DERR_INVALIDCALL;
    }
    HRESULT SetVector(D3DXHANDLE handle, const D3DXVECTOR4* vector) override {
        return vector ? SetVectorArray(handle, vector, 1) : D3DERR_INVALIDCALL;
    }
    // Reads scalars and vectors, refusing matrices. Missing components become 0, so a float2
    // holding (3, 4) gives (3, 4, 0, 0). For an array handle the first element is read.
    HRESULT GetVector(D3DXHANDLE handle, D3DXVECTOR4* vector) override {
        Param* p = ParamOf(handle);
        if (!p || !vector || !IsNumeric(p->decl) || p->decl.klass == D3DXPC_MATRIX_ROWS ||
            p->decl.klass == D3DXPC_MATRIX_COLUMNS)
            return D3DERR_INVALIDCALL;
        float out[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < 4 && i < p->decl.columns; ++i)
            out[i] = p->store->values[p->offset + i];
        *vector = D3DXVECTOR4(out[0], out[1], out[2], out[3]);
        return D3D_OK;
    }
    HRESULT SetVectorArray(D3DXHANDLE handle, const D3DXVECTOR4* vectors, UINT count) override {
        Param* p = ParamOf(handle);
        if (!p || !vectors || !IsNumeric(p->decl) || p->decl.klass == D3DXPC_MATRIX_ROWS ||
            p->decl.klass == D3DXPC_MATRIX_COLUMNS)
            return D3DERR_INVALIDCALL;
        const UINT columns = p->decl.columns;
        const UINT elements = std::max<UINT>(1, p->decl.elements);
        // Values are packed without padding, so the step is the parameter's own width. For float3
        // a[2] the second vector goes to values 3 to 5 and its w is dropped. Vectors beyond the
        // array's length are ignored.
        for (UINT e = 0; e < std::min(count, elements); ++e)
            for (UINT c = 0; c < columns; ++c)
                p->store->values[p->offset + e * columns + c] = (&vectors[e].x)[c];
        p->store->Touch();
        return D3D_OK;
    }
    HRESULT SetMatrix(D3DXHANDLE handle, const D3DXMATRIX* matrix) override {
        return SetMatrices(handle, matrix, 1, false);
    }
    HRESULT GetMatrix(D3DXHANDLE handle, D3DXMATRIX* matrix) override {
        return GetMatrixOf(handle, matrix, false);
    }
    HRESULT SetMatrixArray(D3DXHANDLE handle, const D3DXMATRIX* matrices, UINT count) override {
        return SetMatrices(handle, matrices, count, false);
    }
    HRESULT SetMatrixTranspose(D3DXHANDLE handle, const D3DXMATRIX* matrix) override {
        return SetMatrices(handle, matrix, 1, true);
    }
    HRESULT GetMatrixTranspose(D3DXHANDLE handle, D3DXMATRIX* matrix) override {
        return GetMatrixOf(handle, matrix, true);
    }
    HRESULT SetString(D3DXHANDLE handle, const char* text) override {
        Param* p = ParamOf(handle);
        if (!p || !text || p->decl.type != D3DXPT_STRING)
            return D3DERR_INVALIDCALL;
        p->store->text = text;
        p->store->Touch();
        return D3D_OK;
    }
    // Gives a pointer into the store, not a copy. It holds until the next SetString on this
    // parameter, or on another effect's parameter sharing the store, and no longer than the store
    // itself.
    HRESULT GetString(D3DXHANDLE handle, const char** text) override {
        Param* p = ParamOf(handle);
        if (!p || !text || p->decl.type != D3DXPT_STRING)
            return D3DERR_INVALIDCALL;
        *text = p->store->text.c_str();
        return D3D_OK;
    }
    HRESULT SetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9* texture) override {
        Param* p = ParamOf(handle);
        if (!p || !IsTexture(p->decl.type))
            return D3DERR_INVALIDCALL;
        // The new texture is referenced before the old one is released. The other order could
        // destroy the texture when the same one is set again and the store had the last reference.
        // Null is accepted and clears the parameter.
        if (texture)
            texture->AddRef();
        if (p->store->texture)
            p->store->texture->Release();
        p->store->texture = texture;
        p->store->Touch();
        return D3D_OK;
    }
    HRESULT GetTexture(D3DXHANDLE handle, IDirect3DBaseTexture9** texture) override {
        Param* p = ParamOf(handle);
        if (!p || !texture || !IsTexture(p->decl.type))
            return D3DERR_INVALIDCALL;
        *texture = p->store->texture;
        if (*texture)
            (*texture)->AddRef();
        return D3D_OK;
    }

    // ---- Techniques
    HRESULT GetPool(ID3DXEffectPool** pool) override {
        if (!pool)
            return D3DERR_INVALIDCALL;
        *pool = pool_;
        if (pool_)
            pool_->AddRef();
        return D3D_OK;
    }
    // Refused between Begin and End: the saved states belong to the current technique and
    // BeginPass takes its passes from it.
    HRESULT SetTechnique(D3DXHANDLE handle) override {
        TechniqueObject* t = Technique(handle);
        if (!t || begun_)
            return D3DERR_INVALIDCALL;
        current_ = t;
        return D3D_OK;
    }
    D3DXHANDLE GetCurrentTechnique() override { return current_ ? Handle(current_) : nullptr; }
    HRESULT ValidateTechnique(D3DXHANDLE handle) override {
        TechniqueObject* t = Technique(handle);
        if (!t)
            return D3DERR_INVALIDCALL;
        D3DCAPS9 caps{};
        if (device_->GetDeviceCaps(&caps) != D3D_OK)
            return E_FAIL;
        // A pass fails if the device refused to create its shader or if the shader's version
        // exceeds the caps. The mask leaves major and minor version: vs_3_0 gives 0x0300, above
        // the 0x0200 of a device with vs_2_0. Passes with a NULL shader or none skip the test.
        for (auto& pass : t->passes) {
            if (pass->vertex && (!pass->vertex->vertex || (pass->vertex->version & 0xFFFF) >
                                                              (caps.VertexShaderVersion & 0xFFFF)))
                return E_FAIL;
            if (pass->pixel && (!pass->pixel->pixel || (pass->pixel->version & 0xFFFF) >
                                                           (caps.PixelShaderVersion & 0xFFFF)))
                return E_FAIL;
        }
        return D3D_OK;
    }
    HRESULT FindNextValidTechnique(D3DXHANDLE after, D3DXHANDLE* next) override {
        if (!next)
            return D3DERR_INVALIDCALL;
        *next = nullptr;
        size_t start = 0;
        // The search starts behind the given technique, so a caller can loop by passing back the
        // last result. When nothing is left, S_FALSE comes with a null handle.
        if (after) {
            TechniqueObject* t = Technique(after);
            if (!t)
                return D3DERR_INVALIDCALL;
            while (start < techniques_.size() && techniques_[start].get() != t)
                ++start;
            ++start;
        }
        for (size_t i = start; i < techniques_.size(); ++i)
            if (ValidateTechnique(Handle(techniques_[i].get())) == D3D_OK) {
                *next = Handle(techniques_[i].get());
                return D3D_OK;
            }
        return S_FALSE;
    }
    BOOL IsParameterUsed(D3DXHANDLE handle, D3DXHANDLE technique) override {
        Param* p = ParamOf(handle);
        TechniqueObject* t = Technique(technique);
        if (!p || !t)
            return FALSE;
        for (auto& pass : t->passes) {
            // Compares stores, not parameters, so an array counts as used when asked through one
            // of its elements, and the other way round.
            for (const Binding& b : pass->bindings)
                if (b.param && b.param->store == p->store)
                    return TRUE;
            // Samplers are compared by parameter. A texture counts as used when a bound sampler
            // names it, although no shader constant carries it.
            for (const SamplerBinding& s : pass->samplers)
                if (s.sampler == p || SamplerTexture(*s.sampler) == p)
                    return TRUE;
            for (const Fx::StateAssignment& s : pass->decl.states)
                if (s.parameter == p->decl.name)
                    return TRUE;
        }
        return FALSE;
    }

    // Opens the current technique. Calls go Begin, then BeginPass and EndPass for each pass, then
    // End; a second Begin before End is refused.
    HRESULT Begin(UINT* passes, DWORD flags) override {
        if (!current_ || begun_)
            return D3DERR_INVALIDCALL;
        begun_ = true;
        // Has to be stored before SaveState, which reads it to decide whether shaders and sampler
        // states are saved. With D3DXFX_DONOTSAVESTATE nothing is saved, and End finds nothing to
        // restore.
        flags_ = flags;
        if (!(flags & D3DXFX_DONOTSAVESTATE))
            SaveState();
        if (passes)
            *passes = static_cast<UINT>(current_->passes.size());
        return D3D_OK;
    }
    HRESULT BeginPass(UINT index) override {
        // Passes don't nest: the previous one has to be closed by EndPass first.
        if (!begun_ || pass_ || index >= current_->passes.size())
            return D3DERR_INVALIDCALL;
        pass_ = current_->passes[index].get();
        // Notes how far the counter has come before anything is sent. A store touched later gets a
        // higher stamp, so CommitChanges picks it up.
        sent_ = g_stamp.load();
        ApplyStates(*pass_, false);
        // Constants are sent in full, changed or not, since another pass or effect may have
        // overwritten the registers in the meantime.
        for (const Binding& b : pass_->bindings)
            Send(b);
        for (const SamplerBinding& s : pass_->samplers)
            ApplySampler(*s.sampler, s.reg, false);
        return D3D_OK;
    }
    HRESULT CommitChanges() override {
        if (!pass_)
            return D3DERR_INVALIDCALL;
        // The old mark is kept for the comparison while the new one is stored. If the pass began
        // at 7 and a setter stamps a store 8, this call sees 8 > 7 and sends it; the next compares
        // 8 > 8 and sends nothing.
        const uint64_t since = sent_;
        sent_ = g_stamp.load();
        // Works on stores, so a change made through another effect of the pool is noticed, and
        // changing one array element sends the constants bound to the whole array.
        auto changed = [since](const Param* p) { return p && p->store->stamp > since; };
        for (const Fx::StateAssignment& s : pass_->decl.states)
            if (!s.parameter.empty() && changed(TopLevel(s.parameter)))
                Apply(s, false);
        for (const Binding& b : pass_->bindings)
            if (changed(b.param))
                Send(b);
        for (const SamplerBinding& s : pass_->samplers) {
            const Param* texture = SamplerTexture(*s.sampler);
            // A sampler is applied again as a whole when its texture changes, because the texture
            // itself has no binding of its own.
            if (changed(texture) || changed(s.sampler))
                ApplySampler(*s.sampler, s.reg, false);
        }
        return D3D_OK;
    }
    HRESULT EndPass() override {
        if (!pass_)
            return D3DERR_INVALIDCALL;
        // Leaves the device as the pass set it up. The states from before the technique return
        // only in End.
        pass_ = nullptr;
        return D3D_OK;
    }
    // Also closes a pass left open, so the destructor can call it at whatever point the effect was
    // abandoned.
    HRESULT End() override {
        if (!begun_)
            return D3DERR_INVALIDCALL;
        pass_ = nullptr;
        begun_ = false;
        RestoreState();
        return D3D_OK;
    }
    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device)
            return D3DERR_INVALIDCALL;
        *device = device_;
        device_->AddRef();
        return D3D_OK;
    }
    // Shader objects live in the managed world and registers are sent again
    // on every BeginPass, so a reset loses nothing the effect keeps.
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }

private:
    // ---- Handles: our object addresses, or names
    static D3DXHANDLE Handle(const Object* o) { return reinterpret_cast<D3DXHANDLE>(o); }
    Object* ObjectOf(D3DXHANDLE handle) const {
        // Only compares the address and doesn't read through it, so it can be asked about a handle
        // that is really a string.
        auto it = objects_.find(reinterpret_cast<const void*>(handle));
        return it == objects_.end() ? nullptr : it->second;
    }
    // A linear search by exact name among the top-level parameters; elements and annotations
    // aren't found this way.
    Param* TopLevel(const std::string& name) const {
        for (auto& p : parameters_)
            if (p->decl.name == name)
                return p.get();
        return nullptr;
    }
    Param* ParamOf(D3DXHANDLE handle) const {
        if (!handle)
            return nullptr;
        // A registered address of the wrong kind gives null. An unknown address is read as a
        // zero-terminated name, so a handle has to be either live or a real string: one left over
        // from a destroyed effect can't be recognised.
        if (Object* o = ObjectOf(handle))
            return o->kind == Object::kParam ? static_cast<Param*>(o) : nullptr;
        return TopLevel(handle);
    }
    TechniqueObject* Technique(D3DXHANDLE handle) const {
        if (!handle)
            return nullptr;
        if (Object* o = ObjectOf(handle))
            return o->kind == Object::kTechnique ? static_cast<TechniqueObject*>(o) : nullptr;
        for (auto& t : techniques_)
            if (t->decl.name == handle)
                return t.get();
        return nullptr;
    }
    // Takes handles only. A pass name means something just within its technique, and GetPassByName
    // is there for that.
    PassObject* PassOf(D3DXHANDLE handle) const {
        Object* o = handle ? ObjectOf(handle) : nullptr;
        return o && o->kind == Object::kPass ? static_cast<PassObject*>(o) : nullptr;
    }
    std::vector<std::unique_ptr<Param>>* AnnotationsOf(D3DXHANDLE handle) const {
        if (!handle)
            return nullptr;
        Object* o = ObjectOf(handle);
        // Not one of our objects, so it is a name. Parameters are tried before techniques: if both
        // have the same name, the parameter's annotations are returned.
        if (!o) {
            if (Param* p = TopLevel(handle))
                return &p->annotations;
            if (TechniqueObject* t = Technique(handle))
                return &t->annotations;
            return nullptr;
        }
        switch (o->kind) {
        case Object::kParam:
            return &static_cast<Param*>(o)->annotations;
        case Object::kTechnique:
            return &static_cast<TechniqueObject*>(o)->annotations;
        case Object::kPass:
            return &static_cast<PassObject*>(o)->annotations;
        }
        return nullptr;
    }
    // Makes a parameter and what hangs below it usable as handles. A Param has to be entered
    // before its handle is given out, or ParamOf would read its memory as a name.
    void Register(Param* p) {
        objects_[p] = p;
        for (auto& e : p->elements)
            Register(e.get());
        for (auto& a : p->annotations)
            Register(a.get());
    }

    std::unique_ptr<Param> MakeParam(const Fx::Parameter& decl) {
        auto p = std::make_unique<Param>();
        p->decl = decl;
        p->decl.annotations.clear();
        // Starts with a private store holding the declared value. Build may exchange it for the
        // pool's store.
        p->store = std::make_shared<Store>();
        p->store->values = decl.values;
        p->store->text = decl.text;
        p->count = decl.values.size();
        for (const Fx::Parameter& a : decl.annotations)
            p->annotations.push_back(MakeAnnotation(a));
        // Elements are made for numeric arrays only. Each is described as a single value (elements
        // 0) and gets its slice by offset: in float4x4 m[2] the second starts at value 16.
        if (decl.elements && IsNumeric(decl)) {
            const size_t each = static_cast<size_t>(decl.rows) * decl.columns;
            for (uint32_t i = 0; i < decl.elements; ++i) {
                auto e = std::make_unique<Param>();
                e->decl = p->decl;
                e->decl.elements = 0;
                e->decl.values.clear();
                e->offset = i * each;
                e->count = each;
                p->elements.push_back(std::move(e));
            }
        }
        return p;
    }
    std::unique_ptr<Param> MakeAnnotation(const Fx::Parameter& decl) {
        auto a = MakeParam(decl);
        Register(a.get());
        return a;
    }

    HRESULT SetFloats(D3DXHANDLE handle, const float* values, UINT count) {
        Param* p = ParamOf(handle);
        if (!p || !IsNumeric(p->decl))
            return D3DERR_INVALIDCALL;
        // Surplus values are ignored. The comparison uses this parameter's own count, so writing
        // through an element's handle can't spill into its neighbour.
        const size_t n = std::min<size_t>(count, p->count);
        for (size_t i = 0; i < n; ++i) {
            float v = values[i];
            // Keeps the store in the parameter's own type: for a bool, 0.5 is stored as 1; for an
            // int, 2.7 is stored as 2.
            if (p->decl.type == D3DXPT_BOOL)
                v = v != 0.f;
            else if (p->decl.type == D3DXPT_INT)
                v = static_cast<float>(static_cast<int32_t>(v));
            p->store->values[p->offset + i] = v;
        }
        p->store->Touch();
        return D3D_OK;
    }
    HRESULT GetFloats(D3DXHANDLE handle, float* values, UINT count) {
        Param* p = ParamOf(handle);
        if (!p || !IsNumeric(p->decl))
            return D3DERR_INVALIDCALL;
        // If the parameter has fewer values than asked for, the rest of the caller's array isn't
        // written. GetBool and GetInt therefore set their variable to 0 beforehand.
        const size_t n = std::min<size_t>(count, p->count);
        std::copy_n(p->store->values.begin() + static_cast<long>(p->offset), n, values);
        return D3D_OK;
    }
    HRESULT SetMatrices(D3DXHANDLE handle, const D3DXMATRIX* matrices, UINT count, bool transpose) {
        Param* p = ParamOf(handle);
        if (!p || !matrices ||
            (p->decl.klass != D3DXPC_MATRIX_ROWS && p->decl.klass != D3DXPC_MATRIX_COLUMNS))
            return D3DERR_INVALIDCALL;
        const UINT rows = p->decl.rows, columns = p->decl.columns;
        const UINT elements = std::max<UINT>(1, p->decl.elements);
        // Stores row by row in the parameter's own size, taking the upper left part of each 4x4
        // matrix. For float4x3 m[2], row 2, column 1 of the second matrix lands at (1 * 4 + 2) * 3
        // + 1 = 19.
        for (UINT e = 0; e < std::min(count, elements); ++e)
            for (UINT r = 0; r < rows; ++r)
                for (UINT c = 0; c < columns; ++c)
                    p->store->values[p->offset + (e * rows + r) * columns + c] =
                        transpose ? matrices[e].m[c][r] : matrices[e].m[r][c];
        p->store->Touch();
        return D3D_OK;
    }
    HRESULT GetMatrixOf(D3DXHANDLE handle, D3DXMATRIX* matrix, bool transpose) {
        Param* p = ParamOf(handle);
        if (!p || !matrix ||
            (p->decl.klass != D3DXPC_MATRIX_ROWS && p->decl.klass != D3DXPC_MATRIX_COLUMNS))
            return D3DERR_INVALIDCALL;
        // Cells the parameter doesn't cover keep their identity values, so a float4x3 reads back
        // as a full matrix with (0, 0, 0, 1) in its last column. For an array handle only the
        // first matrix is read.
        D3DXMatrixIdentity(matrix);
        for (UINT r = 0; r < p->decl.rows; ++r)
            for (UINT c = 0; c < p->decl.columns; ++c)
                (transpose ? matrix->m[c][r] : matrix->m[r][c]) =
                    p->store->values[p->offset + r * p->decl.columns + c];
        return D3D_OK;
    }

    // ---- Building passes
    bool Error(const Fx::StateAssignment& s, const std::string& text, std::string* errors) const {
        *errors += s.file + "(" + std::to_string(s.line) + "): error: " + text + "\n";
        return false;
    }
    // A state that names a parameter must name one of the right kind.
    bool CheckReference(const Fx::StateAssignment& s, std::string* errors) const {
        // Shader assignments are left to CompileShader, which tests the type of the named variable
        // itself.
        if (s.parameter.empty() || s.kind == Fx::StateAssignment::VertexShader ||
            s.kind == Fx::StateAssignment::PixelShader)
            return true;
        const Param* p = TopLevel(s.parameter);
        if (!p)
            return Error(s, "unknown parameter '" + s.parameter + "'", errors);
        // Texture states need a texture, sampler blocks a sampler, and the remaining kinds a
        // number that ValueOf can read.
        const bool ok = s.kind == Fx::StateAssignment::Texture        ? IsTexture(p->decl.type)
                        : s.kind == Fx::StateAssignment::SamplerBlock ? IsSampler(p->decl.type)
                                                                      : IsNumeric(p->decl);
        return ok || Error(s, "'" + s.parameter + "' cannot be used for this state", errors);
    }

    bool BuildPass(PassObject& pass, std::string* errors) {
        for (const Fx::StateAssignment& s : pass.decl.states) {
            if (!CheckReference(s, errors))
                return false;
            if (s.kind != Fx::StateAssignment::VertexShader &&
                s.kind != Fx::StateAssignment::PixelShader)
                continue;
            Shader* shader = nullptr;
            if (!CompileShader(s, 0, &shader, errors))
                return false;
            if (s.kind == Fx::StateAssignment::VertexShader)
                pass.vertex = shader, pass.setsVertex = true;
            else
                pass.pixel = shader, pass.setsPixel = true;
            // A NULL assignment compiles successfully but yields no shader, so there is nothing to
            // bind. Otherwise binding waits for compilation, which supplies the list of constants.
            if (shader)
                Bind(pass, *shader, Arguments(s), errors);
        }
        return true;
    }

    // The compile arguments of a shader assignment (through shader variables).
    const Fx::StateAssignment& Arguments(const Fx::StateAssignment& s) const {
        // When the state names a shader variable, the arguments stand in the compile statement
        // kept as the first entry of that variable's samplerStates. The recursion ends after one
        // step, because CompileShader has already refused a variable that names another.
        if (s.profile.empty() && s.assembly.empty() && !s.parameter.empty())
            if (const Param* p = TopLevel(s.parameter))
                if (!p->decl.samplerStates.empty())
                    return Arguments(p->decl.samplerStates.front());
        return s;
    }

    bool CompileShader(const Fx::StateAssignment& s, int depth, Shader** out, std::string* errors) {
        const bool vertex = s.kind == Fx::StateAssignment::VertexShader;
        *out = nullptr;
        if (!s.parameter.empty()) {
            const Param* p = TopLevel(s.parameter);
            // The variable must be of the right stage and hold a statement. The depth test allows
            // one level of naming, so variables that refer to each other can't recurse without
            // end.
            if (!p || p->decl.type != (vertex ? D3DXPT_VERTEXSHADER : D3DXPT_PIXELSHADER) ||
                p->decl.samplerStates.empty() || depth > 0)
                return Error(s,
                             "'" + s.parameter + "' is not a " + (vertex ? "vertex" : "pixel") +
                                 " shader",
                             errors);
            Fx::StateAssignment inner = p->decl.samplerStates.front();
            // The stage comes from the state that names the variable; the stored statement takes
            // it over before it is compiled.
            inner.kind = s.kind;
            return CompileShader(inner, depth + 1, out, errors);
        }
        if (s.profile.empty() && s.assembly.empty())
            return true; // NULL
        // Compile arguments aren't part of the key. They end up in constants, so two passes that
        // compile one function with different literals share the shader and differ only in their
        // bindings. The newlines keep the fields apart.
        std::string key = (vertex ? "v\n" : "p\n") + s.profile + "\n" + s.entry + "\n" + s.assembly;
        auto found = shaders_.find(key);
        if (found != shaders_.end()) {
            *out = found->second.get();
            return true;
        }
        auto shader = std::make_unique<Shader>();
        shader->stage = vertex ? Shaders::Stage::Vertex : Shaders::Stage::Pixel;
        if (!s.profile.empty()) {
            Shaders::Stage stage;
            DWORD version;
            if (!Shaders::ParseProfile(s.profile, &stage, &version))
                return Error(s, "unknown profile '" + s.profile + "'", errors);
            if (stage != shader->stage)
                return Error(s, "profile '" + s.profile + "' does not fit this shader", errors);
            Shaders::Translation translation;
            std::string messages;
            // Translates from the effect's whole HLSL text with the given entry point. When that
            // fails without a message, one is made up from the state's file and line, so the
            // caller still learns where.
            if (!Shaders::TranslateHlsl(source_->hlsl, fileName_, s.entry, s.profile, &translation,
                                        &messages)) {
                *errors += messages.empty() ? s.file + "(" + std::to_string(s.line) +
                                                  "): error: cannot compile '" + s.entry + "'\n"
                                            : messages;
                return false;
            }
            shader->version = translation.version;
            shader->tokens = Shaders::Encode(translation);
            shader->constants = translation.constants;
        } else {
            std::string messages;
            if (!Shaders::Assemble(s.assembly, s.file, {}, &shader->tokens, &messages)) {
                *errors += messages;
                return false;
            }
            shader->version = shader->tokens.empty() ? 0 : shader->tokens[0];
            // In the version token a high word of 0xFFFE marks a vertex shader and 0xFFFF a pixel
            // shader: 0xFFFE0101 is vs_1_1. Assembly names no stage in the state itself, so this
            // is where a mismatch is caught.
            if (((shader->version >> 16) == 0xFFFE) != vertex)
                return Error(s, "assembly of the wrong shader kind", errors);
        }
        // A device below the shader's version refuses it; the effect still
        // loads and ValidateTechnique reports the technique invalid.
        if (vertex)
            device_->CreateVertexShader(shader->tokens.data(), &shader->vertex);
        else
            device_->CreatePixelShader(shader->tokens.data(), &shader->pixel);
        ++functions_;
        *out = shader.get();
        // Moving the unique_ptr doesn't move the Shader, so the pointer just stored in *out, and
        // later in the pass, stays valid.
        shaders_[key] = std::move(shader);
        return true;
    }

    void Bind(PassObject& pass, const Shader& shader, const Fx::StateAssignment& compile,
              std::string* errors) {
        (void)errors;
        // Needed only for its list of uniform parameters, which links the arguments of the compile
        // statement to constants by position.
        const Fx::Function* function = nullptr;
        for (const Fx::Function& f : source_->functions)
            if (f.name == compile.entry)
                function = &f;
        for (const Shaders::ConstantInfo& c : shader.constants) {
            if (c.sampler) {
                // A sampler constant carries no values; the register is kept so that ApplySampler
                // knows where the states and texture go. Names that aren't sampler parameters are
                // skipped.
                Param* p = TopLevel(c.name);
                if (p && IsSampler(p->decl.type))
                    pass.samplers.push_back({c.reg, p});
                continue;
            }
            Binding b{shader.stage, c, nullptr, {}};
            if (function) {
                // An argument takes precedence over a global parameter of the same name. For
                // Main(2, World) with uniforms a and b, constant b is found at index 1 and bound
                // to World, while a gets the literal 2. literalArgs and argParameters run in
                // parallel, with an empty name marking a literal.
                auto at = std::find(function->uniforms.begin(), function->uniforms.end(), c.name);
                const size_t arg = static_cast<size_t>(at - function->uniforms.begin());
                if (at != function->uniforms.end() && arg < compile.literalArgs.size()) {
                    if (!compile.argParameters[arg].empty())
                        b.param = TopLevel(compile.argParameters[arg]);
                    else
                        b.values = compile.literalArgs[arg];
                    pass.bindings.push_back(std::move(b));
                    continue;
                }
            }
            // No argument was given, so the constant takes the parameter of its own name. Without
            // a numeric one it stays unbound and its registers aren't touched by this effect.
            b.param = TopLevel(c.name);
            if (b.param && IsNumeric(b.param->decl))
                pass.bindings.push_back(std::move(b));
        }
    }

    // ---- Sending values and states
    void Send(const Binding& b) {
        // The values come from a parameter's slice of its store or from the literal. The shape, in
        // contrast, is taken from the shader's constant below, as the two declarations may differ
        // in size.
        const std::vector<float>& all = b.param ? b.param->store->values : b.values;
        const size_t first = b.param ? b.param->offset : 0;
        const size_t count = b.param ? b.param->count : b.values.size();
        const float* values = all.data() + first;
        const Shaders::ConstantInfo& c = b.info;
        // Scratch vectors are members: a frame's commits allocate nothing.
        if (c.klass == Shaders::ConstantInfo::MatrixRows ||
            c.klass == Shaders::ConstantInfo::MatrixColumns) {
            // PackMatrices is given full 4x4 matrices, so the tightly packed values are spread out
            // first, with zeros in the gaps. For a 4x3 matrix, row 1, column 2 is read from value
            // 5 and written to cell 6.
            const size_t each = static_cast<size_t>(c.rows) * c.columns;
            matrices_.assign(static_cast<size_t>(c.elements) * 16, 0.f);
            for (size_t e = 0; e < c.elements; ++e)
                for (size_t r = 0; r < c.rows && r < 4; ++r)
                    for (size_t col = 0; col < c.columns && col < 4; ++col) {
                        const size_t at = e * each + r * c.columns + col;
                        // The shader may declare more elements or larger matrices than the
                        // parameter has values; those cells stay zero instead of being read past
                        // the end.
                        if (at < count)
                            matrices_[e * 16 + r * 4 + col] = values[at];
                    }
            Platform::D3DX::PackMatrices(c.klass, c.rows, c.columns, c.elements, matrices_.data(),
                                         c.elements, false, &registers_);
        } else {
            Platform::D3DX::PackValues(c.klass, c.rows, c.columns, c.elements, values,
                                       static_cast<UINT>(count), &registers_);
        }
        // A register is four floats. The shader may have been given fewer registers than the full
        // constant would fill, and sending more would overwrite the constants behind it.
        const UINT n = std::min<UINT>(c.regCount, static_cast<UINT>(registers_.size() / 4));
        if (!n)
            return;
        if (b.stage == Shaders::Stage::Vertex)
            device_->SetVertexShaderConstantF(c.reg, registers_.data(), n);
        else
            device_->SetPixelShaderConstantF(c.reg, registers_.data(), n);
    }

    // Returns the first texture parameter the sampler's states name, or null. CommitChanges and
    // IsParameterUsed use it to trace a texture through its sampler.
    const Param* SamplerTexture(const Param& sampler) const {
        for (const Fx::StateAssignment& s : sampler.decl.samplerStates)
            if (s.kind == Fx::StateAssignment::Texture && !s.parameter.empty())
                return TopLevel(s.parameter);
        return nullptr;
    }

    uint32_t ValueOf(const Fx::StateAssignment& s) const {
        if (s.parameter.empty())
            return s.value;
        const Param* p = TopLevel(s.parameter);
        if (!p || p->count == 0)
            return 0;
        const float v = p->store->values[p->offset];
        // Some device states take a float's bit pattern in their DWORD, so 1.0 has to be sent as
        // 0x3F800000 and not as the integer 1.
        if (s.floatValue) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            return bits;
        }
        // Goes through a signed 64-bit integer because converting a negative float straight to
        // unsigned is undefined. This way -1 becomes 0xFFFFFFFF.
        return static_cast<uint32_t>(static_cast<int64_t>(v));
    }

    // A sampler parameter's states and texture, on sampler `reg`.
    void ApplySampler(const Param& sampler, UINT reg, bool save) {
        // Saving and applying share this walk, here and in Apply, so that what is saved matches
        // what gets overwritten. A new kind of state needs both branches.
        for (const Fx::StateAssignment& s : sampler.decl.samplerStates) {
            if (s.kind == Fx::StateAssignment::Sampler) {
                if (save)
                    SaveSampler(reg, s.state);
                else
                    device_->SetSamplerState(reg, static_cast<D3DSAMPLERSTATETYPE>(s.state),
                                             ValueOf(s));
            } else if (s.kind == Fx::StateAssignment::Texture) {
                if (save) {
                    SaveTexture(reg);
                } else {
                    const Param* t = s.parameter.empty() ? nullptr : TopLevel(s.parameter);
                    // A sampler whose texture parameter is unset clears the stage, so no texture
                    // from an earlier draw shows through.
                    device_->SetTexture(reg, t ? t->store->texture : nullptr);
                }
            }
        }
    }

    // Writes one state to the device or, with save, records the device's present value for it.
    // BeginPass and CommitChanges write; SaveState records.
    void Apply(const Fx::StateAssignment& s, bool save) {
        using K = Fx::StateAssignment;
        switch (s.kind) {
        case K::Render:
            if (save)
                SaveRender(s.state);
            else
                device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), ValueOf(s));
            break;
        case K::Stage:
            if (save) {
                const auto key = std::make_pair(s.index, s.state);
                // Several passes may set the same state. The first record is kept, and here as in
                // the Save functions that avoids asking the device again.
                if (!savedStage_.count(key))
                    device_->GetTextureStageState(
                        s.index, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), &savedStage_[key]);
            } else {
                device_->SetTextureStageState(
                    s.index, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), ValueOf(s));
            }
            break;
        case K::Sampler:
            if (save)
                SaveSampler(s.index, s.state);
            else
                device_->SetSamplerState(s.index, static_cast<D3DSAMPLERSTATETYPE>(s.state),
                                         ValueOf(s));
            break;
        case K::Texture:
            if (save) {
                SaveTexture(s.index);
            } else {
                const Param* t = s.parameter.empty() ? nullptr : TopLevel(s.parameter);
                device_->SetTexture(s.index, t ? t->store->texture : nullptr);
            }
            break;
        case K::SamplerBlock:
            if (const Param* p = s.parameter.empty() ? nullptr : TopLevel(s.parameter))
                ApplySampler(*p, s.index, save);
            break;
        case K::VertexShader:
        case K::PixelShader:
            break; // the pass's shaders are set by ApplyStates
        }
    }

    void ApplyStates(const PassObject& pass, bool save) {
        // Shaders are not recorded here when saving: SaveState does that itself, since they have a
        // flag of their own.
        if (!save) {
            if (pass.setsVertex)
                device_->SetVertexShader(pass.vertex ? pass.vertex->vertex : nullptr);
            if (pass.setsPixel)
                device_->SetPixelShader(pass.pixel ? pass.pixel->pixel : nullptr);
        }
        for (const Fx::StateAssignment& s : pass.decl.states)
            Apply(s, save);
    }

    // ---- Saving and restoring what a technique changes
    void SaveRender(uint32_t state) {
        if (!savedRender_.count(state))
            device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &savedRender_[state]);
    }
    void SaveSampler(uint32_t reg, uint32_t state) {
        // This flag covers sampler states only; the textures on those samplers are still saved.
        if (flags_ & D3DXFX_DONOTSAVESAMPLERSTATE)
            return;
        const auto key = std::make_pair(reg, state);
        if (!savedSampler_.count(key))
            device_->GetSamplerState(reg, static_cast<D3DSAMPLERSTATETYPE>(state),
                                     &savedSampler_[key]);
    }
    void SaveTexture(uint32_t stage) {
        // More than a shortcut: GetTexture adds a reference, and saving a stage twice would
        // overwrite the entry and lose the first one. The reference is held until RestoreState.
        if (savedTexture_.count(stage))
            return;
        IDirect3DBaseTexture9* texture = nullptr;
        device_->GetTexture(stage, &texture);
        savedTexture_[stage] = texture;
    }
    void SaveState() {
        // Goes through all passes before the first one runs, while the device still has the
        // caller's states. Shader constants aren't saved, so they keep the values of the last
        // pass.
        for (auto& pass : current_->passes) {
            ApplyStates(*pass, true);
            for (const SamplerBinding& s : pass->samplers)
                ApplySampler(*s.sampler, s.reg, true);
            if (!(flags_ & D3DXFX_DONOTSAVESHADERSTATE)) {
                // The has flag is needed because "no shader" is a valid state to save: a null
                // pointer alone couldn't be told from "not saved".
                if (pass->setsVertex && !savedVertex_.has) {
                    device_->GetVertexShader(&savedVertex_.shader);
                    savedVertex_.has = true;
                }
                if (pass->setsPixel && !savedPixel_.has) {
                    device_->GetPixelShader(&savedPixel_.shader);
                    savedPixel_.has = true;
                }
            }
        }
    }
    void RestoreState() {
        for (const auto& [state, value] : savedRender_)
            device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
        for (const auto& [key, value] : savedStage_)
            device_->SetTextureStageState(key.first,
                                          static_cast<D3DTEXTURESTAGESTATETYPE>(key.second), value);
        for (const auto& [key, value] : savedSampler_)
            device_->SetSamplerState(key.first, static_cast<D3DSAMPLERSTATETYPE>(key.second),
                                     value);
        // The texture goes back to the device before our reference is released, so it can't be
        // destroyed in between. The shaders below follow the same order.
        for (const auto& [stage, texture] : savedTexture_) {
            device_->SetTexture(stage, texture);
            if (texture)
                texture->Release();
        }
        if (savedVertex_.has) {
            device_->SetVertexShader(savedVertex_.shader);
            if (savedVertex_.shader)
                savedVertex_.shader->Release();
        }
        if (savedPixel_.has) {
            device_->SetPixelShader(savedPixel_.shader);
            if (savedPixel_.shader)
                savedPixel_.shader->Release();
        }
        // Emptied so that the next Begin records afresh: an entry left behind would count as
        // already saved, and its released pointer would be set again.
        savedRender_.clear();
        savedStage_.clear();
        savedSampler_.clear();
        savedTexture_.clear();
        savedVertex_ = {};
        savedPixel_ = {};
    }

    IDirect3DDevice9* device_;
    // Null when the effect was created without a pool; its shared parameters then keep private
    // stores.
    EffectPool* pool_;
    const Fx::EffectSource* source_ = nullptr; // during Build only
    std::string fileName_;
    std::vector<std::unique_ptr<Param>> parameters_;
    std::vector<std::unique_ptr<TechniqueObject>> techniques_;
    // Owns the compiled shaders, keyed by stage, profile, entry point and assembly text. Passes
    // point into it, and the destructor releases the device objects.
    std::map<std::string, std::unique_ptr<Shader>> shaders_;
    // The addresses that count as handles: parameters, elements, annotations, techniques and
    // passes.
    std::unordered_map<const void*, Object*> objects_;
    UINT functions_ = 0;
    TechniqueObject* current_ = nullptr;
    // Non-null only between BeginPass and EndPass or End; CommitChanges and EndPass refuse without
    // it.
    PassObject* pass_ = nullptr;
    bool begun_ = false;
    DWORD flags_ = 0;
    // The value of g_stamp at the last BeginPass or CommitChanges. Stores with a higher stamp have
    // still to be sent.
    uint64_t sent_ = 0;
    std::vector<float> registers_, matrices_;
    std::map<uint32_t, DWORD> savedRender_;
    std::map<std::pair<uint32_t, uint32_t>, DWORD> savedStage_, savedSampler_;
    std::map<uint32_t, IDirect3DBaseTexture9*> savedTexture_;
    template <class T> struct Saved {
        bool has = false;
        T* shader = nullptr;
    };
    Saved<IDirect3DVertexShader9> savedVertex_;
    Saved<IDirect3DPixelShader9> savedPixel_;
    std::atomic<ULONG> refs_{1};
};

// #include "name" beside the effect file when the caller gives no handler.
class FolderIncludes final : public Shaders::IncludeSource {
public:
    explicit FolderIncludes(std::string folder) : folder_(std::move(folder)) {}
    // The first argument is ignored, so both forms of include are looked up alike. A relative name
    // is joined to the one folder given at construction; an absolute one is used as it stands.
    bool Open(bool, const std::string& name, std::string* text) override {
        std::string path = name;
        const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
        if (!absolute && !folder_.empty())
            path = folder_ + "/" + path;
        FILE* file = Platform::OpenFile(path.c_str(), "rb");
        if (!file)
            return false;
        text->clear();
        char buffer[65536];
        size_t n;
        // Stops once the limit is reached, so a huge file costs at most one buffer beyond it in
        // memory. The test at the end then turns a file of 64 MiB or more into a failed include.
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text->size() < kLimit)
            text->append(buffer, n);
        std::fclose(file);
        return text->size() < kLimit;
    }
    static constexpr size_t kLimit = 64u << 20;

private:
    std::string folder_;
};

// Leaves *errors alone when there is no text; the public functions have set it to null by then.
// The buffer is one byte longer than the text, for the terminating zero.
void GiveErrors(const std::string& text, LPD3DXBUFFER* errors) {
    if (!errors || text.empty())
        return;
    if (D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), errors) == D3D_OK)
        std::memcpy((*errors)->GetBufferPointer(), text.c_str(), text.size() + 1);
}

HRESULT CreateEffect(IDirect3DDevice9* device, const std::string& text, const std::string& fileName,
                     const D3DXMACRO* defines, Shaders::IncludeSource* includes,
                     LPD3DXEFFECTPOOL pool, LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
    std::string messages, preprocessed;
    Fx::EffectSource source;
    bool ok = Shaders::Preprocess(text, fileName, Platform::D3DX::DefinesOf(defines), includes,
                                  &preprocessed, &messages) &&
              Fx::ParseEffect(preprocessed, fileName, &source, &messages);
    Effect* made = nullptr;
    if (ok) {
        // The cast assumes that the pool came from D3DXCreateEffectPool. The new effect starts
        // with one reference, which passes to the caller on success; after a failed Build, Release
        // destroys it.
        made = new Effect(device, static_cast<EffectPool*>(pool));
        ok = made->Build(source, fileName, &messages);
        if (!ok) {
            made->Release();
            made = nullptr;
        }
    }
    // A failing call should have something to say even when no step left a message.
    if (!ok && messages.empty())
        messages = fileName + ": error: the effect could not be read\n";
    // Runs on success too, so messages from an effect that did build still reach the caller.
    GiveErrors(messages, errors);
    if (!ok)
        return E_FAIL;
    *effect = made;
    return D3D_OK;
}

} // namespace

HRESULT D3DXCreateEffectPool(LPD3DXEFFECTPOOL* pool) {
    if (!pool)
        return D3DERR_INVALIDCALL;
    *pool = new EffectPool();
    return D3D_OK;
}

HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* source, UINT length,
                         const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD /*flags*/,
                         LPD3DXEFFECTPOOL pool, LPD3DXEFFECT* effect, LPD3DXBUFFER* errors) {
    // Both results are cleared before the arguments are checked, so a caller can test them after a
    // failure of whatever kind.
    if (errors)
        *errors = nullptr;
    if (effect)
        *effect = nullptr;
    if (!device || !source || !effect)
        return D3DERR_INVALIDCALL;
    const char* text = static_cast<const char*>(source);
    // The text ends at the first zero byte or after length bytes, whichever comes first, so the
    // caller's buffer need not be terminated.
    const char* end = static_cast<const char*>(std::memchr(text, 0, length));
    const std::string body(text, end ? static_cast<size_t>(end - text) : length);
    // The adapter has to live through the call, as only a raw pointer is passed on. Without a
    // handler that pointer is null: an effect in memory has no folder to look in.
    auto includes = Platform::D3DX::IncludeSourceOf(include);
    return CreateEffect(device, body, "memory", defines, include ? includes.get() : nullptr, pool,
                        effect, errors);
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* fileName,
                                  const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD /*flags*/,
                                  LPD3DXEFFECTPOOL pool, LPD3DXEFFECT* effect,
                                  LPD3DXBUFFER* errors) {
    if (errors)
        *errors = nullptr;
    if (effect)
        *effect = nullptr;
    if (!device || !fileName || !effect)
        return D3DERR_INVALIDCALL;
    FILE* file = Platform::OpenFile(fileName, "rb");
    if (!file) {
        GiveErrors(std::string(fileName) + ": error: cannot open the file\n", errors);
        return E_FAIL;
    }
    std::string text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 &&
           text.size() < FolderIncludes::kLimit)
        text.append(buffer, n);
    std::fclose(file);
    // The loop above stops reading at the limit, so the text may be cut short here and mustn't be
    // parsed.
    if (text.size() >= FolderIncludes::kLimit) {
        GiveErrors(std::string(fileName) + ": error: the file is too large\n", errors);
        return E_FAIL;
    }
    // Cuts the text at a zero byte, so a file and a memory buffer with the same content are read
    // alike.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    // The folder is taken from the resolved path, so includes are searched where the file was
    // really found. A path without a slash gives no folder, and names are then opened as they are.
    const std::string path = Platform::ResolvePath(fileName);
    const size_t slash = path.find_last_of('/');
    FolderIncludes beside(slash == std::string::npos ? "" : path.substr(0, slash));
    auto given = Platform::D3DX::IncludeSourceOf(include);
    return CreateEffect(device, text, fileName, defines,
                        include ? given.get() : static_cast<Shaders::IncludeSource*>(&beside), pool,
                        effect, errors);
}
