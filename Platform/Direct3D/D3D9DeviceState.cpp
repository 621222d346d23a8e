// The device's pipeline state: render, texture-stage and sampler states with
// their documented defaults and value checks, transforms, material, lights,
// viewport, scissor, clip planes, palettes, bindings of textures, streams,
// indices, vertex formats, declarations, shaders and their constants.
#include "Direct3D/D3D9Core.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace Platform::D3D9 {

namespace {

// Render states are stored as DWORDs, so float-valued ones hold the float's raw bits: 1.f becomes
// 0x3F800000. memcpy copies the bits without breaking the aliasing rules, where a cast would
// convert the number.
DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// How a state's value is checked: any value, a closed range, or a list.
struct StateRule {
    // A non-empty allowed list takes precedence over the range, as Allowed tests it first.
    DWORD defaultValue;
    DWORD low, high; // low > high: any value
    std::vector<DWORD> allowed{};
};

// An empty range, 1 to 0, which Allowed reads as no limit. These are Add's defaults, so a state
// added without a range accepts any DWORD.
constexpr DWORD kAny0 = 1, kAny1 = 0; // low > high

// Holds the default and the value rule for each known render state, indexed by the state's number.
// The numbers have gaps, so defined marks the real ones; a number that is not defined has an empty
// rule and must not be used.
struct RenderStateTable {
    std::array<bool, kRenderStateCount> defined{};
    std::array<StateRule, kRenderStateCount> rules{};
    void Add(DWORD state, DWORD value, DWORD low = kAny0, DWORD high = kAny1,
             std::vector<DWORD> allowed = {}) {
        // The state number is used as an index unchecked, so it must be below kRenderStateCount.
        // Adding the same state twice keeps the later rule.
        defined[state] = true;
        rules[state] = {value, low, high, std::move(allowed)};
    }
    RenderStateTable() {
        const DWORD one = FloatBits(1.f), zero = FloatBits(0.f), all = 0xFFFFFFFF;
        // ResetStates replaces this default afterwards, according to whether the device has an
        // automatic depth buffer.
        Add(D3DRS_ZENABLE, D3DZB_TRUE, 0, 2);
        Add(D3DRS_FILLMODE, D3DFILL_SOLID, 1, 3);
        Add(D3DRS_SHADEMODE, D3DSHADE_GOURAUD, 1, 3);
        // Switches such as this one have no range, so a nonzero value other than 1 is accepted and
        // GetRenderState returns it unchanged.
        Add(D3DRS_ZWRITEENABLE, TRUE);
        Add(D3DRS_ALPHATESTENABLE, FALSE);
        Add(D3DRS_LASTPIXEL, TRUE);
        Add(D3DRS_SRCBLEND, D3DBLEND_ONE, 1, 15);
        Add(D3DRS_DESTBLEND, D3DBLEND_ZERO, 1, 15);
        Add(D3DRS_CULLMODE, D3DCULL_CCW, 1, 3);
        Add(D3DRS_ZFUNC, D3DCMP_LESSEQUAL, 1, 8);
        Add(D3DRS_ALPHAREF, 0);
        Add(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS, 1, 8);
        Add(D3DRS_DITHERENABLE, FALSE);
        Add(D3DRS_ALPHABLENDENABLE, FALSE);
        Add(D3DRS_FOGENABLE, FALSE);
        Add(D3DRS_SPECULARENABLE, FALSE);
        Add(D3DRS_FOGCOLOR, 0);
        Add(D3DRS_FOGTABLEMODE, D3DFOG_NONE, 0, 3);
        Add(D3DRS_FOGSTART, zero);
        Add(D3DRS_FOGEND, one);
        Add(D3DRS_FOGDENSITY, one);
        Add(D3DRS_RANGEFOGENABLE, FALSE);
        Add(D3DRS_STENCILENABLE, FALSE);
        Add(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP, 1, 8);
        Add(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP, 1, 8);
        Add(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP, 1, 8);
        Add(D3DRS_STENCILFUNC, D3DCMP_ALWAYS, 1, 8);
        Add(D3DRS_STENCILREF, 0);
        Add(D3DRS_STENCILMASK, all);
        Add(D3DRS_STENCILWRITEMASK, all);
        Add(D3DRS_TEXTUREFACTOR, all);
        // The sixteen wrap states lie in two separate runs of numbers, so 8 to 15 get a loop of
        // their own further down. Each value is a mask of four coordinate bits, hence 0 to 15.
        for (DWORD s = D3DRS_WRAP0; s <= D3DRS_WRAP7; ++s)
            Add(s, 0, 0, 15);
        Add(D3DRS_CLIPPING, TRUE);
        Add(D3DRS_LIGHTING, TRUE);
        Add(D3DRS_AMBIENT, 0);
        Add(D3DRS_FOGVERTEXMODE, D3DFOG_NONE, 0, 3);
        Add(D3DRS_COLORVERTEX, TRUE);
        Add(D3DRS_LOCALVIEWER, TRUE);
        Add(D3DRS_NORMALIZENORMALS, FALSE);
        Add(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1, 0, 2);
        Add(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2, 0, 2);
        Add(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, 0, 2);
        Add(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL, 0, 2);
        // The legal values have a gap between 3 and 255, which a range cannot express, so they are
        // listed.
        Add(D3DRS_VERTEXBLEND, D3DVBF_DISABLE, kAny0, kAny1, {0, 1, 2, 3, 255, 256});
        // One bit per clip plane: 6 planes would give (1 << 6) - 1 = 0x3F as the highest mask. The
        // limit follows kClipPlanes if that changes.
        Add(D3DRS_CLIPPLANEENABLE, 0, 0, (1u << kClipPlanes) - 1);
        Add(D3DRS_POINTSIZE, one);
        Add(D3DRS_POINTSIZE_MIN, one);
        Add(D3DRS_POINTSPRITEENABLE, FALSE);
        Add(D3DRS_POINTSCALEENABLE, FALSE);
        Add(D3DRS_POINTSCALE_A, one);
        Add(D3DRS_POINTSCALE_B, zero);
        Add(D3DRS_POINTSCALE_C, zero);
        Add(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
        Add(D3DRS_MULTISAMPLEMASK, all);
        Add(D3DRS_PATCHEDGESTYLE, D3DPATCHEDGE_DISCRETE, 0, 1);
        Add(D3DRS_DEBUGMONITORTOKEN, 0, 0, 1);
        // A float state like the other point sizes, so the default must pass through FloatBits; a
        // plain 64 would be read as a tiny fraction.
        Add(D3DRS_POINTSIZE_MAX, FloatBits(64.f));
        Add(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
        // A mask with one bit each for red, green, blue and alpha, all on by default. The states
        // for targets 1 to 3 follow the same rule.
        Add(D3DRS_COLORWRITEENABLE, 0xF, 0, 15);
        Add(D3DRS_TWEENFACTOR, zero);
        Add(D3DRS_BLENDOP, D3DBLENDOP_ADD, 1, 5);
        // Degree 4 does not exist, so the list skips from 3 to 5.
        Add(D3DRS_POSITIONDEGREE, D3DDEGREE_CUBIC, kAny0, kAny1, {1, 2, 3, 5});
        Add(D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR, kAny0, kAny1, {1, 2});
        Add(D3DRS_SCISSORTESTENABLE, FALSE);
        Add(D3DRS_SLOPESCALEDEPTHBIAS, 0);
        Add(D3DRS_ANTIALIASEDLINEENABLE, FALSE);
        Add(D3DRS_MINTESSELLATIONLEVEL, one);
        Add(D3DRS_MAXTESSELLATIONLEVEL, one);
        Add(D3DRS_ADAPTIVETESS_X, zero);
        Add(D3DRS_ADAPTIVETESS_Y, zero);
        Add(D3DRS_ADAPTIVETESS_Z, one);
        Add(D3DRS_ADAPTIVETESS_W, zero);
        Add(D3DRS_ENABLEADAPTIVETESSELLATION, FALSE);
        Add(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
        Add(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP, 1, 8);
        Add(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP, 1, 8);
        Add(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP, 1, 8);
        Add(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS, 1, 8);
        Add(D3DRS_COLORWRITEENABLE1, 0xF, 0, 15);
        Add(D3DRS_COLORWRITEENABLE2, 0xF, 0, 15);
        Add(D3DRS_COLORWRITEENABLE3, 0xF, 0, 15);
        Add(D3DRS_BLENDFACTOR, all);
        Add(D3DRS_SRGBWRITEENABLE, 0);
        // Depth bias is a float state, but 0.f has all bits zero, so a plain 0 is the same value.
        Add(D3DRS_DEPTHBIAS, 0);
        for (DWORD s = D3DRS_WRAP8; s <= D3DRS_WRAP15; ++s)
            Add(s, 0, 0, 15);
        Add(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        Add(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE, 1, 15);
        Add(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO, 1, 15);
        Add(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD, 1, 5);
    }
};

const RenderStateTable& RenderStates() {
    // Built on the first call and then shared by all devices. C++ makes this first construction
    // thread-safe, and the table is const afterwards.
    static const RenderStateTable table;
    return table;
}

bool Allowed(const StateRule& rule, DWORD value) {
    if (rule.allowed.size())
        return std::find(rule.allowed.begin(), rule.allowed.end(), value) != rule.allowed.end();
    // For a state with the range 1 to 3, such as the cull mode, 0 and 4 fail while 1 and 3 pass.
    return rule.low > rule.high || (value >= rule.low && value <= rule.high);
}

bool ValidArgument(DWORD value) {
    // The low four bits choose the source and bits 0x10 and 0x20 modify it (complement, alpha
    // replicate). So 0x12, the complemented texture, passes, while 0x07 names no source and 0x40
    // is no known modifier.
    return (value & ~0x3Fu) == 0 && (value & 0xF) <= D3DTA_CONSTANT;
}

// -1: unknown state number; 0: bad value; 1: fine.
int CheckStageState(DWORD type, DWORD value) {
    switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
        // The comparison's bool turns into 1 or 0, which are the fine and bad results. -1 comes
        // only from the default branch.
        return value >= D3DTOP_DISABLE && value <= D3DTOP_LERP;
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
        return ValidArgument(value);
    case D3DTSS_RESULTARG:
        return value == D3DTA_CURRENT || value == D3DTA_TEMP;
    case D3DTSS_TEXCOORDINDEX:
        // Two fields in one value: the low 16 bits are the coordinate set, 0 to 7, and the high 16
        // bits the way coordinates are generated, 0 to 4. 0x20001 passes as set 1 with mode 2;
        // 0x50000 fails.
        return (value & 0xFFFF) < 8 && (value >> 16) <= 4;
    case D3DTSS_TEXTURETRANSFORMFLAGS:
        // The projected flag may go with any count, so it is masked off first: 0x103 leaves 3 and
        // passes, 0x105 leaves 5 and fails.
        return (value & ~D3DTTFF_PROJECTED) <= D3DTTFF_COUNT4;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
    case D3DTSS_CONSTANT:
        // These hold raw float bits or a colour, for which no DWORD is out of range.
        return 1;
    default:
        return -1;
    }
}

// Gives the same three results as CheckStageState. The getters rely on the difference between -1
// and 0: they pass 0 as a dummy value and reject only -1, since 0 can be a bad value of a known
// state.
int CheckSamplerState(DWORD type, DWORD value) {
    switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW:
        return value >= D3DTADDRESS_WRAP && value <= D3DTADDRESS_MIRRORONCE;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
        // The filter numbers have a gap: 0 to 3 and then 6 and 7 are accepted, 4 and 5 are not.
        return value <= D3DTEXF_ANISOTROPIC || value == D3DTEXF_PYRAMIDALQUAD ||
               value == D3DTEXF_GAUSSIANQUAD;
    case D3DSAMP_MIPFILTER:
        // Mip levels can be ignored, picked or blended; the higher filters make no sense between
        // levels.
        return value <= D3DTEXF_LINEAR;
    case D3DSAMP_BORDERCOLOR:
    case D3DSAMP_MIPMAPLODBIAS:
    case D3DSAMP_MAXMIPLEVEL:
    case D3DSAMP_MAXANISOTROPY:
    case D3DSAMP_SRGBTEXTURE:
    case D3DSAMP_ELEMENTINDEX:
    case D3DSAMP_DMAPOFFSET:
        return 1;
    default:
        return -1;
    }
}

bool ValidTransform(DWORD state) {
    // Numbers 256 to 511 are the 256 world matrices, of which 256 is the plain world transform.
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION ||
           (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) || (state >= 256 && state < 512);
}

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}

template <class T> T* Ours(Device* device, IUnknown* object) {
    // Gives null for an object of another class or another device, and also for a null object. The
    // setters therefore test for null first, so that unbinding is not mistaken for a bad object.
    T* cast = dynamic_cast<T*>(object);
    return cast && cast->OwnerDevice() == device ? cast : nullptr;
}

// Formats values for a record as {1,2,3}; a count of 0 gives {}.
std::string IntList(const int* values, UINT count) {
    std::string text = "{";
    for (UINT i = 0; i < count; ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return text + "}";
}
// The ValueList overloads let the SetConstants template list its data under one name, with the
// element type choosing the format. BOOL is an int, so boolean constants use the int overload.
std::string ValueList(const float* values, UINT count) {
    return FloatList(values, count);
}

// A record made only of floats, listed in member order.
template <class R> std::string RecordList(const R& record) {
    // This proves only that the size is a whole number of floats, not that the members are floats.
    // A struct with an integer member would compile and be listed as nonsense, which is why
    // SetLight records its Type separately.
    static_assert(sizeof(R) % sizeof(float) == 0);
    float values[sizeof(R) / sizeof(float)];
    std::memcpy(values, &record, sizeof(R));
    return FloatList(values, sizeof(R) / sizeof(float));
}
std::string ValueList(const int* values, UINT count) {
    return IntList(values, count);
}

} // namespace

// Maps the API's sampler numbers onto one dense index for textures_ and the sampler states: 0 to
// 15 stay as they are, the displacement map sampler (256) becomes 16 and the vertex samplers (257
// to 260) become 17 to 20. Anything else gives -1, which must be tested before indexing.
int SamplerSlot(DWORD sampler) {
    if (sampler < 16)
        return static_cast<int>(sampler);
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3)
        return static_cast<int>(16 + sampler - D3DDMAPSAMPLER);
    return -1;
}

// ---- Defaults
void Device::ResetStates() {
    UnbindAll();
    s_ = DeviceStateBlock{};
    const RenderStateTable& table = RenderStates();
    for (UINT i = 0; i < kRenderStateCount; ++i)
        if (table.defined[i])
            s_.renderStates[i] = table.rules[i].defaultValue;
    // Depth testing starts on only if the device has an automatic depth buffer to test against.
    // This must follow the loop, which has just stored the table's fixed default.
    s_.renderStates[D3DRS_ZENABLE] = autoDepthStencil_ ? D3DZB_TRUE : D3DZB_FALSE;
    for (UINT stage = 0; stage < kTextureStages; ++stage) {
        auto& st = s_.stageStates[stage];
        // Only stage 0 does any work at first: it multiplies texture and current colour and takes
        // alpha from the texture. A disabled colour operation ends the chain, so stage 1 stops it.
        st[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        st[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        st[D3DTSS_COLORARG1] = st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        st[D3DTSS_COLORARG2] = st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        st[D3DTSS_COLORARG0] = st[D3DTSS_ALPHAARG0] = st[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Each stage starts with the coordinate set of its own number, the one default here that
        // differs along all the stages.
        st[D3DTSS_TEXCOORDINDEX] = stage;
        st[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        st[D3DTSS_CONSTANT] = 0xFFFFFFFF;
    }
    for (auto& sampler : s_.samplerStates) {
        sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[D3DSAMP_ADDRESSW] =
            D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
        // The documented default: no offset into a presampled displacement map.
        sampler[D3DSAMP_DMAPOFFSET] = 0;
    }
    // A frequency of 1 carries no flag, so CheckVertexInput treats the stream as plain per-vertex
    // data and the draw as one instance.
    for (StreamBinding& stream : streams_)
        stream.frequency = 1;
    // The guard is needed because BackBuffer is called on the first swap chain, and the list may
    // be empty.
    if (!swapChains_.empty())
        Rebind(renderTargets_[0], swapChains_[0]->BackBuffer(0));
    Rebind(depthStencil_, autoDepthStencil_);
    // Runs last, once render target 0 and the depth buffer are bound again.
    SetTargetDefaults();
}

// ---- Render, stage and sampler states
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    const RenderStateTable& table = RenderStates();
    DWORD number = static_cast<DWORD>(state);
    // The bound is tested before either table is indexed, so the order of these conditions
    // matters. A refused value leaves the old one in place and makes no record.
    if (number >= kRenderStateCount || !table.defined[number] ||
        !Allowed(table.rules[number], value))
        return D3DERR_INVALIDCALL;
    s_.renderStates[number] = value;
    Record("SetRenderState", "%u,%u", number, value);
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    DWORD number = static_cast<DWORD>(state);
    // Known states are readable even if never set, as ResetStates has stored their defaults. On
    // failure the caller's value is not written.
    if (!value || number >= kRenderStateCount || !RenderStates().defined[number])
        return D3DERR_INVALIDCALL;
    *value = s_.renderStates[number];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // Comparing with 1 refuses unknown states and bad values alike. The bound on type is still
    // needed, because it is the index into the stage's array.
    if (stage >= kTextureStages || static_cast<DWORD>(type) >= kStageStateCount ||
        CheckStageState(type, value) != 1)
        return D3DERR_INVALIDCALL;
    s_.stageStates[stage][type] = value;
    Record("SetTextureStageState", "%u,%u,%u", stage, static_cast<unsigned>(type), value);
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    // Only the state number is in question here, so a dummy 0 is passed and just -1 counts as an
    // error. Testing for 1 would refuse D3DTSS_COLOROP, for which 0 is not a legal value.
    if (!value || stage >= kTextureStages || static_cast<DWORD>(type) >= kStageStateCount ||
        CheckStageState(type, 0) == -1)
        return D3DERR_INVALIDCALL;
    *value = s_.stageStates[stage][type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    int slot = SamplerSlot(sampler);
    if (slot < 0 || static_cast<DWORD>(type) >= kSamplerStateCount ||
        CheckSamplerState(type, value) != 1)
        return D3DERR_INVALIDCALL;
    s_.samplerStates[slot][type] = value;
    // The record keeps the caller's sampler number, not the slot: 257 is recorded as 257 although
    // it is stored in slot 17.
    Record("SetSamplerState", "%u,%u,%u", sampler, static_cast<unsigned>(type), value);
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    int slot = SamplerSlot(sampler);
    if (!value || slot < 0 || static_cast<DWORD>(type) >= kSamplerStateCount ||
        CheckSamplerState(type, 0) == -1)
        return D3DERR_INVALIDCALL;
    *value = s_.samplerStates[slot][type];
    return D3D_OK;
}

// ---- Transforms, material, lights
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix || !ValidTransform(state))
        return D3DERR_INVALIDCALL;
    // Only transforms that have been set get an entry; GetTransform answers with the identity for
    // the others.
    s_.transforms[state] = *matrix;
    // Listing 16 floats as text is costly, so it is done only while recording. The same guard
    // stands in the other setters that list floats.
    if (Recording())
        Record("SetTransform", "%u,%s", static_cast<unsigned>(state), RecordList(*matrix).c_str());
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix || !ValidTransform(state))
        return D3DERR_INVALIDCALL;
    auto it = s_.transforms.find(state);
    *matrix = it == s_.transforms.end() ? Identity() : it->second;
    return D3D_OK;
}

// GetTransform also checks the state number here. If the transform was never set, it yields the
// identity and the product is simply the given matrix. Storing goes through SetTransform, so a
// recording shows a SetTransform with the finished product.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX current;
    if (!matrix || FAILED(GetTransform(state, &current)))
        return D3DERR_INVALIDCALL;
    // The given matrix times the current one, in row-vector convention.
    D3DMATRIX product{};
    // The result needs a matrix of its own, zeroed at the start: each cell is summed up over k,
    // and current is still being read while the cells fill.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                product.m[r][c] += matrix->m[r][k] * current.m[k][c];
    return SetTransform(state, &product);
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
    if (!material)
        return D3DERR_INVALIDCALL;
    s_.material = *material;
    if (Recording())
        Record("SetMaterial", "%s", RecordList(*material).c_str());
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material) {
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = s_.material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    // A directional light has no position, so range and attenuation are checked only for the other
    // types. The form !(Range >= 0) also refuses NaN, and the upper limit is the largest range
    // whose square still fits a float.
    if (light->Type != D3DLIGHT_DIRECTIONAL &&
        (!(light->Range >= 0.f) || light->Range > std::sqrt(FLT_MAX) || light->Attenuation0 < 0.f ||
         light->Attenuation1 < 0.f || light->Attenuation2 < 0.f))
        return D3DERR_INVALIDCALL;
    // A point light shines all ways and may leave its direction zero; the other two types need
    // one.
    if (light->Type != D3DLIGHT_POINT && light->Direction.x == 0.f && light->Direction.y == 0.f &&
        light->Direction.z == 0.f)
        return D3DERR_INVALIDCALL;
    // The inner cone must lie within the outer one and the outer within half a turn: 0 <= Theta <=
    // Phi <= pi.
    if (light->Type == D3DLIGHT_SPOT &&
        (light->Theta < 0.f || light->Phi < light->Theta || light->Phi > 3.1415927f))
        return D3DERR_INVALIDCALL;
    // Lights are keyed by any DWORD, with no upper limit on the index. Setting a light does not
    // switch it on; that is LightEnable's job.
    s_.lights[index] = *light;
    if (Recording()) {
        // Everything after Type is float: three colours (12), position and direction (6), then
        // range, falloff, three attenuations and two angles (7), 25 in all.
        float values[25];
        std::memcpy(values, reinterpret_cast<const BYTE*>(light) + offsetof(D3DLIGHT9, Diffuse),
                    sizeof values);
        Record("SetLight", "%u,%u,%s", index, static_cast<unsigned>(light->Type),
               FloatList(values, 25).c_str());
    }
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
    auto it = s_.lights.find(index);
    if (!light || it == s_.lights.end())
        return D3DERR_INVALIDCALL;
    *light = it->second;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
    // The default light is also stored when enable is false, so GetLight and GetLightEnable
    // succeed for this index afterwards. No SetLight record is made for it.
    if (!s_.lights.count(index)) {
        // Enabling a light never set gives it Direct3D's default: white, directional, along +z.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.f, 1.f, 1.f, 0.f};
        light.Direction = {0.f, 0.f, 1.f};
        s_.lights[index] = light;
    }
    if (enable)
        s_.enabledLights.insert(index);
    else
        s_.enabledLights.erase(index);
    Record("LightEnable", "%u,%d", index, enable ? 1 : 0);
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
    // An index without a light is an error, not FALSE. FALSE means that the light exists but is
    // off.
    if (!enable || !s_.lights.count(index))
        return D3DERR_INVALIDCALL;
    *enable = s_.enabledLights.count(index) ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, const float* plane) {
    if (!plane || index >= kClipPlanes)
        return D3DERR_INVALIDCALL;
    // Exactly four floats are read, so the caller's array must hold the whole plane equation.
    // Setting a plane does not enable it; D3DRS_CLIPPLANEENABLE does.
    std::copy(plane, plane + 4, s_.clipPlanes[index].begin());
    if (Recording())
        Record("SetClipPlane", "%u,%s", index, FloatList(plane, 4).c_str());
    return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane) {
    if (!plane || index >= kClipPlanes)
        return D3DERR_INVALIDCALL;
    std::copy(s_.clipPlanes[index].begin(), s_.clipPlanes[index].end(), plane);
    return D3D_OK;
}

// ---- Viewport, scissor
HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
    // The viewport must lie inside render target 0, so without a target none can be set. The sums
    // are 64-bit because X = 0xFFFFFFFF with Width = 2 would wrap to 1 in 32 bits. The negated
    // depth tests refuse NaN too; MinZ may be greater than MaxZ.
    Surface* target = renderTargets_[0];
    if (!viewport || !target || viewport->Width == 0 || viewport->Height == 0 ||
        static_cast<unsigned long long>(viewport->X) + viewport->Width > target->Width() ||
        static_cast<unsigned long long>(viewport->Y) + viewport->Height > target->Height() ||
        !(viewport->MinZ >= 0.f && viewport->MinZ <= 1.f) ||
        !(viewport->MaxZ >= 0.f && viewport->MaxZ <= 1.f))
        return D3DERR_INVALIDCALL;
    s_.viewport = *viewport;
    Record("SetViewport", "%u,%u,%u,%u,%g,%g", viewport->X, viewport->Y, viewport->Width,
           viewport->Height, static_cast<double>(viewport->MinZ),
           static_cast<double>(viewport->MaxZ));
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = s_.viewport;
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* rect) {
    // An empty rectangle (left equal to right) is accepted. The rectangle is not compared with the
    // render target's size.
    if (!rect || rect->left > rect->right || rect->top > rect->bottom)
        return D3DERR_INVALIDCALL;
    s_.scissor = *rect;
    Record("SetScissorRect", "%d,%d,%d,%d", rect->left, rect->top, rect->right, rect->bottom);
    return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* rect) {
    if (!rect)
        return D3DERR_INVALIDCALL;
    *rect = s_.scissor;
    return D3D_OK;
}

// ---- Textures and palettes
HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    int slot = SamplerSlot(stage);
    if (slot < 0)
        return D3DERR_INVALIDCALL;
    unsigned id = 0;
    if (texture) {
        // The interface pointer is cast across to the device's own texture base, which gives null
        // for an object that is not one of its textures. System memory and scratch textures are
        // refused because Direct3D cannot sample from them.
        auto* core = dynamic_cast<BaseTextureCore*>(texture);
        if (!core || core->AsResource().OwnerDevice() != this ||
            core->AsResource().Pool() == D3DPOOL_SYSTEMMEM ||
            core->AsResource().Pool() == D3DPOOL_SCRATCH)
            return D3DERR_INVALIDCALL;
        id = core->AsResource().Id();
    }
    // A null texture reaches this point with id 0, and unbinds the slot.
    Rebind(textures_[slot], texture);
    Record("SetTexture", "%u,%u", stage, id);
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    int slot = SamplerSlot(stage);
    if (slot < 0 || !texture)
        return D3DERR_INVALIDCALL;
    return HandOut(textures_[slot], texture);
}

HRESULT Device::SetPaletteEntries(UINT number, const PALETTEENTRY* entries) {
    if (!entries || number > 0xFFFF)
        return D3DERR_INVALIDCALL;
    // A palette is always set whole, so entries must point to 256 colours.
    std::copy(entries, entries + 256, palettes_[number].begin());
    Record("SetPaletteEntries", "%u", number);
    return D3D_OK;
}

HRESULT Device::GetPaletteEntries(UINT number, PALETTEENTRY* entries) {
    const auto* palette = Palette(number);
    if (!entries || !palette)
        return D3DERR_INVALIDCALL;
    std::copy(palette->begin(), palette->end(), entries);
    return D3D_OK;
}

HRESULT Device::SetCurrentTexturePalette(UINT number) {
    // The palette must have been set before it can be made current.
    if (!Palette(number))
        return D3DERR_INVALIDCALL;
    s_.currentPalette = number;
    Record("SetCurrentTexturePalette", "%u", number);
    return D3D_OK;
}

HRESULT Device::GetCurrentTexturePalette(UINT* number) {
    if (!number)
        return D3DERR_INVALIDCALL;
    *number = s_.currentPalette;
    return D3D_OK;
}

// ---- Processing
HRESULT Device::SetSoftwareVertexProcessing(BOOL software) {
    // Only a mixed-mode device can switch; the others keep their one mode.
    if (!(behaviour_ & D3DCREATE_MIXED_VERTEXPROCESSING)) {
        bool softwareDevice = (behaviour_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
        // A device with a fixed mode accepts a call that asks for the mode it already has: on a
        // hardware device FALSE passes and TRUE fails. Comparing with FALSE first makes any
        // nonzero value count as TRUE.
        if ((software != FALSE) != softwareDevice)
            return D3DERR_INVALIDCALL;
    }
    s_.softwareVertexProcessing = software ? TRUE : FALSE;
    Record("SetSoftwareVertexProcessing", "%d", software ? 1 : 0);
    return D3D_OK;
}

BOOL Device::GetSoftwareVertexProcessing() {
    return s_.softwareVertexProcessing;
}

HRESULT Device::SetNPatchMode(float segments) {
    // Written in the negative so that NaN is refused along with negative numbers.
    if (!(segments >= 0.f))
        return D3DERR_INVALIDCALL;
    s_.nPatchSegments = segments;
    Record("SetNPatchMode", "%g", static_cast<double>(segments));
    return D3D_OK;
}

float Device::GetNPatchMode() {
    return s_.nPatchSegments;
}

HRESULT Device::ValidateDevice(DWORD* passes) {
    if (!passes)
        return D3DERR_INVALIDCALL;
    // The one combination this adapter refuses: filtering 32-bit float textures.
    for (UINT stage = 0; stage < kTextureStages; ++stage) {
        auto* core = dynamic_cast<BaseTextureCore*>(textures_[stage]);
        // An empty stage gives null from the cast as well, and has nothing to check.
        if (!core)
            continue;
        D3DFORMAT f = core->Format();
        bool float32 = f == D3DFMT_R32F || f == D3DFMT_G32R32F || f == D3DFMT_A32B32G32R32F;
        const auto& sampler = s_.samplerStates[stage];
        // Point filtering and none are the lowest filter values, so anything greater blends
        // texels: linear (2) on any of the three filters fails the device. passes is then left
        // unwritten.
        if (float32 && (sampler[D3DSAMP_MAGFILTER] > D3DTEXF_POINT ||
                        sampler[D3DSAMP_MINFILTER] > D3DTEXF_POINT ||
                        sampler[D3DSAMP_MIPFILTER] > D3DTEXF_POINT))
            return D3DERR_UNSUPPORTEDTEXTUREFILTER;
    }
    *passes = 1;
    return D3D_OK;
}

// ---- Vertex input and shaders
HRESULT Device::SetFVF(DWORD fvf) {
    // FvfStride gives 0 for a format it cannot use, while an fvf of 0 is legal and clears the
    // format.
    if (fvf != 0 && FvfStride(fvf) == 0)
        return D3DERR_INVALIDCALL;
    s_.fvf = fvf;
    // A bound declaration would win over the new format in CheckVertexInput, so it has to go.
    Rebind(declaration_, static_cast<VertexDeclaration*>(nullptr));
    Record("SetFVF", "0x%X", fvf);
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) {
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = s_.fvf;
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    VertexDeclaration* decl = nullptr;
    if (declaration && !(decl = Ours<VertexDeclaration>(this, declaration)))
        return D3DERR_INVALIDCALL;
    Rebind(declaration_, decl);
    // A new declaration clears the format, but unbinding with null leaves it alone: a format can
    // remain in force after SetVertexDeclaration(nullptr).
    if (decl)
        s_.fvf = 0;
    Record("SetVertexDeclaration", "%u", decl ? decl->Id() : 0);
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
    return HandOut(declaration_, declaration);
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
    VertexShader* vs = nullptr;
    // The assignment within the condition is intended: vs stays null for a null shader, which
    // unbinds, and a shader that Ours refuses returns an error before anything changes.
    if (shader && !(vs = Ours<VertexShader>(this, shader)))
        return D3DERR_INVALIDCALL;
    Rebind(vertexShader_, vs);
    Record("SetVertexShader", "%u", vs ? vs->Id() : 0);
    return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader) {
    return HandOut(vertexShader_, shader);
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
    PixelShader* ps = nullptr;
    if (shader && !(ps = Ours<PixelShader>(this, shader)))
        return D3DERR_INVALIDCALL;
    Rebind(pixelShader_, ps);
    Record("SetPixelShader", "%u", ps ? ps->Id() : 0);
    return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader) {
    return HandOut(pixelShader_, shader);
}

// Shared by the six constant setters. start and count are in registers, and width is the number of
// values in each, so the copy covers count * width values. Null data is allowed only with a count
// of 0. With 256 registers and start 250, a count of 6 passes and 7 fails; the subtraction cannot
// wrap because start is tested first.
template <class T>
HRESULT Device::SetConstants(const char* name, T* store, UINT registers, UINT width, UINT start,
                             const T* data, UINT count) {
    if ((!data && count) || start > registers || count > registers - start)
        return D3DERR_INVALIDCALL;
    std::copy(data, data + static_cast<size_t>(count) * width,
              store + static_cast<size_t>(start) * width);
    // The listing costs more than the copy: made only while a recorder listens.
    if (Recording())
        Record(name, "%u,%u,%s", start, count, ValueList(data, count * width).c_str());
    return D3D_OK;
}

// The reading side, with the same checks as SetConstants. They also ensure that start + count
// stays within registers, so the sum cannot overflow.
template <class T>
HRESULT Device::GetConstants(const T* store, UINT registers, UINT width, UINT start, T* data,
                             UINT count) const {
    if ((!data && count) || start > registers || count > registers - start)
        return D3DERR_INVALIDCALL;
    std::copy(store + static_cast<size_t>(start) * width,
              store + static_cast<size_t>(start + count) * width, data);
    return D3D_OK;
}

// The wrappers from here on only choose the store, its register count and its width. Float and
// integer registers hold four values each, boolean ones a single value.
HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    return SetConstants("SetVertexShaderConstantF", s_.vsF.data(), kVertexConstantsF, 4, start,
                        data, count);
}
HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
    return GetConstants(s_.vsF.data(), kVertexConstantsF, 4, start, data, count);
}
HRESULT Device::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
    return SetConstants("SetVertexShaderConstantI", s_.vsI.data(), kConstantsI, 4, start, data,
                        count);
}
HRESULT Device::GetVertexShaderConstantI(UINT start, int* data, UINT count) {
    return GetConstants(s_.vsI.data(), kConstantsI, 4, start, data, count);
}
HRESULT Device::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
    return SetConstants("SetVertexShaderConstantB", s_.vsB.data(), kConstantsB, 1, start, data,
                        count);
}
HRESULT Device::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) {
    return GetConstants(s_.vsB.data(), kConstantsB, 1, start, data, count);
}
HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    return SetConstants("SetPixelShaderConstantF", s_.psF.data(), kPixelConstantsF, 4, start, data,
                        count);
}
HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
    return GetConstants(s_.psF.data(), kPixelConstantsF, 4, start, data, count);
}
HRESULT Device::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
    return SetConstants("SetPixelShaderConstantI", s_.psI.data(), kConstantsI, 4, start, data,
                        count);
}
HRESULT Device::GetPixelShaderConstantI(UINT start, int* data, UINT count) {
    return GetConstants(s_.psI.data(), kConstantsI, 4, start, data, count);
}
HRESULT Device::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
    return SetConstants("SetPixelShaderConstantB", s_.psB.data(), kConstantsB, 1, start, data,
                        count);
}
HRESULT Device::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) {
    return GetConstants(s_.psB.data(), kConstantsB, 1, start, data, count);
}

// ---- Streams and indices
HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                UINT stride) {
    // Offsets must be multiples of 4. Neither offset nor stride is compared with the buffer's size
    // here; CheckVertexInput does that for each draw, when the vertex layout is known.
    if (stream >= kStreams || offset % 4 != 0 || stride > Adapter().caps.MaxStreamStride)
        return D3DERR_INVALIDCALL;
    VertexBuffer* vb = nullptr;
    if (buffer && !(vb = Ours<VertexBuffer>(this, buffer)))
        return D3DERR_INVALIDCALL;
    Rebind(streams_[stream].buffer, vb);
    // Offset and stride are stored even when a null buffer unbinds the stream, and GetStreamSource
    // returns them.
    streams_[stream].offset = offset;
    streams_[stream].stride = stride;
    Record("SetStreamSource", "%u,%u,%u,%u", stream, vb ? vb->Id() : 0, offset, stride);
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                                UINT* stride) {
    if (stream >= kStreams || !buffer || !offset || !stride)
        return D3DERR_INVALIDCALL;
    *offset = streams_[stream].offset;
    *stride = streams_[stream].stride;
    return HandOut(streams_[stream].buffer, buffer);
}

HRESULT Device::SetStreamSourceFreq(UINT stream, UINT setting) {
    // The two top bits say how the stream is used and the rest is a count. A usual pair is
    // 0x40000064 on stream 0 for 100 instances and 0x80000001 on stream 1 for data that advances
    // once per instance.
    UINT kind = setting & (D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA);
    UINT count = setting & ~(D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA);
    // A count of 0 is refused, which also keeps instances - 1 in CheckVertexInput from wrapping.
    // Both flags together contradict each other, and stream 0 cannot be per-instance because it
    // carries the instance count.
    if (stream >= kStreams || count == 0 ||
        kind == (D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA) ||
        (stream == 0 && kind == D3DSTREAMSOURCE_INSTANCEDATA))
        return D3DERR_INVALIDCALL;
    streams_[stream].frequency = setting;
    Record("SetStreamSourceFreq", "%u,0x%X", stream, setting);
    return D3D_OK;
}

HRESULT Device::GetStreamSourceFreq(UINT stream, UINT* setting) {
    if (stream >= kStreams || !setting)
        return D3DERR_INVALIDCALL;
    *setting = streams_[stream].frequency;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer) {
    IndexBuffer* ib = nullptr;
    if (buffer && !(ib = Ours<IndexBuffer>(this, buffer)))
        return D3DERR_INVALIDCALL;
    // Null unbinds the buffer, after which DrawIndexedPrimitive refuses to draw.
    Rebind(indices_, ib);
    Record("SetIndices", "%u", ib ? ib->Id() : 0);
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** buffer) {
    return HandOut(indices_, buffer);
}

} // namespace Platform::D3D9
