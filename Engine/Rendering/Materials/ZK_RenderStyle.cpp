// Render styles: activation through the engine's state caches, the chunk
// file's reader and writer, and the engine's three built-in styles.
#include "Rendering/Materials/ZK_RenderStyle.h"

#include <cstdio>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_ByteOrder.h"
#include "Core/Files/ZK_File.h"

namespace Zelkor {

namespace {

using Field = std::int32_t ZKRenderStyle::*;
using StageField = std::int32_t ZK_RENDERSTYLE_TEXTURESTAGE::*;
using SamplerField = std::int32_t ZK_RENDERSTYLE_SAMPLERSTAGE::*;

// The order of Switches, Values and Modes does two jobs. It is the order of the 32-bit values
// inside their chunks, and, with the three tables laid end to end, the index into RenderStates:
// switches take 0 to 6, values 7 to 9 and modes 10 to 20. Moving an entry changes the file format
// and, unless RenderStates moves with it, sends a field to the wrong render state. SetActive,
// WriteChunks and ReadChunk all walk these tables, so a field added here reaches all three.
constexpr Field Switches[] = {
    &ZKRenderStyle::ZEnable,          &ZKRenderStyle::ZWriteEnable,
    &ZKRenderStyle::Lighting,         &ZKRenderStyle::ColorVertex,
    &ZKRenderStyle::AlphaBlendEnable, &ZKRenderStyle::AlphaTestEnable,
    &ZKRenderStyle::SpecularEnable,
};
constexpr Field Values[] = {&ZKRenderStyle::AlphaRef, &ZKRenderStyle::TextureFactor,
                            &ZKRenderStyle::BlendFactor};
constexpr Field Modes[] = {
    &ZKRenderStyle::ShadeMode,
    &ZKRenderStyle::SrcBlend,
    &ZKRenderStyle::DestBlend,
    &ZKRenderStyle::ZFunc,
    &ZKRenderStyle::AlphaFunc,
    &ZKRenderStyle::DiffuseMaterialSource,
    &ZKRenderStyle::SpecularMaterialSource,
    &ZKRenderStyle::AmbientMaterialSource,
    &ZKRenderStyle::EmissiveMaterialSource,
    &ZKRenderStyle::ColorWriteEnable,
    &ZKRenderStyle::BlendOp,
};
// Paired with StageStates by index, and also the order in which a stage's eight values stand in
// the file.
constexpr StageField StageFields[] = {
    &ZK_RENDERSTYLE_TEXTURESTAGE::ColorOp,
    &ZK_RENDERSTYLE_TEXTURESTAGE::AlphaOp,
    &ZK_RENDERSTYLE_TEXTURESTAGE::ColorArg1,
    &ZK_RENDERSTYLE_TEXTURESTAGE::ColorArg2,
    &ZK_RENDERSTYLE_TEXTURESTAGE::AlphaArg1,
    &ZK_RENDERSTYLE_TEXTURESTAGE::AlphaArg2,
    &ZK_RENDERSTYLE_TEXTURESTAGE::TexCoordIndex,
    &ZK_RENDERSTYLE_TEXTURESTAGE::TextureTransformFlags,
};
// Paired with SamplerStates by index in the same way; four values for each sampler.
constexpr SamplerField SamplerFields[] = {
    &ZK_RENDERSTYLE_SAMPLERSTAGE::AddressU,
    &ZK_RENDERSTYLE_SAMPLERSTAGE::AddressV,
    &ZK_RENDERSTYLE_SAMPLERSTAGE::AddressW,
    &ZK_RENDERSTYLE_SAMPLERSTAGE::BorderColor,
};

// The render states of the switches, values and modes, in that order.
constexpr D3DRENDERSTATETYPE RenderStates[] = {
    D3DRS_ZENABLE,
    D3DRS_ZWRITEENABLE,
    D3DRS_LIGHTING,
    D3DRS_COLORVERTEX,
    D3DRS_ALPHABLENDENABLE,
    D3DRS_ALPHATESTENABLE,
    D3DRS_SPECULARENABLE,
    D3DRS_ALPHAREF,
    D3DRS_TEXTUREFACTOR,
    D3DRS_BLENDFACTOR,
    D3DRS_SHADEMODE,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_ZFUNC,
    D3DRS_ALPHAFUNC,
    D3DRS_DIFFUSEMATERIALSOURCE,
    D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_EMISSIVEMATERIALSOURCE,
    D3DRS_COLORWRITEENABLE,
    D3DRS_BLENDOP,
};
constexpr D3DTEXTURESTAGESTATETYPE StageStates[] = {
    D3DTSS_COLOROP,   D3DTSS_ALPHAOP,   D3DTSS_COLORARG1,     D3DTSS_COLORARG2,
    D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS,
};
constexpr D3DSAMPLERSTATETYPE SamplerStates[] = {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV,
                                                 D3DSAMP_ADDRESSW, D3DSAMP_BORDERCOLOR};

constexpr std::size_t NumStyleStages = ZKRenderStyle::NumStyleStages;
// Payload sizes without the 6 header bytes. WriteChunks puts them into the headers and ReadChunk
// accepts no other size, so lengthening a table makes files written before it unreadable.
constexpr std::size_t SwitchBytes = std::size(Switches) * 4;                        // 28
constexpr std::size_t ValueBytes = std::size(Values) * 4;                           // 12
constexpr std::size_t ModeBytes = std::size(Modes) * 4;                             // 44
constexpr std::size_t StageBytes = NumStyleStages * std::size(StageFields) * 4;     // 256
constexpr std::size_t SamplerBytes = NumStyleStages * std::size(SamplerFields) * 4; // 128

// The stored length includes the header itself: the 28 bytes of switches are announced as 34.
// ReadChunks relies on this when it steps from chunk to chunk.
void PutChunkHeader(std::vector<std::uint8_t>& out, std::uint16_t id, std::size_t payload) {
    std::uint8_t header[ZK_CHUNKHEADER_SIZE];
    ByteOrder::Put16(header, id);
    ByteOrder::Put32(header + 2, static_cast<std::uint32_t>(payload + ZK_CHUNKHEADER_SIZE));
    out.insert(out.end(), header, header + ZK_CHUNKHEADER_SIZE);
}

void PutValue(std::vector<std::uint8_t>& out, std::int32_t value) {
    std::uint8_t bytes[4];
    ByteOrder::Put32(bytes, static_cast<std::uint32_t>(value));
    out.insert(out.end(), bytes, bytes + 4);
}

// Moves the caller's pointer on by 4 and checks no bounds; ReadChunk compares the chunk's size
// with the whole table before the first call.
std::int32_t GetValue(const std::uint8_t*& p) {
    const auto value = static_cast<std::int32_t>(ByteOrder::Get32(p));
    p += 4;
    return value;
}

void ReportFormatError() {
    ZK.FatalError("Error in RenderStyle file format", "ZK_LoadRenderStyle");
}

} // namespace

// Zeroing the whole buffer and copying at most one byte less than its size keeps Name terminated
// however long the input is. A null name leaves it empty. The argument must not point into Name,
// which is wiped before the copy.
void ZKRenderStyle::SetName(const char* name) {
    std::memset(Name, 0, sizeof Name);
    if (name)
        std::strncpy(Name, name, sizeof Name - 1);
}

// Sends the complete style, not just what differs from the last one, so nothing of an earlier
// style remains in the states listed here. The states go through the engine's setters rather than
// straight to the device, which keeps the engine's record of them right.
void ZKRenderStyle::SetActive() {
    // Runs on through all three loops without being reset, which is what ties the tables to
    // RenderStates: AlphaRef, the first of Values, meets index 7, D3DRS_ALPHAREF.
    std::size_t state = 0;
    for (Field field : Switches)
        ZK.SetRenderState(RenderStates[state++], static_cast<DWORD>(this->*field));
    for (Field field : Values)
        ZK.SetRenderState(RenderStates[state++], static_cast<DWORD>(this->*field));
    for (Field field : Modes)
        ZK.SetRenderState(RenderStates[state++], static_cast<DWORD>(this->*field));
    for (DWORD stage = 0; stage < NumStyleStages; ++stage) {
        for (std::size_t i = 0; i < std::size(StageFields); ++i)
            ZK.SetTextureStageState(stage, StageStates[i],
                                    static_cast<DWORD>(Stages[stage].*StageFields[i]));
        for (std::size_t i = 0; i < std::size(SamplerFields); ++i)
            ZK.SetSamplerState(stage, SamplerStates[i],
                               static_cast<DWORD>(Samplers[stage].*SamplerFields[i]));
    }
}

// The render-style file, all little-endian, each chunk a 16-bit id and a
// 32-bit length that counts the 6 header bytes:
//   0x5000  the name with its terminating zero
//   0x5100  7 switches     (z enable, z write, lighting, colour vertex, alpha
//                           blend, alpha test, specular), 32 bits each
//   0x5200  3 values       (alpha reference, texture factor, blend factor)
//   0x5300  11 modes       (shade, source blend, destination blend, z function,
//                           alpha function, diffuse/specular/ambient/emissive
//                           material source, colour write enable, blend op)
//   0x5400  8 stages x 8   (colour op, alpha op, colour arg 1, 2, alpha arg 1,
//                           2, coordinate index, transform flags)
//   0x5500  8 samplers x 4 (address U, V, W, border colour)
std::vector<std::uint8_t> ZKRenderStyle::WriteChunks() const {
    // A style named "Add" gives a name chunk of 3 + 1 + 6 = 10 bytes, followed by chunks of 34,
    // 18, 50, 262 and 134, 508 bytes in all. Only the name's length varies.
    std::vector<std::uint8_t> out;
    const std::size_t nameLength = strnlen(Name, sizeof Name - 1);
    PutChunkHeader(out, ZK_CHUNK_RENDERSTYLE_NAME, nameLength + 1);
    out.insert(out.end(), Name, Name + nameLength);
    out.push_back(0);
    PutChunkHeader(out, ZK_CHUNK_RENDERSTYLE_SWITCHES, SwitchBytes);
    for (Field field : Switches)
        PutValue(out, this->*field);
    PutChunkHeader(out, ZK_CHUNK_RENDERSTYLE_VALUES, ValueBytes);
    for (Field field : Values)
        PutValue(out, this->*field);
    PutChunkHeader(out, ZK_CHUNK_RENDERSTYLE_MODES, ModeBytes);
    for (Field field : Modes)
        PutValue(out, this->*field);
    PutChunkHeader(out, ZK_CHUNK_RENDERSTYLE_STAGES, StageBytes);
    for (const ZK_RENDERSTYLE_TEXTURESTAGE& stage : Stages)
        for (StageField field : StageFields)
            PutValue(out, stage.*field);
    PutChunkHeader(out, ZK_CHUNK_RENDERSTYLE_SAMPLERS, SamplerBytes);
    for (const ZK_RENDERSTYLE_SAMPLERSTAGE& sampler : Samplers)
        for (SamplerField field : SamplerFields)
            PutValue(out, sampler.*field);
    return out;
}

// Handles one chunk's payload, with the header already taken off. A known table of the wrong size
// is refused before any field is written, and an unknown id counts as success so that ReadChunks
// can step over it.
bool ZKRenderStyle::ReadChunk(std::uint16_t id, const std::uint8_t* p, std::size_t size) {
    // The lambdas passed as apply capture p by reference, so GetValue walks this function's own
    // copy of the pointer and the caller's position isn't touched.
    auto readFields = [&](std::size_t expected, auto apply) {
        if (size != expected)
            return false;
        apply();
        return true;
    };
    switch (id) {
    case ZK_CHUNK_RENDERSTYLE_NAME: {
        // At most 63 characters and the terminator; the chunk bounds the copy.
        const std::size_t length = strnlen(reinterpret_cast<const char*>(p),
                                           size < sizeof Name - 1 ? size : sizeof Name - 1);
        // Clearing first supplies the terminator, so a name chunk without a final zero is
        // accepted, and no tail of a longer earlier name remains. An empty payload gives an empty
        // name.
        std::memset(Name, 0, sizeof Name);
        std::memcpy(Name, p, length);
        return true;
    }
    case ZK_CHUNK_RENDERSTYLE_SWITCHES:
        return readFields(SwitchBytes, [&] {
            for (Field field : Switches)
                this->*field = GetValue(p);
        });
    case ZK_CHUNK_RENDERSTYLE_VALUES:
        return readFields(ValueBytes, [&] {
            for (Field field : Values)
                this->*field = GetValue(p);
        });
    case ZK_CHUNK_RENDERSTYLE_MODES:
        return readFields(ModeBytes, [&] {
            for (Field field : Modes)
                this->*field = GetValue(p);
        });
    case ZK_CHUNK_RENDERSTYLE_STAGES:
        return readFields(StageBytes, [&] {
            for (ZK_RENDERSTYLE_TEXTURESTAGE& stage : Stages)
                for (StageField field : StageFields)
                    stage.*field = GetValue(p);
        });
    case ZK_CHUNK_RENDERSTYLE_SAMPLERS:
        return readFields(SamplerBytes, [&] {
            for (ZK_RENDERSTYLE_SAMPLERSTAGE& sampler : Samplers)
                for (SamplerField field : SamplerFields)
                    sampler.*field = GetValue(p);
        });
    default:
        return true; // other chunks are not the style's
    }
}

// Chunks may come in any order, and of two with the same id the later wins. A chunk that is absent
// leaves its fields as they were before the call, because the working copy starts from this style.
// Empty data succeeds and changes nothing.
bool ZKRenderStyle::ReadChunks(const std::uint8_t* data, std::size_t size) {
    // Read into a copy so that a refused file leaves the style as it was.
    ZKRenderStyle read = *this;
    std::size_t position = 0;
    while (position < size) {
        // A length below the header's own size would never advance (the file
        // would be read without end); a chunk past the end is a cut file.
        if (size - position < ZK_CHUNKHEADER_SIZE)
            return false;
        const std::uint16_t id = ByteOrder::Get16(data + position);
        const std::uint32_t length = ByteOrder::Get32(data + position + 2);
        // Compared with the bytes left rather than as position + length, a sum that could overflow
        // where size_t has 32 bits. The loop condition keeps position below size, so the
        // subtraction can't wrap.
        if (length < ZK_CHUNKHEADER_SIZE || length > size - position)
            return false;
        if (!read.ReadChunk(id, data + position + ZK_CHUNKHEADER_SIZE,
                            length - ZK_CHUNKHEADER_SIZE))
            return false;
        // The length already counts the header, so it is the whole step: a chunk at 10 with length
        // 34 puts the next one at 44.
        position += length;
    }
    *this = read;
    return true;
}

// A file that can't be opened or is empty gives a quiet false; only content that ReadChunks
// refuses raises the fatal error. In both cases the style keeps its former values. ReadChunks
// copies what it needs into the fields, so the file's data can go when it is closed.
bool ZKRenderStyle::Load(const char* fileName) {
    ZKFile file;
    if (!file.fopen(fileName))
        return false;
    bool loaded = false;
    if (file.Data && file.Size > 0) {
        loaded = ReadChunks(file.Data, static_cast<std::size_t>(file.Size));
        if (!loaded)
            ReportFormatError();
    }
    file.fclose();
    return loaded;
}

void ZKRenderStyle::Save(const char* fileName) {
    if (!fileName)
        return;
    // Binary mode matters: in text mode Windows would write a carriage return before each byte of
    // value 10 and shift the chunks after it. Opening also empties an existing file.
    FILE* file = Platform::OpenFile(fileName, "wb");
    if (!file)
        return;
    const std::vector<std::uint8_t> bytes = WriteChunks();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// ---- The engine's built-in styles --------------------------------------------------

void ZKEngine::InitializeDefaultRenderStyle() {
    // Scripts' references survive a refill.
    const std::int32_t counts[3] = {RenderStyles[0].Count, RenderStyles[1].Count,
                                    RenderStyles[2].Count};
    // A reference to style 0 itself, not a copy. The other two styles are copied from it, so it
    // has to be complete before the first call of blended.
    ZKRenderStyle& base = RenderStyles[0];
    // Starts again from the member defaults, so a second call also wipes what scripts have
    // changed. It resets Count as well, hence the values saved above.
    base = ZKRenderStyle{};
    base.SetName("Default");
    base.ZEnable = 1;
    base.ZWriteEnable = 1;
    base.Lighting = 1;
    // With the greater-or-equal test below, a reference of 1 rejects just the pixels whose alpha
    // is 0, once alpha testing is switched on.
    base.AlphaRef = 1;
    base.ShadeMode = D3DSHADE_GOURAUD;
    base.SrcBlend = D3DBLEND_SRCALPHA;
    base.DestBlend = D3DBLEND_INVSRCALPHA;
    base.ZFunc = D3DCMP_LESSEQUAL;
    base.AlphaFunc = D3DCMP_GREATEREQUAL;
    // 1 + 2 + 4 + 8, Direct3D's write bits for red, green, blue and alpha.
    base.ColorWriteEnable = 15;
    base.BlendOp = D3DBLENDOP_ADD;
    for (int stage = 0; stage < ZKRenderStyle::NumStyleStages; ++stage) {
        ZK_RENDERSTYLE_TEXTURESTAGE& s = base.Stages[stage];
        const bool first = stage == 0;
        // Stage 0 passes the texture through unchanged, so its second argument, the diffuse
        // colour, has no effect until a style selects another operation. A disabled colour
        // operation ends the chain in Direct3D, so the stages from 1 on are off.
        s.ColorOp = s.AlphaOp = first ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s.ColorArg1 = s.AlphaArg1 = D3DTA_TEXTURE;
        s.ColorArg2 = s.AlphaArg2 = first ? D3DTA_DIFFUSE : D3DTA_CURRENT;
        // Stage n reads texture coordinate set n, which is Direct3D's own default.
        s.TexCoordIndex = stage;
        s.TextureTransformFlags = 0;
        base.Samplers[stage] = ZK_RENDERSTYLE_SAMPLERSTAGE{};
    }

    // "Add" and "Subtract": unlit, vertex-coloured, blended over the frame
    // without writing depth; stage 0 modulates the texture by the diffuse colour.
    auto blended = [&](ZKRenderStyle& style, const char* name, int source, int destination,
                       int diffuseSource) {
        // Copies everything, including base's Count and name, so the name is set afterwards and
        // Count is restored by the loop at the end.
        style = base;
        style.SetName(name);
        style.ZWriteEnable = 0;
        style.Lighting = 0;
        style.ColorVertex = 1;
        style.AlphaBlendEnable = 1;
        style.SrcBlend = source;
        style.DestBlend = destination;
        style.DiffuseMaterialSource = diffuseSource;
        style.Stages[0].ColorOp = D3DTOP_MODULATE;
        style.Stages[0].ColorArg1 = D3DTA_TEXTURE;
        style.Stages[0].ColorArg2 = D3DTA_DIFFUSE;
        style.Stages[0].AlphaOp = D3DTOP_DISABLE;
    };
    // One and one adds the source to the frame: 0.25 over 0.5 gives 0.75, and sums above 1 are
    // clamped on an ordinary colour target. Black leaves the frame as it was.
    blended(RenderStyles[1], "Add", D3DBLEND_ONE, D3DBLEND_ONE, D3DMCS_MATERIAL);
    // The blend operation is still base's add. Zero and inverse source colour scale the frame by 1
    // minus the source, so 0.25 over 0.8 gives 0.8 x 0.75 = 0.6. White turns the frame black and
    // black leaves it alone.
    blended(RenderStyles[2], "Subtract", D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, D3DMCS_COLOR1);
    // Has to come last, since the assignments above overwrite Count in all three styles.
    for (int i = 0; i < 3; ++i)
        RenderStyles[i].Count = counts[i];
}

} // namespace Zelkor
