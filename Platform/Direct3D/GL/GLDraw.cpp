// Drawing through the OpenGL back end: vertex input from the FVF or the
// declaration, the fixed-function key and its uniforms, and the raster state
// (depth, stencil, blending, culling, masks, bias, viewport, scissor). Render
// states are re-applied only when they changed since the last draw.
#include "Direct3D/GL/GLBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform::D3D9::GL {

namespace {

// One vertex attribute as both front ends describe it: where its bytes lie (stream and byte offset
// in the vertex), how they are encoded, and which attribute of the programs receives them.
// SetUpVertices reads arrays of these without caring whether an FVF or a declaration made them.
struct Element {
    UINT stream;
    UINT offset;
    BYTE type; // D3DDECLTYPE
    GLuint location;
};

// The elements the fixed-function pipeline reads, from an FVF code.
UINT ElementsOfFvf(DWORD fvf, Element* out, bool* pretransformed) {
    // An FVF has no offsets of its own: they follow from the fixed order position, normal, point
    // size, diffuse, specular, coordinates. So the blocks below must stay in this order and each
    // must advance `offset` by its size. XYZ, normal, diffuse and one 2D coordinate set give
    // offsets 0, 12, 24 and 28, a 32-byte vertex. At most 13 elements come out, all on stream 0.
    UINT n = 0, offset = 0;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    *pretransformed = position == D3DFVF_XYZRHW;
    if (position == D3DFVF_XYZRHW || position == D3DFVF_XYZW) {
        out[n++] = {0, offset, D3DDECLTYPE_FLOAT4, kPosition};
        offset += 16;
    } else if (position) {
        out[n++] = {0, offset, D3DDECLTYPE_FLOAT3, kPosition};
        offset += 12;
        // The blend weights are skipped by size only, so that what follows them is read at the
        // right place. The codes XYZB1 to XYZB5 go up in steps of 2: XYZB3 gives 4 / 2 + 1 = 3
        // weights, 12 bytes, and a normal after it starts at 24.
        if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5)
            offset += 4 * ((position - D3DFVF_XYZB1) / 2 + 1); // blend weights: not used
    }
    if (fvf & D3DFVF_NORMAL) {
        out[n++] = {0, offset, D3DDECLTYPE_FLOAT3, kNormal};
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        out[n++] = {0, offset, D3DDECLTYPE_FLOAT1, kPointSize};
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        out[n++] = {0, offset, D3DDECLTYPE_D3DCOLOR, kDiffuse};
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        out[n++] = {0, offset, D3DDECLTYPE_D3DCOLOR, kSpecular};
        offset += 4;
    }
    // The count field can hold more than the eight sets Direct3D defines, and there are coordinate
    // locations for eight only, hence the limit.
    const UINT sets = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (UINT i = 0; i < sets; ++i) {
        // Each set has a 2-bit size code from bit 16 up, and code 0 means two floats, not one. The
        // table is therefore in code order (2, 3, 4, 1 floats) and must not be sorted by size.
        static const BYTE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                       D3DDECLTYPE_FLOAT1};
        const BYTE type = kTypes[(fvf >> (16 + 2 * i)) & 3];
        out[n++] = {0, offset, type, kTexCoord0 + i};
        offset += DeclTypeSize(type);
    }
    return n;
}

// Maps declaration usages to attribute locations, dropping what the programs have no attribute
// for. Offsets and streams come from the declaration as given, so gaps between elements and
// several streams are fine. Returns the number of elements written.
UINT ElementsOfDeclaration(const VertexDeclaration& declaration, Element* out,
                           bool* pretransformed) {
    UINT n = 0;
    *pretransformed = false;
    for (const D3DVERTEXELEMENT9& e : declaration.Elements()) {
        GLuint location;
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITIONT:
            *pretransformed = true;
            [[fallthrough]];
        case D3DDECLUSAGE_POSITION:
            // Only the first position is used; a second one, as tweened meshes carry, has no
            // location.
            if (e.UsageIndex)
                continue;
            location = kPosition;
            break;
        case D3DDECLUSAGE_NORMAL:
            location = kNormal;
            break;
        case D3DDECLUSAGE_PSIZE:
            location = kPointSize;
            break;
        case D3DDECLUSAGE_COLOR:
            if (e.UsageIndex > 1)
                continue;
            // COLOR 0 is the diffuse colour and COLOR 1 the specular one, the same two locations
            // the FVF path fills.
            location = e.UsageIndex ? kSpecular : kDiffuse;
            break;
        case D3DDECLUSAGE_TEXCOORD:
            if (e.UsageIndex > 7)
                continue;
            location = kTexCoord0 + e.UsageIndex;
            break;
        case D3DDECLUSAGE_TANGENT:
            location = kTangent;
            break;
        case D3DDECLUSAGE_BINORMAL:
            location = kBinormal;
            break;
        default:
            continue;
        }
        // Drops second normals, point sizes, tangents and binormals, which would otherwise land on
        // the location of the first. Specular and the coordinate sets are let through because
        // their usage index has already chosen the location. The range test relies on the
        // coordinate locations lying together, with kTangent after them.
        if (e.UsageIndex && location != kSpecular &&
            (location < kTexCoord0 || location >= kTangent))
            continue;
        if (n < kAttributeCount)
            out[n++] = {e.Stream, e.Offset, e.Type, location};
    }
    return n;
}

// Components, type and normalisation of a declaration type.
void AttributeFormat(BYTE type, GLint* size, GLenum* glType, GLboolean* normalized) {
    *normalized = GL_FALSE;
    // Formats not marked normalised reach the program as plain numbers: a UBYTE4 byte of 255
    // arrives as 255.0, a UBYTE4N one as 1.0. For D3DCOLOR the size is the token GL_BGRA, which
    // puts the blue-first bytes in RGBA order and which OpenGL accepts only with normalisation on.
    // The packed 10-bit types must be given as four components. Half-float four-vectors take the
    // default branch.
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
        *size = 1, *glType = GL_FLOAT;
        break;
    case D3DDECLTYPE_FLOAT2:
        *size = 2, *glType = GL_FLOAT;
        break;
    case D3DDECLTYPE_FLOAT3:
        *size = 3, *glType = GL_FLOAT;
        break;
    case D3DDECLTYPE_FLOAT4:
        *size = 4, *glType = GL_FLOAT;
        break;
    case D3DDECLTYPE_D3DCOLOR:
        *size = GL_BGRA, *glType = GL_UNSIGNED_BYTE, *normalized = GL_TRUE;
        break;
    case D3DDECLTYPE_UBYTE4:
        *size = 4, *glType = GL_UNSIGNED_BYTE;
        break;
    case D3DDECLTYPE_SHORT2:
        *size = 2, *glType = GL_SHORT;
        break;
    case D3DDECLTYPE_SHORT4:
        *size = 4, *glType = GL_SHORT;
        break;
    case D3DDECLTYPE_UBYTE4N:
        *size = 4, *glType = GL_UNSIGNED_BYTE, *normalized = GL_TRUE;
        break;
    case D3DDECLTYPE_SHORT2N:
        *size = 2, *glType = GL_SHORT, *normalized = GL_TRUE;
        break;
    case D3DDECLTYPE_SHORT4N:
        *size = 4, *glType = GL_SHORT, *normalized = GL_TRUE;
        break;
    case D3DDECLTYPE_USHORT2N:
        *size = 2, *glType = GL_UNSIGNED_SHORT, *normalized = GL_TRUE;
        break;
    case D3DDECLTYPE_USHORT4N:
        *size = 4, *glType = GL_UNSIGNED_SHORT, *normalized = GL_TRUE;
        break;
    case D3DDECLTYPE_UDEC3:
        *size = 4, *glType = GL_UNSIGNED_INT_2_10_10_10_REV;
        break;
    case D3DDECLTYPE_DEC3N:
        *size = 4, *glType = GL_INT_2_10_10_10_REV, *normalized = GL_TRUE;
        break;
    case D3DDECLTYPE_FLOAT16_2:
        *size = 2, *glType = GL_HALF_FLOAT;
        break;
    default:
        *size = 4, *glType = GL_HALF_FLOAT;
        break;
    }
}

// Triangle lists, and any value outside the enumeration, take the default.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

// Both APIs number the eight comparisons in the same order, from 1 in Direct3D and from GL_NEVER
// in OpenGL, so a shift is enough: D3DCMP_LESSEQUAL, 4, gives GL_NEVER + 3, which is GL_LEQUAL. A
// value outside 1..8, such as 0, passes everything.
GLenum CompareFunction(DWORD func) {
    return func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS ? GL_NEVER + (func - D3DCMP_NEVER)
                                                         : GL_ALWAYS;
}

// The names cross over: Direct3D's plain INCR and DECR wrap round, while OpenGL's plain GL_INCR
// and GL_DECR saturate. Pairing them by name would swap the two behaviours. Unknown values keep
// the stencil.
GLenum StencilOperation(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// A blend factor; `destAlpha` false when the target has no alpha channel,
// where Direct3D reads the destination alpha as 1.
GLenum BlendFactor(DWORD blend, bool destAlpha) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return destAlpha ? GL_DST_ALPHA : GL_ONE;
    case D3DBLEND_INVDESTALPHA:
        return destAlpha ? GL_ONE_MINUS_DST_ALPHA : GL_ZERO;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: // min(As, 1 - Ad), and Ad reads as 1 without alpha
        return destAlpha ? GL_SRC_ALPHA_SATURATE : GL_ZERO;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// Resolves a source and destination pair together, because a "both" source makes the given
// destination factor irrelevant. ApplyRasterState calls it once for colour and again for alpha
// when the alpha factors are separate.
void BlendFactors(DWORD source, DWORD dest, bool destAlpha, GLenum* s, GLenum* d) {
    // The "both" factors set the destination factor too.
    if (source == D3DBLEND_BOTHSRCALPHA) {
        *s = GL_SRC_ALPHA, *d = GL_ONE_MINUS_SRC_ALPHA;
    } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
        *s = GL_ONE_MINUS_SRC_ALPHA, *d = GL_SRC_ALPHA;
    } else {
        *s = BlendFactor(source, destAlpha), *d = BlendFactor(dest, destAlpha);
    }
}

GLenum BlendEquation(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Direct3D passes float render states as their bit pattern in a DWORD; 0x3F800000 is 1.0. A cast
// would convert the integer value instead, and memcpy reads the bits without breaking the aliasing
// rules.
float AsFloat(DWORD bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Unpacks 0xAARRGGBB into red, green, blue, alpha floats in 0..1. 0x80FF0000 gives 1, 0, 0 and
// about 0.502. `out` must have room for four floats.
void ColorOf(D3DCOLOR c, float* out) {
    out[0] = static_cast<float>((c >> 16) & 255) / 255.f;
    out[1] = static_cast<float>((c >> 8) & 255) / 255.f;
    out[2] = static_cast<float>(c & 255) / 255.f;
    out[3] = static_cast<float>(c >> 24) / 255.f;
}

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}

// A transform that was never set reads as identity. The result refers either to the shared
// identity or to the state block's own entry, so it must not be kept across a change to the
// block's transforms.
const D3DMATRIX& TransformOf(const DeviceStateBlock& s, DWORD which) {
    static const D3DMATRIX kIdentity = Identity();
    auto it = s.transforms.find(which);
    return it == s.transforms.end() ? kIdentity : it->second;
}

// Row-vector product a * b, as Direct3D composes transforms.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}

// The transpose of the inverse of the upper 3x3, laid out row-major.
void NormalMatrix(const D3DMATRIX& m, float* out) {
    // Normals must be transformed by the inverse transpose, or a non-uniform scale would tilt them
    // off their surface. Scaling x by 2 gives 0.5, 1, 1 on the diagonal. The lengths change too;
    // this function doesn't restore them.
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31,
                h = m._32, i = m._33;
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    // A matrix that flattens space has no inverse. The factor 0 then makes the whole result zero
    // instead of filling it with infinities.
    const float k = std::fabs(det) > 1e-20f ? 1.f / det : 0.f;
    // inverse = adjugate / det; its transpose is the cofactor matrix / det.
    const float cof[9] = {A,
                          B,
                          C,
                          -(b * i - c * h),
                          a * i - c * g,
                          -(a * h - b * g),
                          b * f - c * e,
                          -(a * f - c * d),
                          a * e - b * d};
    for (int n = 0; n < 9; ++n)
        out[n] = cof[n] * k;
}

} // namespace

// ---- Vertex input ------------------------------------------------------------------------------
bool Backend::SetUpVertices(const DrawCall& call, PipelineKey& key, GLint* firstVertex) {
    // Does two jobs in one pass: it brings the vertex array object in line with this draw, and
    // records in `key` which inputs the vertices have. The format, buffer and divisor caches
    // mirror that object, so a change made to it elsewhere has to update them too. The array size
    // covers the FVF's 13 elements and the declaration's limit of kAttributeCount.
    Element elements[kAttributeCount + 8];
    bool pretransformed = false;
    UINT count;
    // A declaration takes precedence; the FVF counts only when none is set.
    if (VertexDeclaration* declaration = device_->Declaration())
        count = ElementsOfDeclaration(*declaration, elements, &pretransformed);
    else
        count = ElementsOfFvf(device_->Current().fvf, elements, &pretransformed);
    key.pretransformed = pretransformed;
    *firstVertex = call.indexed ? 0 : static_cast<GLint>(call.startVertex);
    // Program memory goes through one streaming buffer, re-specified per draw.
    if (call.userVertices) {
        // Indices into program memory count from its first vertex, not from minVertex, so
        // everything up to the last vertex used is uploaded. With minVertex 10 and numVertices 4
        // that is 14 vertices, or 448 bytes at a stride of 32.
        const UINT vertices = call.indexed ? call.minVertex + call.numVertices : call.vertexCount;
        glNamedBufferData(streamBuffer_, static_cast<GLsizeiptr>(vertices) * call.userStride,
                          call.userVertices, GL_STREAM_DRAW);
        *firstVertex = 0;
    }
    // A tag per attribute location for this draw, 0 meaning not supplied. An element skipped
    // below, for want of a buffer or because its stream is out of range, leaves its tag at 0 and
    // so counts as absent.
    uint32_t wanted[kAttributeCount] = {};
    for (UINT i = 0; i < count; ++i) {
        const Element& e = elements[i];
        if (e.stream >= kStreams)
            continue;
        GLuint buffer;
        GLintptr offset;
        GLsizei stride;
        GLuint divisor = 0;
        if (call.userVertices) {
            // Program memory supplies a single stream, so elements on other streams have nothing
            // to read from.
            if (e.stream != 0)
                continue;
            buffer = streamBuffer_, offset = 0, stride = static_cast<GLsizei>(call.userStride);
        } else {
            StreamBinding stream = device_->Stream(e.stream);
            if (!stream.buffer)
                continue;
            buffer = BufferOf(*stream.buffer, stream.buffer->Data(), stream.buffer->Size());
            offset = stream.offset, stride = static_cast<GLsizei>(stream.stride);
            // A stream of instance data advances once per instance (its
            // frequency's count of instances per element is taken as 1).
            if (stream.frequency & D3DSTREAMSOURCE_INSTANCEDATA)
                divisor = 1;
        }
        StreamSource& bound = streamSources_[e.stream];
        // Several elements usually share a stream; after the first one has bound it, the others
        // find it unchanged. For program memory the buffer name stays the same when its storage is
        // re-specified, so the binding stays good from draw to draw.
        if (bound.buffer != buffer || bound.offset != offset || bound.stride != stride) {
            bound.buffer = buffer, bound.offset = offset, bound.stride = stride;
            glVertexArrayVertexBuffer(vertexArray_, e.stream, buffer, offset, stride);
        }
        // The divisor belongs to the binding and outlives the draw. Comparing it on ordinary
        // streams too, where it is 0, is what turns instancing off again after an instanced draw
        // used the same stream.
        if (bound.divisor != divisor) {
            bound.divisor = divisor;
            glVertexArrayBindingDivisor(vertexArray_, e.stream, divisor);
        }
        // Packs type, offset and stream into one comparable number. The added 1 keeps a FLOAT1
        // (type 0) at offset 0 of stream 0 from looking like an absent attribute. A FLOAT3, type
        // 2, at offset 12 of stream 0 gives 3 + 3072 = 3075.
        wanted[e.location] = 1u + e.type + (e.offset << 8) + (e.stream << 24);
        switch (e.location) {
        case kNormal:
            key.normal = true;
            break;
        case kDiffuse:
            key.diffuse = true;
            break;
        case kSpecular:
            key.specular = true;
            break;
        case kPointSize:
            key.pointSize = true;
            break;
        default: // tangents and binormals feed shaders only
            if (e.location >= kTexCoord0 && e.location < kTangent) {
                GLint size;
                GLenum type;
                GLboolean normalized;
                AttributeFormat(e.type, &size, &type, &normalized);
                // GL_BGRA is a token, not a count, and stands for four components; stored as it
                // is, it would not fit the byte.
                key.coordSize[e.location - kTexCoord0] =
                    static_cast<uint8_t>(size == GL_BGRA ? 4 : size);
            }
        }
    }
    // The formats are set in a second pass, once the tags are known, and only where the tag
    // differs from what the vertex array already holds. Draws that share a vertex layout make no
    // format calls here.
    for (UINT i = 0; i < count; ++i) {
        const Element& e = elements[i];
        if (!wanted[e.location] || attributeFormats_[e.location] == wanted[e.location])
            continue;
        GLint size;
        GLenum type;
        GLboolean normalized;
        AttributeFormat(e.type, &size, &type, &normalized);
        // A remembered tag of 0 means the attribute is disabled, so it needs enabling only when
        // coming from that state, not on a mere change of format.
        if (!attributeFormats_[e.location])
            glEnableVertexArrayAttrib(vertexArray_, e.location);
        glVertexArrayAttribFormat(vertexArray_, e.location, size, type, normalized, e.offset);
        glVertexArrayAttribBinding(vertexArray_, e.location, e.stream);
        attributeFormats_[e.location] = wanted[e.location];
    }
    for (GLuint location = 0; location < kAttributeCount; ++location)
        if (attributeFormats_[location] && !wanted[location]) {
            // An attribute left enabled from an earlier draw would go on fetching from that draw's
            // buffer, with that draw's layout. Once disabled, the program reads the attribute's
            // constant value instead.
            glDisableVertexArrayAttrib(vertexArray_, location);
            attributeFormats_[location] = 0;
        }
    // Without a position nothing can be drawn, and Draw stops there. The vertex array has been
    // updated by then all the same, with the caches in step.
    return wanted[kPosition] != 0;
}

// ---- Fixed-function key
// ---------------------------------------------------------------------------
namespace {

// Border addressing the program works out (see BorderBits): only where the
// format's channel mapping is not the identity, which OpenGL would apply to the
// border colour too.
uint8_t BorderOf(const std::array<DWORD, kSamplerStateCount>& sampler, const TextureFormat& f) {
    constexpr std::array<GLint, 4> identity{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    if (f.swizzle == identity)
        return 0;
    // The result packs which axes use the border, the filters and the channels fixed to one.
    // ApplySampler sees a non-zero value and sets OpenGL's own border to 0, and SetUniforms sends
    // the real colour.
    uint8_t bits = 0;
    if (sampler[D3DSAMP_ADDRESSU] == D3DTADDRESS_BORDER)
        bits |= kBorderU;
    if (sampler[D3DSAMP_ADDRESSV] == D3DTADDRESS_BORDER)
        bits |= kBorderV;
    // The filter and channel bits matter only together with a border axis. Leaving them out
    // otherwise keeps the key the same for textures that merely differ in filtering.
    if (!bits)
        return 0;
    // Anisotropic is numbered above linear and counts as linear here, as it does in ApplySampler.
    if (sampler[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR)
        bits |= kBorderMagLinear;
    if (sampler[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR)
        bits |= kBorderMinLinear;
    // Notes the channels the format fills with a constant one. For a format without alpha, whose
    // fourth swizzle entry is GL_ONE, that is the bit at kBorderOneShift + 3.
    for (unsigned c = 0; c < 4; ++c)
        if (f.swizzle[c] == GL_ONE)
            bits |= static_cast<uint8_t>(1u << (kBorderOneShift + c));
    return bits;
}

// Reduces the render and stage states to what selects a program. The key must come in zeroed, with
// the vertex inputs from SetUpVertices and `points` already set; fields of a feature that is off
// are mostly left at zero, so that the states behind it don't split the key.
void BuildKey(const Device& device, PipelineKey& key) {
    const DeviceStateBlock& s = device.Current();
    const auto& rs = s.renderStates;
    if (!key.pretransformed && rs[D3DRS_LIGHTING]) {
        key.lighting = true;
        key.colorVertex = rs[D3DRS_COLORVERTEX] != 0;
        key.diffuseSource = static_cast<uint8_t>(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
        key.ambientSource = static_cast<uint8_t>(rs[D3DRS_AMBIENTMATERIALSOURCE]);
        key.specularSource = static_cast<uint8_t>(rs[D3DRS_SPECULARMATERIALSOURCE]);
        key.emissiveSource = static_cast<uint8_t>(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
        key.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        key.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
        // Slots are handed out in the order of the enabled lights, skipping those that were never
        // defined and those beyond kLights. SetUniforms repeats this walk, and the two must skip
        // alike or a light's type and its values would part. With lights 0, 3 and 5 enabled and 3
        // undefined, light 5 gets slot 1.
        unsigned slot = 0;
        for (DWORD index : s.enabledLights) {
            auto light = s.lights.find(index);
            if (slot < kLights && light != s.lights.end())
                key.lightType[slot++] = static_cast<uint8_t>(light->second.Type);
        }
    }
    key.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    key.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    if (!key.pretransformed)
        key.clipPlanes = static_cast<uint8_t>(rs[D3DRS_CLIPPLANEENABLE] & 0x3F);
    // Table fog wins over vertex fog when both are set. With neither, or with vertex fog on
    // screen-space vertices, which have no eye distance to work from, the fog factor is taken from
    // the specular colour's alpha.
    if (rs[D3DRS_FOGENABLE]) {
        if (rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) {
            key.fog = FogKind::Table, key.fogMode = static_cast<uint8_t>(rs[D3DRS_FOGTABLEMODE]);
            // With W-fog (the adapter has the cap) the projection decides, even for
            // screen-space vertices: perspective gives eye depth w, affine device z.
            const D3DMATRIX& p = TransformOf(s, D3DTS_PROJECTION);
            // An affine projection has 0, 0, 0, 1 as its fourth column and leaves w at 1 for every
            // vertex, so w would carry no depth. The usual perspective matrix has _34 = 1 and _44
            // = 0, and w is then the eye depth.
            key.fogFromW = !(p._14 == 0.f && p._24 == 0.f && p._34 == 0.f && p._44 == 1.f);
        } else if (rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE && !key.pretransformed) {
            key.fog = FogKind::Vertex;
            key.fogMode = static_cast<uint8_t>(rs[D3DRS_FOGVERTEXMODE]);
            key.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
        } else {
            key.fog = FogKind::Specular;
        }
    }
    // Comparison codes start at 1, so 0 is free to mean that there is no alpha test; SetUniforms
    // relies on this.
    if (rs[D3DRS_ALPHATESTENABLE])
        key.alphaFunc = static_cast<uint8_t>(rs[D3DRS_ALPHAFUNC]);
    // Point-sprite coordinates replace the stages' own on point primitives only.
    key.pointSprite = key.points && rs[D3DRS_POINTSPRITEENABLE] != 0;
    key.pointScale = rs[D3DRS_POINTSCALEENABLE] != 0;
    for (unsigned i = 0; i < kStages; ++i) {
        const auto& ts = s.stageStates[i];
        // The first disabled stage ends the cascade, even if later ones are set up. `key.stages`
        // is thus the number of leading active stages, and 0 when stage 0 is disabled.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE)
            break;
        StageKey& st = key.stage[i];
        st.colorOp = static_cast<uint8_t>(ts[D3DTSS_COLOROP]);
        st.colorArg[0] = static_cast<uint8_t>(ts[D3DTSS_COLORARG0]);
        st.colorArg[1] = static_cast<uint8_t>(ts[D3DTSS_COLORARG1]);
        st.colorArg[2] = static_cast<uint8_t>(ts[D3DTSS_COLORARG2]);
        st.alphaOp = static_cast<uint8_t>(ts[D3DTSS_ALPHAOP]);
        st.alphaArg[0] = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG0]);
        st.alphaArg[1] = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG1]);
        st.alphaArg[2] = static_cast<uint8_t>(ts[D3DTSS_ALPHAARG2]);
        st.resultTemp = ts[D3DTSS_RESULTARG] == D3DTA_TEMP;
        if (auto* texture = dynamic_cast<BaseTextureCore*>(device.BoundTexture(i))) {
            const TextureFormat format = LookUpFormat(texture->Format());
            // The face count is asked first, so a cube texture is a cube whatever its format; only
            // the others are told apart by having a depth format.
            st.texture = texture->Faces() == 6 ? TextureKind::Cube
                         : format.depth        ? TextureKind::Shadow
                                               : TextureKind::Flat;
            if (st.texture == TextureKind::Flat)
                st.border = BorderOf(s.samplerStates[i], format);
        }
        // The low bits name the coordinate set and the high half the generation mode: 0x00020001
        // is set 1 with mode 2. The cast to CoordGen relies on that enumeration using Direct3D's
        // numbers; modes past SphereMap pass the coordinates through.
        const DWORD index = ts[D3DTSS_TEXCOORDINDEX];
        st.coordSet = static_cast<uint8_t>(index & 7);
        const DWORD generation = (index >> 16) & 7;
        st.coordGen = generation <= static_cast<DWORD>(CoordGen::SphereMap)
                          ? static_cast<CoordGen>(generation)
                          : CoordGen::PassThrough;
        // The low three bits count the transformed components, 0 meaning no texture matrix, and
        // projection is a separate flag. COUNT3 with PROJECTED, 259, gives a transform of 3 and
        // `projected` set.
        const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
        st.transform = static_cast<uint8_t>(flags & 7);
        st.projected = (flags & D3DTTFF_PROJECTED) != 0;
        key.stages = static_cast<uint8_t>(i + 1);
    }
}

} // namespace

// ---- State
// ------------------------------------------------------------------------------------------
void Backend::ApplyRasterState(bool pretransformed) {
    // Compares the whole render-state block with the one last applied, so changing any state, even
    // one used only by uniforms, sets everything again. Whether the vertices are pretransformed
    // and whether a depth surface is bound take part because they alter the outcome without any
    // render state changing. Code that touches this OpenGL state elsewhere must clear
    // statesValid_.
    const DeviceStateBlock& s = device_->Current();
    const auto& rs = s.renderStates;
    const bool noDepth = boundDepth_ == nullptr;
    if (statesValid_ && appliedPretransformed_ == pretransformed && appliedNoDepth_ == noDepth &&
        std::memcmp(appliedStates_.data(), rs.data(), sizeof(DWORD) * kRenderStateCount) == 0)
        return;
    statesValid_ = true;
    appliedPretransformed_ = pretransformed;
    appliedNoDepth_ = noDepth;
    appliedStates_ = rs;

    // Turning the depth test off also stops depth writes in OpenGL, whatever the depth mask says,
    // which matches Direct3D with ZENABLE off.
    if (!noDepth && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunction(rs[D3DRS_ZFUNC]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    // Screen-space vertices are never cut at depth 0 or 1: overlays the engine
    // places at "near clip + 1" must still show, so their depth is clamped.
    if (pretransformed)
        glEnable(GL_DEPTH_CLAMP);
    else
        glDisable(GL_DEPTH_CLAMP);

    switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_POINT:
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        break;
    case D3DFILL_WIREFRAME:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        break;
    default:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        break;
    }
    // Clockwise is OpenGL's front here (see Attach).
    switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE), glCullFace(GL_FRONT);
        break;
    case D3DCULL_CCW:
        glEnable(GL_CULL_FACE), glCullFace(GL_BACK);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }

    // Blending: destination alpha reads as 1 on targets without alpha.
    bool destAlpha = true;
    if (Surface* target = boundTargets_[0]) {
        const D3DFORMAT f = target->Format();
        // Formats without alpha have to be named here, as the image behind one may still hold an
        // alpha channel, which blending would then read. With no first target, destAlpha stays
        // true.
        destAlpha = f != D3DFMT_X8R8G8B8 && f != D3DFMT_X1R5G5B5 && f != D3DFMT_R5G6B5 &&
                    f != D3DFMT_X8B8G8R8 && f != D3DFMT_X4R4G4B4;
    }
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        GLenum src, dst, srcAlpha, dstAlpha;
        BlendFactors(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], destAlpha, &src, &dst);
        GLenum equation = BlendEquation(rs[D3DRS_BLENDOP]), equationAlpha = equation;
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            BlendFactors(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], destAlpha, &srcAlpha,
                         &dstAlpha);
            equationAlpha = BlendEquation(rs[D3DRS_BLENDOPALPHA]);
        } else {
            // Colour factors can be reused for alpha as they are: OpenGL takes their alpha
            // component there, so GL_SRC_COLOR acts as the source alpha.
            srcAlpha = src, dstAlpha = dst;
        }
        glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
        glBlendEquationSeparate(equation, equationAlpha);
        float factor[4];
        ColorOf(rs[D3DRS_BLENDFACTOR], factor);
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    } else {
        glDisable(GL_BLEND);
    }

    // The bits are red 1, green 2, blue 4 and alpha 8, so a mask of 7 keeps the target's alpha.
    // Each of the four targets has its own mask.
    const DWORD masks[4] = {rs[D3DRS_COLORWRITEENABLE], rs[D3DRS_COLORWRITEENABLE1],
                            rs[D3DRS_COLORWRITEENABLE2], rs[D3DRS_COLORWRITEENABLE3]};
    for (GLuint i = 0; i < 4; ++i)
        glColorMaski(i, (masks[i] & 1) != 0, (masks[i] & 2) != 0, (masks[i] & 4) != 0,
                     (masks[i] & 8) != 0);

    if (!noDepth && rs[D3DRS_STENCILENABLE]) {
        glEnable(GL_STENCIL_TEST);
        const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
        const GLuint mask = rs[D3DRS_STENCILMASK];
        // Direct3D's first set applies to clockwise faces, the CCW_ set to the others
        // when two-sided stencil is on.
        glStencilFuncSeparate(GL_FRONT, CompareFunction(rs[D3DRS_STENCILFUNC]), ref, mask);
        glStencilOpSeparate(GL_FRONT, StencilOperation(rs[D3DRS_STENCILFAIL]),
                            StencilOperation(rs[D3DRS_STENCILZFAIL]),
                            StencilOperation(rs[D3DRS_STENCILPASS]));
        // OpenGL keeps separate state for back faces, so it must be written in one-sided mode too,
        // as a copy of the front's; otherwise the values of an earlier two-sided draw would stay
        // in force. The reference and the masks are common to both sides.
        const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
        glStencilFuncSeparate(
            GL_BACK, CompareFunction(rs[twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref,
            mask);
        glStencilOpSeparate(
            GL_BACK, StencilOperation(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
            StencilOperation(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
            StencilOperation(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    // Direct3D's constant bias is in depth units whatever the depth format: the
    // programs add it to the depth (uDepthBias). OpenGL's offset units are steps
    // of the format, so only the slope-scaled part goes through it.
    const float slope = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    // All three offsets are switched together because OpenGL has one for each polygon mode, and
    // the fill mode above may have chosen lines or points.
    if (slope != 0.f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glEnable(GL_POLYGON_OFFSET_POINT);
        glPolygonOffset(slope, 0.f);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glDisable(GL_POLYGON_OFFSET_POINT);
    }
    // User clip planes apply to transformed vertices only (their programs write
    // the distances).
    for (GLenum i = 0; i < 6; ++i) {
        if (!pretransformed && (rs[D3DRS_CLIPPLANEENABLE] & (1u << i)))
            glEnable(GL_CLIP_DISTANCE0 + i);
        else
            glDisable(GL_CLIP_DISTANCE0 + i);
    }
    // Viewport and scissor follow.
    appliedViewport_.Width = 0;
}

// Has to run after ApplyRasterState, which sets the remembered width to 0 to force the viewport to
// be sent again. The viewport, depth range and scissor are each compared with what was last sent,
// so an unchanged draw makes no calls.
void Backend::ApplyViewport(bool pretransformed) {
    const DeviceStateBlock& s = device_->Current();
    const D3DVIEWPORT9& v = s.viewport;
    if (appliedViewport_.Width == 0 || std::memcmp(&appliedViewport_, &v, sizeof v) != 0) {
        appliedViewport_ = v;
        // Aimed at the target's image, which may be drawn smaller (DrawScale).
        const RECT r = targetScale_.Rect(RECT{static_cast<LONG>(v.X), static_cast<LONG>(v.Y),
                                              static_cast<LONG>(v.X + v.Width),
                                              static_cast<LONG>(v.Y + v.Height)});
        glViewport(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    // Pre-transformed z is the depth itself; transformed z is mapped to MinZ..MaxZ.
    const float nearZ = pretransformed ? 0.f : v.MinZ, farZ = pretransformed ? 1.f : v.MaxZ;
    if (depthRange_[0] != nearZ || depthRange_[1] != farZ) {
        depthRange_[0] = nearZ, depthRange_[1] = farZ;
        glDepthRangef(nearZ, farZ);
    }
    const bool scissor = s.renderStates[D3DRS_SCISSORTESTENABLE] != 0;
    const RECT& r = s.scissor;
    // While the test is off, changes to the rectangle are ignored; turning it on differs from
    // scissorApplied_ and so sends the current one.
    if (!scissorValid_ || scissor != scissorApplied_ ||
        (scissor && std::memcmp(&r, &scissorRect_, sizeof r) != 0)) {
        scissorValid_ = true;
        scissorApplied_ = scissor;
        scissorRect_ = r;
        if (scissor) {
            const RECT m = targetScale_.Rect(r);
            glEnable(GL_SCISSOR_TEST);
            // An inverted rectangle, say left 120 and right 100, becomes empty and nothing is
            // drawn. A negative size would be an OpenGL error and leave the previous scissor in
            // place.
            glScissor(m.left, m.top, std::max(0L, static_cast<long>(m.right - m.left)),
                      std::max(0L, static_cast<long>(m.bottom - m.top)));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }
}

void Backend::ApplySampler(UINT stage, const StageKey& key) {
    const auto& states = device_->Current().samplerStates[stage];
    // These two facts come from the texture and the key, not from the sampler states. Without them
    // in the comparison, swapping a colour texture for a depth texture under equal states would
    // leave the depth comparison off.
    const uint8_t variant =
        static_cast<uint8_t>((key.texture == TextureKind::Shadow ? 1 : 0) | (key.border ? 2 : 0));
    if (samplerValid_[stage] && samplerStates_[stage] == states &&
        samplerVariants_[stage] == variant)
        return;
    samplerValid_[stage] = true;
    samplerStates_[stage] = states;
    samplerVariants_[stage] = variant;
    const GLuint sampler = samplers_[stage];
    auto address = [](DWORD mode) -> GLint {
        switch (mode) {
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE:
            return GL_MIRROR_CLAMP_TO_EDGE;
        default:
            return GL_REPEAT;
        }
    };
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address(states[D3DSAMP_ADDRESSU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address(states[D3DSAMP_ADDRESSV]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, address(states[D3DSAMP_ADDRESSW]));
    // Where the program adds the border (key.border) OpenGL's border is 0.
    float border[4] = {0.f, 0.f, 0.f, 0.f};
    if (!key.border)
        ColorOf(states[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    // A depth texture answers whether the coordinate's z lies at or before its depth.
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE,
                        key.texture == TextureKind::Shadow ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    const bool magLinear = states[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
    const bool minLinear = states[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    GLint minFilter;
    // MAXMIPLEVEL names the largest level used, with or without a mip filter:
    // without one, that level alone is sampled.
    const auto maxLevel = static_cast<float>(states[D3DSAMP_MAXMIPLEVEL]);
    // 1000 is OpenGL's own default for the largest level of detail, in effect no limit.
    float maxLod = 1000.f;
    switch (states[D3DSAMP_MIPFILTER]) {
    case D3DTEXF_NONE:
        minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
        // The plain filters read only the base level, so a mipmap filter is needed to reach
        // another one. With MAXMIPLEVEL 2 the smallest and largest level of detail both become 2,
        // which pins sampling to level 2.
        if (maxLevel > 0.f) {
            minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            maxLod = maxLevel;
        }
        break;
    case D3DTEXF_POINT:
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        break;
    default:
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        break;
    }
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, maxLevel);
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, maxLod);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, AsFloat(states[D3DSAMP_MIPMAPLODBIAS]));
    if (anisotropy_) {
        const bool anisotropic = states[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC ||
                                 states[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
        // OpenGL rejects an anisotropy below 1, and Direct3D's state may be 0. The value 1 is also
        // written when the filters aren't anisotropic, because the sampler object would otherwise
        // keep the last level.
        const float level = static_cast<float>(std::max<DWORD>(1, states[D3DSAMP_MAXANISOTROPY]));
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropic ? level : 1.f);
    }
}

// Works on the stages of the key; units past them are set to 0 so that no texture of an earlier
// draw stays bound. Mirror is called before the comparison, so an unchanged name saves only the
// bind.
void Backend::BindTextures(const PipelineKey& key) {
    for (UINT i = 0; i < kStages; ++i) {
        GLuint name = 0;
        if (i < key.stages && key.stage[i].texture != TextureKind::None) {
            // The pointer is used without a test because BuildKey names a texture kind only after
            // the same cast has succeeded for this stage.
            auto* texture = dynamic_cast<BaseTextureCore*>(device_->BoundTexture(i));
            TextureObject& object = Mirror(texture->AsResource());
            name = object.name;
            ApplySampler(i, key.stage[i]);
        }
        if (boundTextures_[i] != name) {
            boundTextures_[i] = name;
            glBindTextureUnit(i, name);
        }
    }
}

void Backend::SetUniforms(Program& p, const PipelineKey& key) {
    const DeviceStateBlock& s = device_->Current();
    const auto& rs = s.renderStates;
    UniformValues u;
    std::memset(&u, 0, sizeof u);
    const D3DVIEWPORT9& v = s.viewport;
    // A viewport of zero size counts as 1 pixel here, since both sizes are divided by below.
    const float vw = static_cast<float>(v.Width ? v.Width : 1),
                vh = static_cast<float>(v.Height ? v.Height : 1);
    u.viewport[0] = static_cast<float>(v.X), u.viewport[1] = static_cast<float>(v.Y);
    u.viewport[2] = vw, u.viewport[3] = vh;
    // Just under half a pixel right and down: Direct3D's pixel centres and its
    // top-left rule (see the screen-space case in GLPipeline.cpp).
    constexpr float kShift = 63.f / 64.f; // in NDC units per pixel pair
    // A viewport spans 2 NDC units, so half a pixel is 1 / width. At 640 wide the shift is
    // 0.984375 / 640, about 0.00154 against 0.00156 for the exact half. Minus is downwards in y.
    u.pixelOffset[0] = kShift / vw, u.pixelOffset[1] = -kShift / vh;
    ColorOf(rs[D3DRS_TEXTUREFACTOR], u.textureFactor);
    if (key.fog != FogKind::Off) {
        ColorOf(rs[D3DRS_FOGCOLOR], u.fogColor);
        const float start = AsFloat(rs[D3DRS_FOGSTART]), end = AsFloat(rs[D3DRS_FOGEND]);
        u.fogParams[0] = start, u.fogParams[1] = end,
        u.fogParams[2] = AsFloat(rs[D3DRS_FOGDENSITY]);
        // Stores the reciprocal of the fog span: a start of 10 and an end of 60 give 0.02. Equal
        // ends would divide by zero and give 0 instead.
        u.fogParams[3] = end != start ? 1.f / (end - start) : 0.f;
    }
    {
        // The viewport maps device depth 0..1 onto MinZ..MaxZ; the bias is added after.
        const float range = key.pretransformed ? 1.f : v.MaxZ - v.MinZ;
        // The division cancels the scaling the depth range applies later. A bias of 0.001 with
        // depths 0 to 0.5 is sent as 0.002 and comes out as 0.001 again. An empty or inverted
        // range counts as 1.
        u.depthBias = AsFloat(rs[D3DRS_DEPTHBIAS]) / (range > 0.f ? range : 1.f);
    }
    // The reference stays on the 0..255 scale and isn't divided down to 0..1.
    if (key.alphaFunc)
        u.alphaRef = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);
    if (key.points) {
        // Sizes are the target's pixels; its image may be drawn smaller.
        const float pixel = targetScale_.Identity() ? 1.f
                                                    : static_cast<float>(targetScale_.imageHeight) /
                                                          static_cast<float>(targetScale_.height);
        // If a 720-line target is drawn into a 360-line image, a size of 8 is sent as 4, and the
        // limits shrink with it. The distance factors below are ratios and stay as they are.
        u.pointParams[0] = AsFloat(rs[D3DRS_POINTSIZE]) * pixel;
        u.pointParams[1] = AsFloat(rs[D3DRS_POINTSIZE_MIN]) * pixel;
        u.pointParams[2] = AsFloat(rs[D3DRS_POINTSIZE_MAX]) * pixel;
        u.pointScale[0] = AsFloat(rs[D3DRS_POINTSCALE_A]);
        u.pointScale[1] = AsFloat(rs[D3DRS_POINTSCALE_B]);
        u.pointScale[2] = AsFloat(rs[D3DRS_POINTSCALE_C]);
    }
    for (unsigned i = 0; i < key.stages; ++i) {
        const StageKey& st = key.stage[i];
        const auto& ts = s.stageStates[i];
        if (st.colorOp == D3DTOP_BUMPENVMAP || st.colorOp == D3DTOP_BUMPENVMAPLUMINANCE) {
            u.bumpMatrix[i][0] = AsFloat(ts[D3DTSS_BUMPENVMAT00]);
            u.bumpMatrix[i][1] = AsFloat(ts[D3DTSS_BUMPENVMAT01]);
            u.bumpMatrix[i][2] = AsFloat(ts[D3DTSS_BUMPENVMAT10]);
            u.bumpMatrix[i][3] = AsFloat(ts[D3DTSS_BUMPENVMAT11]);
            u.bumpLuminance[i][0] = AsFloat(ts[D3DTSS_BUMPENVLSCALE]);
            u.bumpLuminance[i][1] = AsFloat(ts[D3DTSS_BUMPENVLOFFSET]);
        }
        // The matrices are copied in Direct3D's row order, 64 bytes for 16 floats, without
        // transposing. Pretransformed vertices get no texture transform even if the stage asks for
        // one.
        if (st.transform && !key.pretransformed)
            std::memcpy(u.textureMatrix[i], &TransformOf(s, D3DTS_TEXTURE0 + i).m[0][0], 64);
        if (st.border)
            ColorOf(s.samplerStates[i][D3DSAMP_BORDERCOLOR], u.borderColor[i]);
    }
    if (!key.pretransformed) {
        const D3DMATRIX& view = TransformOf(s, D3DTS_VIEW);
        // With row vectors the first transform stands on the left: world, then view, then
        // projection. The product without the projection is kept as well, because lighting works
        // in camera space and the normal matrix is derived from it.
        const D3DMATRIX worldView = Multiply(TransformOf(s, D3DTS_WORLD), view);
        const D3DMATRIX worldViewProj = Multiply(worldView, TransformOf(s, D3DTS_PROJECTION));
        std::memcpy(u.worldViewProj, &worldViewProj.m[0][0], 64);
        std::memcpy(u.worldView, &worldView.m[0][0], 64);
        NormalMatrix(worldView, u.normalMatrix);
        // User clip planes are given in world space, so the world matrix alone is needed besides
        // the combined ones, and only when a plane is on.
        if (key.clipPlanes) {
            std::memcpy(u.world, &TransformOf(s, D3DTS_WORLD).m[0][0], 64);
            std::memcpy(u.clipPlanes, s.clipPlanes.data(), sizeof u.clipPlanes);
        }
        if (key.lighting) {
            const D3DMATERIAL9& m = s.material;
            // Each copy takes the four consecutive floats r, g, b and a, starting at r.
            std::memcpy(u.materialDiffuse, &m.Diffuse.r, 16);
            std::memcpy(u.materialAmbient, &m.Ambient.r, 16);
            std::memcpy(u.materialSpecular, &m.Specular.r, 16);
            std::memcpy(u.materialEmissive, &m.Emissive.r, 16);
            u.materialPower = m.Power;
            ColorOf(rs[D3DRS_AMBIENT], u.ambient);
            unsigned slot = 0;
            for (DWORD index : s.enabledLights) {
                auto it = s.lights.find(index);
                // The same test as in BuildKey, so each light's values land in the slot whose type
                // the key holds.
                if (slot >= kLights || it == s.lights.end())
                    continue;
                const D3DLIGHT9& l = it->second;
                // Lights are given in world space; the programs light in camera space.
                const D3DVECTOR& q = l.Position;
                const D3DVECTOR& d = l.Direction;
                for (int c = 0; c < 3; ++c) {
                    // Row-vector products again: a position picks up the view's translation in row
                    // 3, a direction must not, or moving the camera would turn the light.
                    u.lightPosition[slot][c] =
                        q.x * view.m[0][c] + q.y * view.m[1][c] + q.z * view.m[2][c] + view.m[3][c];
                    u.lightDirection[slot][c] =
                        d.x * view.m[0][c] + d.y * view.m[1][c] + d.z * view.m[2][c];
                }
                // The programs take the unit vector towards the light.
                float* towards = u.lightDirection[slot];
                const float length = std::sqrt(towards[0] * towards[0] + towards[1] * towards[1] +
                                               towards[2] * towards[2]);
                // Normalises and reverses in one step: a camera-space direction of 0, 0, 2 becomes
                // 0, 0, -1. A zero direction, quite usual for point lights, stays zero instead of
                // dividing by zero.
                for (int c = 0; c < 3; ++c)
                    towards[c] = length > 0.f ? -towards[c] / length : 0.f;
                std::memcpy(u.lightDiffuse[slot], &l.Diffuse.r, 16);
                std::memcpy(u.lightSpecular[slot], &l.Specular.r, 16);
                std::memcpy(u.lightAmbient[slot], &l.Ambient.r, 16);
                u.lightRange[slot] = l.Range; // a range of 0 lights nothing
                u.lightAttenuation[slot][0] = l.Attenuation0;
                u.lightAttenuation[slot][1] = l.Attenuation1;
                u.lightAttenuation[slot][2] = l.Attenuation2;
                // Theta and Phi are the full angles of the inner and outer cone, so half of each
                // is the angle from the axis. A Phi of 90 degrees gives cos 45, about 0.707. The
                // narrower inner cone has the larger cosine.
                u.lightSpot[slot][0] = std::cos(l.Theta / 2.f);
                u.lightSpot[slot][1] = std::cos(l.Phi / 2.f);
                u.lightSpot[slot][2] = l.Falloff;
                ++slot;
            }
        }
    }
    SendUniforms(p, u, key.lighting);
}

void Backend::BindElements(GLuint buffer) {
    // The element buffer binding is part of the vertex array object, so it lasts between draws and
    // needs setting only on a change.
    if (elementBuffer_ != buffer) {
        elementBuffer_ = buffer;
        glVertexArrayElementBuffer(vertexArray_, buffer);
    }
}

// ---- Draw
// ----------------------------------------------------------------------------------------------
void Backend::Draw(const DrawCall& call) {
    // The context and the targets come first: the steps after them make OpenGL calls and read the
    // bound surfaces and the target scale.
    if (!Current() || !BindTargets())
        return;
    PipelineKey key;
    // BuildKey and SetUpVertices only set what applies and count on the rest being zero. memset
    // clears padding bytes as well, so two equal keys are also equal byte for byte.
    std::memset(&key, 0, sizeof key);
    GLint firstVertex = 0;
    if (!SetUpVertices(call, key, &firstVertex))
        return;
    // A vertex and a pixel shader draw through their translated program.
    if (device_->CurrentVertexShader() && device_->CurrentPixelShader()) {
        DrawWithShaders(call, firstVertex);
        return;
    }
    // Must be set before BuildKey, which allows point-sprite coordinates only on point primitives.
    key.points = call.type == D3DPT_POINTLIST;
    BuildKey(*device_, key);
    // One shader runs beside the fixed-function other stage.
    if (device_->CurrentVertexShader() || device_->CurrentPixelShader()) {
        DrawWithOneShader(call, key, firstVertex);
        return;
    }
    Program* program = programs_.Get(key);
    // A program that can't be had drops the draw; the bound program and the render state stay as
    // they were.
    if (!program)
        return;
    if (boundProgram_ != program->name) {
        boundProgram_ = program->name;
        glUseProgram(program->name);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    // The raster state goes before the viewport because it marks the viewport as unsent. Uniforms
    // come after the program is known, and Submit comes last, when all state is in place.
    ApplyRasterState(key.pretransformed);
    ApplyViewport(key.pretransformed);
    BindTextures(key);
    SetUniforms(*program, key);
    Submit(call, firstVertex);
}

// Draws with both stages translated from shaders. The fixed-function key plays no part, so
// textures come from the samplers the program declares and values from the shader constants.
// Returns false, having drawn nothing, when no program is available; Draw ignores the result.
bool Backend::DrawWithShaders(const DrawCall& call, GLint firstVertex) {
    ShaderProgram* program = shaderPrograms_.Get(*device_->CurrentVertexShader(),
                                                 *device_->CurrentPixelShader(), programs_);
    if (!program)
        return false;
    if (boundProgram_ != program->name) {
        boundProgram_ = program->name;
        glUseProgram(program->name);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    // A vertex shader's output is in clip space even if the declaration says POSITIONT, so the
    // transformed rules hold: no depth clamp, and depth mapped to MinZ..MaxZ.
    ApplyRasterState(false);
    ApplyViewport(false);
    BindShaderTextures(*program);
    const D3DVIEWPORT9& v = device_->Current().viewport;
    constexpr float kShift = 63.f / 64.f; // as the fixed-function programs (SetUniforms)
    shaderPrograms_.SendConstants(*program, device_->Current(),
                                  kShift / static_cast<float>(v.Width ? v.Width : 1),
                                  -kShift / static_cast<float>(v.Height ? v.Height : 1));
    Submit(call, firstVertex);
    return true;
}

bool Backend::DrawWithOneShader(const DrawCall& call, PipelineKey& key, GLint firstVertex) {
    VertexShader* vertex = device_->CurrentVertexShader();
    PixelShader* pixel = device_->CurrentPixelShader();
    const DeviceStateBlock& s = device_->Current();
    if (pixel) {
        // The stand-in vertex stage writes every stage's coordinates, whatever
        // the colour operations (a pixel shader replaces them); nothing of the
        // stages but their coordinates, and no alpha test, is in its key.
        key.alphaFunc = 0;
        key.flat = false;
        key.pointSprite = false;
        for (unsigned i = 0; i < kStages; ++i) {
            const auto& ts = s.stageStates[i];
            StageKey& st = key.stage[i];
            // Wipes what BuildKey stored for the stage, including the texture kind, the border
            // bits and the projection flag, before the coordinate fields are put back. Unlike
            // BuildKey, this loop doesn't stop at a disabled stage.
            st = StageKey{};
            const DWORD index = ts[D3DTSS_TEXCOORDINDEX];
            st.coordSet = static_cast<uint8_t>(index & 7);
            const DWORD generation = (index >> 16) & 7;
            // Generated coordinates need a camera-space position or normal, which screen-space
            // vertices lack, so those pass their own coordinates through.
            st.coordGen =
                generation <= static_cast<DWORD>(CoordGen::SphereMap) && !key.pretransformed
                    ? static_cast<CoordGen>(generation)
                    : CoordGen::PassThrough;
            st.transform = static_cast<uint8_t>(ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 7);
        }
        // Set to the full count so that SetUniforms goes through every stage and sends each
        // texture matrix in use.
        key.stages = kStages;
    } else {
        // A vertex shader makes the positions, colours and coordinates itself:
        // only the key's texture stages, alpha test and fog are its stand-in's.
        key.pretransformed = key.normal = key.diffuse = key.pointSize = false;
        std::memset(key.coordSize, 0, sizeof key.coordSize);
        key.lighting = key.colorVertex = false;
        key.diffuseSource = key.ambientSource = key.specularSource = key.emissiveSource = 0;
        std::memset(key.lightType, 0, sizeof key.lightType);
        key.localViewer = key.normalize = false;
        key.clipPlanes = 0;
        key.flat = false;
        // The specular colour the shader writes is added when specular is on.
        key.specular = key.specularEnable;
        for (unsigned i = 0; i < key.stages; ++i)
            key.stage[i].coordGen = CoordGen::PassThrough, key.stage[i].transform = 0;
    }
    ShaderProgram* program = shaderPrograms_.GetMixed(key, vertex, pixel, programs_);
    if (!program)
        return false;
    if (boundProgram_ != program->name) {
        boundProgram_ = program->name;
        glUseProgram(program->name);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    ApplyRasterState(key.pretransformed);
    ApplyViewport(key.pretransformed);
    // With a pixel shader the key's stages no longer name any textures, so the samplers the shader
    // declares decide; otherwise the key's stages still do.
    if (pixel)
        BindShaderTextures(*program);
    else
        BindTextures(key);
    SetUniforms(program->fixed, key);
    const D3DVIEWPORT9& v = s.viewport;
    constexpr float kShift = 63.f / 64.f; // as the fixed-function programs (SetUniforms)
    shaderPrograms_.SendConstants(*program, s, kShift / static_cast<float>(v.Width ? v.Width : 1),
                                  -kShift / static_cast<float>(v.Height ? v.Height : 1));
    Submit(call, firstVertex);
    return true;
}

// Binds what the translated stages declare. A declared sampler without a texture gets 0; units
// that no stage declares keep their earlier texture, and boundTextures_ still records it for the
// next comparison.
void Backend::BindShaderTextures(const ShaderProgram& program) {
    for (const Shaders::Translation& t : program.stage)
        for (const Shaders::SamplerSlot& slot : t.samplers) {
            // Registers past kStages have no entry in the binding and sampler caches.
            if (slot.reg >= kStages)
                continue;
            GLuint name = 0;
            if (auto* texture = dynamic_cast<BaseTextureCore*>(device_->BoundTexture(slot.reg))) {
                // A bare key that carries only the texture kind for ApplySampler. Its border bits
                // stay 0, so on this path OpenGL's own border colour is used.
                StageKey stage{};
                const TextureFormat format = LookUpFormat(texture->Format());
                stage.texture = texture->Faces() == 6 ? TextureKind::Cube
                                : format.depth        ? TextureKind::Shadow
                                                      : TextureKind::Flat;
                name = Mirror(texture->AsResource()).name;
                ApplySampler(slot.reg, stage);
            }
            if (boundTextures_[slot.reg] != name) {
                boundTextures_[slot.reg] = name;
                glBindTextureUnit(slot.reg, name);
            }
        }
}

// Issues the draw once all state is set. For indexed draws vertexCount is the number of indices,
// and the base vertex does the work that firstVertex does for the others.
void Backend::Submit(const DrawCall& call, GLint firstVertex) {
    const GLenum mode = PrimitiveMode(call.type);
    if (!call.indexed) {
        glDrawArrays(mode, firstVertex, static_cast<GLsizei>(call.vertexCount));
    } else {
        GLenum type;
        const void* offset;
        if (call.userIndices) {
            const UINT size = call.userIndexFormat == D3DFMT_INDEX32 ? 4 : 2;
            type = size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            // Program indices are copied whole into their own streaming buffer: 36 indices of 16
            // bits take 72 bytes. They then start at offset 0 there.
            glNamedBufferData(streamIndexBuffer_, static_cast<GLsizeiptr>(call.vertexCount) * size,
                              call.userIndices, GL_STREAM_DRAW);
            BindElements(streamIndexBuffer_);
            offset = nullptr;
        } else {
            IndexBuffer* indices = device_->Indices();
            // Without an index buffer there is nothing to draw, and leaving here also skips
            // marking the targets as drawn.
            if (!indices)
                return;
            type = indices->IndexSize() == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            BindElements(BufferOf(*indices, indices->Data(), indices->Size()));
            // With an element buffer bound, OpenGL reads this pointer as a byte offset, hence the
            // factor: startIndex 100 with 16-bit indices gives 200.
            offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(call.startIndex) *
                                                   indices->IndexSize());
        }
        // Stream 0 with a count of indexed data draws the indices that many
        // times, the instance streams advancing once per instance.
        GLsizei instances = 1;
        const UINT frequency = device_->Stream(0).frequency;
        // The flag shares the value with the count, so it is masked off first: the flag with 50
        // draws 50 instances. A count of 0 is raised to 1, which still draws the mesh once. Draws
        // from program indices aren't instanced.
        if (!call.userIndices && (frequency & D3DSTREAMSOURCE_INDEXEDDATA))
            instances =
                static_cast<GLsizei>(std::max<UINT>(frequency & ~D3DSTREAMSOURCE_INDEXEDDATA, 1u));
        glDrawElementsInstancedBaseVertex(mode, static_cast<GLsizei>(call.vertexCount), type,
                                          offset, instances,
                                          call.userIndices ? 0 : call.baseVertex);
    }
    // Reached only when a draw call was issued.
    MarkTargetsDrawn();
}

} // namespace Platform::D3D9::GL
