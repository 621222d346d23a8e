// D3DXCompileShader, D3DXAssembleShader, the constant table and the buffers
// they hand out. Compilation and assembly go through the shader translator;
// the constant table writes the device's registers of its shader's stage.
#include "D3DX/Shader/D3DX9Shader.h"

#include "D3DX/Math/D3DX9Math.h"
#include "D3DX/Shader/D3DX9ShaderInternal.h"
#include "Direct3D/Shaders/ShaderTranslator.h"
#include "System/Win32.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

using namespace Platform::Shaders;

// Turns shader source into token buffers and sets shader constants by handle or name. A compile
// cuts the source at its first zero, preprocesses it with the caller's macros and include handler,
// translates it and encodes the result into a Buffer, while the constants of the same translation
// go into a ConstantTable. That table later looks a constant up, packs the caller's floats or
// matrices into four-float registers and writes them to the device. Both objects start with one
// reference, which belongs to the caller, and delete themselves when the last one is released.
class Buffer final : public ID3DXBuffer {
public:
    explicit Buffer(size_t size) : bytes_(size, 0) {}
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is kept in a local because refs_ is gone after the delete. The atomic
        // decrement lets exactly one caller see zero.
        const ULONG left = --refs_;
        if (!left)
            delete this;
        return left;
    }
    void* GetBufferPointer() override { return bytes_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

private:
    std::vector<unsigned char> bytes_;
    std::atomic<ULONG> refs_{1};
};

// Keeps its own list of constants for one shader stage. Handles and names given out point into
// that list, so they last only as long as the table, and nothing in the class may add or remove
// entries after construction.
class ConstantTable final : public ID3DXConstantTable {
public:
    ConstantTable(Stage stage, DWORD version, std::vector<ConstantInfo> constants)
        : stage_(stage), version_(version), constants_(std::move(constants)) {}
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
    void* GetBufferPointer() override { return constants_.data(); }
    DWORD GetBufferSize() override { return 0; }
    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) override {
        if (!desc)
            return D3DERR_INVALIDCALL;
        desc->Creator = "Orvane shader translator";
        desc->Version = version_;
        desc->Constants = static_cast<UINT>(constants_.size());
        return D3D_OK;
    }
    HRESULT GetConstantDesc(D3DXHANDLE handle, D3DXCONSTANT_DESC* desc, UINT* count) override {
        // An unknown or null handle fails here, before either output is touched.
        const ConstantInfo* c = Find(handle);
        if (!c)
            return D3DERR_INVALIDCALL;
        // With a count but no description the call is a size query: a handle stands for one
        // constant, so the answer is 1.
        if (count && !desc) {
            *count = 1;
            return D3D_OK;
        }
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = {};
        // The name still belongs to the table; a caller that outlives the table has to copy it.
        desc->Name = c->name.c_str();
        desc->RegisterSet = c->sampler ? D3DXRS_SAMPLER : D3DXRS_FLOAT4;
        desc->RegisterIndex = c->reg;
        desc->RegisterCount = c->regCount;
        // The class number is carried over by a plain cast, so the ConstantInfo classes have to be
        // numbered like D3DXPARAMETER_CLASS.
        desc->Class = c->sampler ? D3DXPC_OBJECT : static_cast<D3DXPARAMETER_CLASS>(c->klass);
        // Indexed directly by the constant's type, so the order has to follow the type numbers of
        // ConstantInfo, and a new type there needs an entry here.
        static const D3DXPARAMETER_TYPE kTypes[] = {D3DXPT_BOOL,      D3DXPT_INT,
                                                    D3DXPT_FLOAT,     D3DXPT_SAMPLER2D,
                                                    D3DXPT_SAMPLER3D, D3DXPT_SAMPLERCUBE};
        desc->Type = kTypes[c->type];
        desc->Rows = c->rows;
        desc->Columns = c->columns;
        desc->Elements = c->elements;
        // Size of the values without register padding, at 4 bytes each: a single 4x3 matrix gives
        // 4 * 3 * 1 * 4 = 48.
        desc->Bytes = c->rows * c->columns * c->elements * 4;
        if (count)
            *count = 1;
        return D3D_OK;
    }
    UINT GetSamplerIndex(D3DXHANDLE handle) override {
        const ConstantInfo* c = Find(handle);
        // A constant that is not a sampler gives the same all-ones result as an unknown handle,
        // since register 0 is a valid sampler index.
        return c && c->sampler ? c->reg : static_cast<UINT>(-1);
    }
    D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) override {
        // The list is flat, so nothing has a parent and a non-null one finds nothing.
        if (parent || index >= constants_.size())
            return nullptr;
        return Handle(constants_[index]);
    }
    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) override {
        if (parent || !name)
            return nullptr;
        for (const ConstantInfo& c : constants_)
            if (c.name == name)
                return Handle(c);
        return nullptr;
    }
    D3DXHANDLE GetConstantElement(D3DXHANDLE, UINT) override { return nullptr; }
    HRESULT SetDefaults(IDirect3DDevice9* device) override {
        return device ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT SetValue(IDirect3DDevice9* device, D3DXHANDLE handle, const void* data,
                     UINT bytes) override {
        if (!data)
            return D3DERR_INVALIDCALL;
        // Whole floats only: 10 bytes give 2 values and the last 2 bytes are dropped. The copy
        // also means that data need not be aligned for floats.
        std::vector<float> values(bytes / 4);
        std::memcpy(values.data(), data, values.size() * 4);
        return SetFloatArray(device, handle, values.data(), static_cast<UINT>(values.size()));
    }
    HRESULT SetBool(IDirect3DDevice9* device, D3DXHANDLE handle, BOOL value) override {
        return SetFloat(device, handle, value ? 1.f : 0.f);
    }
    HRESULT SetInt(IDirect3DDevice9* device, D3DXHANDLE handle, INT value) override {
        return SetFloat(device, handle, static_cast<float>(value));
    }
    HRESULT SetFloat(IDirect3DDevice9* device, D3DXHANDLE handle, FLOAT value) override {
        return SetFloatArray(device, handle, &value, 1);
    }
    // The scalar setters, SetVector and SetValue all end here. Floats for a matrix constant are
    // taken in register order and are not rearranged, unlike those of SetMatrix. Samplers are
    // refused because they have no float registers.
    HRESULT SetFloatArray(IDirect3DDevice9* device, D3DXHANDLE handle, const FLOAT* values,
                          UINT count) override {
        const ConstantInfo* c = Find(handle);
        // Null values are accepted when count is 0; nothing is then packed and Write returns
        // success without calling the device.
        if (!device || !c || c->sampler || (!values && count))
            return D3DERR_INVALIDCALL;
        std::vector<float> registers;
        Platform::D3DX::PackValues(c->klass, c->rows, c->columns, c->elements, values, count,
                                   &registers);
        return Write(device, *c, registers);
    }
    HRESULT SetVector(IDirect3DDevice9* device, D3DXHANDLE handle,
                      const D3DXVECTOR4* vector) override {
        if (!vector)
            return D3DERR_INVALIDCALL;
        // Reads x, y, z and w as four consecutive floats. The constant's shape decides how many
        // are used: a single float3 takes three and drops w.
        return SetFloatArray(device, handle, &vector->x, 4);
    }
    HRESULT SetMatrix(IDirect3DDevice9* device, D3DXHANDLE handle,
                      const D3DXMATRIX* matrix) override {
        return SetMatrixArray(device, handle, matrix, 1);
    }
    HRESULT SetMatrixArray(IDirect3DDevice9* device, D3DXHANDLE handle, const D3DXMATRIX* matrices,
                           UINT count) override {
        const ConstantInfo* c = Find(handle);
        if (!device || !c || c->sampler || !matrices)
            return D3DERR_INVALIDCALL;
        std::vector<float> registers;
        // The matrices are read as one run of 16 floats each, and those beyond the constant's
        // element count are ignored.
        Platform::D3DX::PackMatrices(c->klass, c->rows, c->columns, c->elements,
                                     &matrices[0].m[0][0], count, false, &registers);
        return Write(device, *c, registers);
    }
    HRESULT SetMatrixTranspose(IDirect3DDevice9* device, D3DXHANDLE handle,
                               const D3DXMATRIX* matrix) override {
        const ConstantInfo* c = Find(handle);
        if (!device || !c || c->sampler || !matrix)
            return D3DERR_INVALIDCALL;
        std::vector<float> registers;
        // Differs from SetMatrix only in the true flag, which swaps row and column when the source
        // is read.
        Platform::D3DX::PackMatrices(c->klass, c->rows, c->columns, c->elements, &matrix->m[0][0],
                                     1, true, &registers);
        return Write(device, *c, registers);
    }

private:
    // A handle is the address of the list entry in disguise, not text; it must not be read as a
    // string.
    static D3DXHANDLE Handle(const ConstantInfo& c) { return reinterpret_cast<D3DXHANDLE>(&c); }
    // Handles are our own pointers or, as D3DX allows, names.
    const ConstantInfo* Find(D3DXHANDLE handle) const {
        if (!handle)
            return nullptr;
        // Addresses are compared before names, because reading one of our own handles as text
        // would be meaningless. A handle that matches no address is then read as a zero-terminated
        // name, so it has to point to one.
        for (const ConstantInfo& c : constants_)
            if (Handle(c) == handle)
                return &c;
        for (const ConstantInfo& c : constants_)
            if (c.name == handle)
                return &c;
        return nullptr;
    }
    HRESULT Write(IDirect3DDevice9* device, const ConstantInfo& c,
                  const std::vector<float>& registers) const {
        // Cut to the registers the constant really holds, so that its neighbours are not
        // overwritten: a 4x4 matrix packed into 4 registers but given only 3 writes 3. When fewer
        // are packed, the remaining registers keep their old contents.
        const UINT count = std::min<UINT>(c.regCount, static_cast<UINT>(registers.size() / 4));
        if (!count)
            return D3D_OK;
        return stage_ == Stage::Vertex
                   ? device->SetVertexShaderConstantF(c.reg, registers.data(), count)
                   : device->SetPixelShaderConstantF(c.reg, registers.data(), count);
    }

    Stage stage_;
    DWORD version_;
    std::vector<ConstantInfo> constants_;
    std::atomic<ULONG> refs_{1};
};

// Lets the preprocessor read includes through the caller's ID3DXInclude. It only borrows that
// handler, which has to outlive the adapter.
class IncludeAdapter final : public IncludeSource {
public:
    explicit IncludeAdapter(ID3DXInclude* include) : include_(include) {}
    bool Open(bool local, const std::string& name, std::string* text) override {
        const void* data = nullptr;
        UINT bytes = 0;
        // A missing handler and a failed Open both report that the include was not found. Close is
        // called only after an Open that succeeded.
        if (!include_ || include_->Open(local ? D3DXINC_LOCAL : D3DXINC_SYSTEM, name.c_str(),
                                        nullptr, &data, &bytes) != D3D_OK)
            return false;
        // The bytes are valid only until Close, so they are copied first.
        if (data)
            text->assign(static_cast<const char*>(data), bytes);
        include_->Close(data);
        return true;
    }

private:
    ID3DXInclude* include_;
};

ID3DXBuffer* BufferOf(const void* data, size_t size) {
    auto* buffer = new Buffer(size);
    // An empty block skips the copy, so data may be null when size is 0.
    if (size)
        std::memcpy(buffer->GetBufferPointer(), data, size);
    return buffer;
}

// The extra byte stores the terminating zero, so callers can read the buffer as a C string: a
// 20-character message takes 21 bytes. With no messages the caller gets null, not an empty buffer.
void GiveErrors(const std::string& text, LPD3DXBUFFER* errors) {
    if (errors)
        *errors = text.empty() ? nullptr : BufferOf(text.c_str(), text.size() + 1);
}

// The search stops at length, so the source need not be zero-terminated. "ab", a zero and "cd"
// with length 5 give "ab"; without a zero all length bytes are taken.
std::string SourceText(const char* source, UINT length) {
    const char* end = static_cast<const char*>(std::memchr(source, 0, length));
    return std::string(source, end ? static_cast<size_t>(end - source) : length);
}

} // namespace

namespace Platform::D3DX {

// The array ends at the first entry with a null Name, and a null array gives an empty list. A
// macro without a definition gets empty text, since a string cannot be built from null.
std::vector<Shaders::Define> DefinesOf(const D3DXMACRO* defines) {
    std::vector<Shaders::Define> list;
    for (; defines && defines->Name; ++defines)
        list.push_back({defines->Name, defines->Definition ? defines->Definition : ""});
    return list;
}

// A null handler still gives a source, one whose Open fails for each include.
std::unique_ptr<Shaders::IncludeSource> IncludeSourceOf(ID3DXInclude* include) {
    return std::make_unique<IncludeAdapter>(include);
}

void PackValues(uint8_t klass, UINT rows, UINT columns, UINT elements, const float* values,
                UINT count, std::vector<float>* registers) {
    // Scalars and vectors: one register per element, `columns` values in it.
    // Matrices given as floats: rows (or columns) in order, as their registers.
    UINT perRegister = columns, registerCount = elements;
    if (klass == ConstantInfo::MatrixRows)
        registerCount = rows * elements;
    else if (klass == ConstantInfo::MatrixColumns)
        perRegister = rows, registerCount = columns * elements;
    // Starting from zero leaves the unused lanes of each register at 0.
    registers->assign(static_cast<size_t>(registerCount) * 4, 0.f);
    UINT at = 0;
    // Stops when either the registers or the values run out, so surplus values are ignored.
    for (UINT r = 0; r < registerCount && at < count; ++r)
        for (UINT c = 0; c < perRegister && at < count; ++c)
            (*registers)[r * 4 + c] = values[at++];
    // Rounds up to the registers touched, so a short array does not clear the rest. Seven floats
    // for a float3 array of 4 fill (7 + 2) / 3 = 3 registers, the last holding one value and three
    // zeros.
    const UINT used = (at + perRegister - 1) / std::max<UINT>(1, perRegister);
    registers->resize(static_cast<size_t>(std::min(used, registerCount)) * 4);
}

void PackMatrices(uint8_t klass, UINT rows, UINT columns, UINT elements, const float* matrices,
                  UINT count, bool transpose, std::vector<float>* registers) {
    count = std::min(count, elements);
    const bool byColumn = klass == ConstantInfo::MatrixColumns;
    // A column_major matrix of 4 rows and 3 columns takes 3 registers of 4 values; the same shape
    // stored by rows takes 4 registers of 3.
    const UINT perMatrix = byColumn ? columns : rows;
    registers->assign(static_cast<size_t>(perMatrix) * count * 4, 0.f);
    for (UINT m = 0; m < count; ++m) {
        const float* M = matrices + m * 16;
        // Reads the source as if it were already transposed, so the loops below serve both cases.
        // For register 0 of a column_major constant this picks floats 0, 4, 8 and 12, or 0, 1, 2
        // and 3 when transposed.
        auto at = [&](UINT r, UINT c) { return transpose ? M[c * 4 + r] : M[r * 4 + c]; };
        for (UINT v = 0; v < perMatrix; ++v) {
            // Matrices follow each other without gaps: with 3 registers per matrix, the second
            // starts at float (1 * 3 + 0) * 4 = 12.
            float* out = registers->data() + (static_cast<size_t>(m) * perMatrix + v) * 4;
            if (byColumn)
                for (UINT r = 0; r < rows && r < 4; ++r)
                    out[r] = at(r, v);
            else
                for (UINT c = 0; c < columns && c < 4; ++c)
                    out[c] = at(v, c);
        }
    }
}

} // namespace Platform::D3DX

// The caller owns the one reference the new buffer starts with and frees it through Release.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = new Buffer(size);
    return D3D_OK;
}

HRESULT D3DXCompileShader(const char* source, UINT length, const D3DXMACRO* defines,
                          LPD3DXINCLUDE include, const char* entry, const char* profile,
                          DWORD /*flags*/, LPD3DXBUFFER* shader, LPD3DXBUFFER* errors,
                          LPD3DXCONSTANTTABLE* constantTable) {
    // The outputs are cleared before the arguments are checked, so a failed call never leaves an
    // old pointer in them.
    if (shader)
        *shader = nullptr;
    if (errors)
        *errors = nullptr;
    if (constantTable)
        *constantTable = nullptr;
    if (!source || !entry || !profile || !shader)
        return D3DERR_INVALIDCALL;
    std::string messages, text;
    IncludeAdapter includes(include);
    Translation translation;
    // The && keeps the translator from running on text that failed to preprocess; both steps add
    // to the same messages.
    const bool ok =
        Platform::Shaders::Preprocess(SourceText(source, length), "memory",
                                      Platform::D3DX::DefinesOf(defines),
                                      include ? &includes : nullptr, &text, &messages) &&
        Platform::Shaders::TranslateHlsl(text, "memory", entry, profile, &translation, &messages);
    // Handed over before the result is tested, so messages from a successful compile reach the
    // caller too.
    GiveErrors(messages, errors);
    if (!ok)
        return E_FAIL;
    const std::vector<DWORD> tokens = Platform::Shaders::Encode(translation);
    *shader = BufferOf(tokens.data(), tokens.size() * 4);
    // The table is optional and gets its own copy of the constants, because the translation ends
    // with this call.
    if (constantTable)
        *constantTable =
            new ConstantTable(translation.stage, translation.version, translation.constants);
    return D3D_OK;
}

// Same order of steps as D3DXCompileShader, but the assembler yields the tokens directly and there
// is no constant table.
HRESULT D3DXAssembleShader(const char* source, UINT length, const D3DXMACRO* defines,
                           LPD3DXINCLUDE /*include*/, DWORD /*flags*/, LPD3DXBUFFER* shader,
                           LPD3DXBUFFER* errors) {
    if (shader)
        *shader = nullptr;
    if (errors)
        *errors = nullptr;
    if (!source || !shader)
        return D3DERR_INVALIDCALL;
    std::vector<DWORD> tokens;
    std::string messages;
    const bool ok =
        Platform::Shaders::Assemble(SourceText(source, length), "memory",
                                    Platform::D3DX::DefinesOf(defines), &tokens, &messages);
    GiveErrors(messages, errors);
    if (!ok)
        return E_FAIL;
    *shader = BufferOf(tokens.data(), tokens.size() * 4);
    return D3D_OK;
}
