// Force-feedback effect files in a RIFF layout of our own (the byte layout of
// other programs' effect files is not documented; those files are refused).
// One reader and one writer, side by side; the reader checks every size.
#include "Input/DInputControl.h"

#include <algorithm>
#include <cstring>

namespace {

// Layout, little-endian:
//   "RIFF" u32 size-of-rest "ORVF"
//   chunks: 4-byte id, u32 size, body, a pad byte when size is odd.
//   Chunks other than "effe" are skipped. An "effe" body is one effect:
//     type GUID (u32, u16, u16, 8 bytes)
//     u32 name length (< 260), name bytes (no terminator)
//     u32 flags, duration, sample period, gain, trigger button,
//         trigger repeat interval, start delay
//     u32 axis count (<= MaxAxes), axis count u32 axes, axis count i32 directions
//     u32 envelope present (0 or 1); when 1: u32 attack level, attack time,
//         fade level, fade time
//     u32 type-specific size, that many bytes (the size the effect type needs)
//   and nothing after it.
constexpr std::uint32_t MaxAxes = 6;
// 24 is the size of one DICONDITION, so the cap is one condition for each of six axes, 144 bytes.
constexpr std::uint32_t MaxTypeSpecific = 24 * MaxAxes;

// A bounds-checked cursor over memory it does not own. Pos never passes Size, so Size - Pos cannot
// wrap, and a read that does not fit fails without moving the cursor.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}
    // Assembled byte by byte, so the result does not depend on the host's byte order: 04 01 00 00
    // reads as 260.
    bool U32(std::uint32_t* value) {
        if (Size - Pos < 4)
            return false;
        *value = static_cast<std::uint32_t>(Data[Pos]) |
                 (static_cast<std::uint32_t>(Data[Pos + 1]) << 8) |
                 (static_cast<std::uint32_t>(Data[Pos + 2]) << 16) |
                 (static_cast<std::uint32_t>(Data[Pos + 3]) << 24);
        Pos += 4;
        return true;
    }
    bool U16(std::uint16_t* value) {
        if (Size - Pos < 2)
            return false;
        *value = static_cast<std::uint16_t>(Data[Pos] | (Data[Pos + 1] << 8));
        Pos += 2;
        return true;
    }
    bool Bytes(void* out, std::size_t count) {
        if (Size - Pos < count)
            return false;
        // An empty vector may hand in a null pointer, which memcpy must not get even for zero
        // bytes.
        if (count)
            std::memcpy(out, Data + Pos, count);
        Pos += count;
        return true;
    }
    // Uses up the four bytes even when they do not match; callers give up on the file in that
    // case.
    bool Id(const char* id) {
        char read[4];
        return Bytes(read, 4) && std::memcmp(read, id, 4) == 0;
    }
    std::size_t Left() const { return Size - Pos; }
    std::size_t Position() const { return Pos; }

private:
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Pos = 0;
};

// Appends little-endian values. Sizes not yet known are written as 0 and filled in later with
// PatchU32.
class Writer {
public:
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            Out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U16(std::uint16_t v) {
        Out.push_back(static_cast<std::uint8_t>(v));
        Out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void Bytes(const void* data, std::size_t count) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        Out.insert(Out.end(), p, p + count);
    }
    // Overwrites in place: the four bytes at this offset must have been written before.
    void PatchU32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            Out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::vector<std::uint8_t> Out;
};

// Reads the fields strictly in layout order and stops at the first that does not hold. The effect
// may then be half filled, so the caller has to discard it.
bool ReadEffect(Reader& r, Platform::DInput::StoredEffect* e) {
    std::uint32_t nameLength = 0, axisCount = 0, envelope = 0, typeSize = 0;
    if (!r.U32(&e->Type.Data1) || !r.U16(&e->Type.Data2) || !r.U16(&e->Type.Data3) ||
        !r.Bytes(e->Type.Data4, 8) || !r.U32(&nameLength) || nameLength >= MAX_PATH)
        return false;
    // The length was checked against MAX_PATH first, so a damaged file cannot ask for a huge
    // allocation here. The axis count and type-specific size are bounded before their resizes in
    // the same way.
    e->Name.resize(nameLength);
    if (!r.Bytes(e->Name.data(), nameLength))
        return false;
    if (!r.U32(&e->Flags) || !r.U32(&e->Duration) || !r.U32(&e->SamplePeriod) || !r.U32(&e->Gain) ||
        !r.U32(&e->TriggerButton) || !r.U32(&e->TriggerRepeatInterval) || !r.U32(&e->StartDelay) ||
        !r.U32(&axisCount) || axisCount > MaxAxes)
        return false;
    e->Axes.resize(axisCount);
    e->Directions.resize(axisCount);
    for (DWORD& axis : e->Axes)
        if (!r.U32(&axis))
            return false;
    for (LONG& direction : e->Directions) {
        std::uint32_t v;
        if (!r.U32(&v))
            return false;
        // Keeps the bit pattern, so a stored 0xFFFFFFFF comes back as -1.
        direction = static_cast<LONG>(v);
    }
    if (!r.U32(&envelope) || envelope > 1)
        return false;
    e->HasEnvelope = envelope == 1;
    if (e->HasEnvelope) {
        // The file does not store dwSize; it is set here so that the envelope is a complete
        // DIENVELOPE.
        e->Envelope.dwSize = sizeof(DIENVELOPE);
        if (!r.U32(&e->Envelope.dwAttackLevel) || !r.U32(&e->Envelope.dwAttackTime) ||
            !r.U32(&e->Envelope.dwFadeLevel) || !r.U32(&e->Envelope.dwFadeTime))
            return false;
    }
    // The general cap comes first, then the exact size for the type. With two axes a spring passes
    // with 24 or 48 bytes and nothing else.
    if (!r.U32(&typeSize) || typeSize > MaxTypeSpecific)
        return false;
    const int needed = Platform::DInput::TypeSpecificSize(e->Type);
    if (needed < 0)
        return false;
    if (needed == 0) {
        // Conditions: one for all axes or one per axis.
        const std::uint32_t one = sizeof(DICONDITION);
        if (typeSize != one && typeSize != one * axisCount)
            return false;
    } else if (typeSize != static_cast<std::uint32_t>(needed)) {
        return false;
    }
    e->TypeSpecific.resize(typeSize);
    return r.Bytes(e->TypeSpecific.data(), typeSize);
}

} // namespace

namespace Platform::DInput {

// Callers must test for a negative result before casting to unsigned, and must treat 0 as the mark
// of a condition, not as an empty block.
int TypeSpecificSize(const GUID& type) {
    if (type == GUID_ConstantForce)
        return sizeof(DICONSTANTFORCE);
    if (type == GUID_RampForce)
        return sizeof(DIRAMPFORCE);
    if (type == GUID_Square || type == GUID_Sine || type == GUID_Triangle ||
        type == GUID_SawtoothUp || type == GUID_SawtoothDown)
        return sizeof(DIPERIODIC);
    if (type == GUID_Spring || type == GUID_Damper || type == GUID_Inertia || type == GUID_Friction)
        return 0;
    return -1;
}

bool ReadEffectFile(const std::uint8_t* data, std::size_t size,
                    std::vector<StoredEffect>* effects) {
    if (!effects)
        return false;
    // Cleared before any check, so old contents do not survive a failed read.
    effects->clear();
    if (!data)
        return false;
    Reader file(data, size);
    std::uint32_t riffSize = 0;
    // The RIFF size counts what follows its own field, including "ORVF", so a file without effects
    // has size 4. Requiring at least 4 keeps the subtraction below from wrapping. Bytes after the
    // stated size are ignored.
    if (!file.Id("RIFF") || !file.U32(&riffSize) || riffSize > file.Left() || riffSize < 4 ||
        !file.Id("ORVF"))
        return false;
    Reader body(data + 12, riffSize - 4);
    // Collected aside and moved to the caller only after the last chunk, so one bad effect refuses
    // the whole file.
    std::vector<StoredEffect> read;
    while (body.Left() > 0) {
        char id[4];
        std::uint32_t chunkSize = 0;
        if (!body.Bytes(id, 4) || !body.U32(&chunkSize) || chunkSize > body.Left())
            return false;
        // Position counts from the start of the body, and 12 bytes of file header precede that. It
        // is taken after the chunk's id and size, so it points at the chunk's contents.
        const std::uint8_t* chunk = data + 12 + body.Position();
        if (std::memcmp(id, "effe", 4) == 0) {
            // A separate reader limited to this chunk keeps a wrong length inside an effect from
            // running into the next chunk. Leftover bytes also refuse the file.
            Reader r(chunk, chunkSize);
            StoredEffect e;
            if (!ReadEffect(r, &e) || r.Left() != 0)
                return false;
            read.push_back(std::move(e));
        }
        // Moves the body reader past the chunk, whether it was an effect or an unknown kind. The
        // size was checked against Left above, so this read fits.
        std::vector<std::uint8_t> skip(chunkSize);
        body.Bytes(skip.data(), chunkSize);
        // A missing pad byte after the very last chunk is accepted.
        if ((chunkSize & 1) && body.Left() > 0) {
            std::uint8_t pad;
            body.Bytes(&pad, 1);
        }
    }
    *effects = std::move(read);
    return true;
}

std::vector<std::uint8_t> WriteEffectFile(const std::vector<StoredEffect>& effects) {
    Writer w;
    w.Bytes("RIFF", 4);
    w.U32(0);
    w.Bytes("ORVF", 4);
    for (const StoredEffect& e : effects) {
        w.Bytes("effe", 4);
        // Kept as an offset, not a pointer, because the vector may reallocate as it grows.
        const std::size_t sizeAt = w.Out.size();
        w.U32(0);
        const std::size_t start = w.Out.size();
        w.U32(e.Type.Data1);
        w.U16(e.Type.Data2);
        w.U16(e.Type.Data3);
        w.Bytes(e.Type.Data4, 8);
        // Longer names are cut to 259 bytes, since the reader refuses 260 or more.
        const std::size_t nameLength = std::min<std::size_t>(e.Name.size(), MAX_PATH - 1);
        w.U32(static_cast<std::uint32_t>(nameLength));
        w.Bytes(e.Name.data(), nameLength);
        for (DWORD v : {e.Flags, e.Duration, e.SamplePeriod, e.Gain, e.TriggerButton,
                        e.TriggerRepeatInterval, e.StartDelay})
            w.U32(v);
        const std::size_t axes = std::min<std::size_t>(e.Axes.size(), MaxAxes);
        w.U32(static_cast<std::uint32_t>(axes));
        for (std::size_t i = 0; i < axes; ++i)
            w.U32(e.Axes[i]);
        // The reader expects as many directions as axes, so missing ones are written as 0 and
        // surplus ones left out.
        for (std::size_t i = 0; i < axes; ++i)
            w.U32(static_cast<std::uint32_t>(i < e.Directions.size() ? e.Directions[i] : 0));
        w.U32(e.HasEnvelope ? 1 : 0);
        if (e.HasEnvelope) {
            w.U32(e.Envelope.dwAttackLevel);
            w.U32(e.Envelope.dwAttackTime);
            w.U32(e.Envelope.dwFadeLevel);
            w.U32(e.Envelope.dwFadeTime);
        }
        // Written as stored. The block must already have the size its type needs, or
        // ReadEffectFile refuses the result.
        w.U32(static_cast<std::uint32_t>(e.TypeSpecific.size()));
        w.Bytes(e.TypeSpecific.data(), e.TypeSpecific.size());
        // Measured before the pad byte is added: the chunk size covers neither the pad nor the 8
        // bytes of id and size.
        const std::size_t chunkSize = w.Out.size() - start;
        w.PatchU32(sizeAt, static_cast<std::uint32_t>(chunkSize));
        if (chunkSize & 1)
            w.Out.push_back(0);
    }
    // Leaves out "RIFF" and the size field itself. With no effects the output is 12 bytes and the
    // size is 4.
    w.PatchU32(4, static_cast<std::uint32_t>(w.Out.size() - 8));
    return w.Out;
}

} // namespace Platform::DInput
