// The translation cache's files: "<hash>.bin" holding a header (magic, a second
// hash of the key, its length and a hash of the rest), the shader tokens `Encode` makes and the
// constant table, which the tokens do not carry.
#include "Direct3D/Shaders/ShaderDiskCache.h"

#include "Direct3D/Shaders/ShaderBytes.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace Platform::Shaders {

namespace {

// Keeps shader translations and preprocessed texts on disk between runs, one file per key, in a
// folder named after the running build. The public load and store functions only lay out the body;
// LoadEntry and StoreEntry share the header, its checks and the file handling. Every key is
// prefixed with the build id before hashing, so an entry is found only by the build that wrote it.
// Any failure to load reads as a miss, and a failed store is dropped silently. Without a build id
// or a usable base folder the cache is off.
constexpr uint32_t kMagic = 0x4353584Fu;            // "OXSC"
constexpr size_t kLargestEntry = 16u * 1024 * 1024; // far above any real shader
// 28 bytes, in the order StoreEntry writes them; the body starts right after, so a change to the
// header must change this sum too.
constexpr size_t kHeaderBytes = 4 + 8 + 8 + 8;      // magic, key check, key size, body check

// FNV-1a: xor the byte first, then multiply, wrapping at 64 bits. The caller's basis lets one
// function give two different hashes of the same key. Empty input returns the basis.
uint64_t Fnv1a(const void* data, size_t size, uint64_t basis) {
    uint64_t h = basis;
    for (size_t i = 0; i < size; ++i) {
        h ^= static_cast<const unsigned char*>(data)[i];
        h *= 0x100000001B3ull;
    }
    return h;
}
uint64_t Fnv1a(const std::string& text, uint64_t basis) {
    return Fnv1a(text.data(), text.size(), basis);
}

// The GNU build id of the object this code is linked into, as hex.
std::string BuildId() {
    struct Search {
        const void* address;
        // The function's own address tells which loaded object holds this code, be it the
        // executable or a shared library.
        std::string id;
    } search{reinterpret_cast<const void*>(&BuildId), {}};
    // A nonzero return from the callback ends the walk over the loaded objects; 0 moves on to the
    // next.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            const auto at = reinterpret_cast<ElfW(Addr)>(s->address);
            bool mine = false;
            for (int i = 0; i < info->dlpi_phnum && !mine; ++i) {
                const ElfW(Phdr)& p = info->dlpi_phdr[i];
                const ElfW(Addr) start = info->dlpi_addr + p.p_vaddr;
                // Segment addresses are relative to the object's load address, hence the added
                // dlpi_addr.
                mine = p.p_type == PT_LOAD && at >= start && at < start + p.p_memsz;
            }
            if (!mine)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& p = info->dlpi_phdr[i];
                if (p.p_type != PT_NOTE)
                    continue;
                const auto* note = reinterpret_cast<const uint8_t*>(info->dlpi_addr + p.p_vaddr);
                const uint8_t* end = note + p.p_memsz;
                while (note + sizeof(ElfW(Nhdr)) <= end) {
                    const auto* header = reinterpret_cast<const ElfW(Nhdr)*>(note);
                    const uint8_t* name = note + sizeof(ElfW(Nhdr));
                    // Name and descriptor are each padded to a multiple of 4, so a size of 5 takes
                    // 8 bytes and a size of 20 stays 20.
                    const uint8_t* desc = name + ((header->n_namesz + 3) & ~3u);
                    const uint8_t* next = desc + ((header->n_descsz + 3) & ~3u);
                    // A note whose stated sizes run past the segment ends the scan before its
                    // contents are read.
                    if (next > end)
                        break;
                    if (header->n_type == NT_GNU_BUILD_ID && header->n_namesz == 4 &&
                        std::memcmp(name, "GNU", 4) == 0) {
                        static const char* digits = "0123456789abcdef";
                        for (uint32_t k = 0; k < header->n_descsz; ++k) {
                            // High half first: byte 0xA5 becomes "a5".
                            s->id += digits[desc[k] >> 4];
                            s->id += digits[desc[k] & 15];
                        }
                        return 1;
                    }
                    note = next;
                }
            }
            // This was the right object but it has no build id; the search stops with an empty id,
            // which turns the cache off.
            return 1;
        },
        &search);
    return search.id;
}

const std::string& OwnBuildId() {
    // Worked out on first use and kept for the life of the process.
    static const std::string id = BuildId();
    return id;
}

// The id is hex digits only, so the first newline always marks where the caller's key begins.
std::string FullKey(const std::string& key) {
    return OwnBuildId() + "\n" + key;
}

std::string EntryPath(const std::string& folder, uint64_t hash) {
    char name[32];
    // Sixteen zero-padded digits and ".bin" make 20 characters, well inside the buffer.
    std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(hash));
    return folder + "/" + name;
}

constexpr uint64_t kBasisA = 0xCBF29CE484222325ull;
// The first basis with its 32-bit halves swapped. A names the file and checks the body, B checks
// the key in the header, so two keys sharing a file name must also agree under B and in length to
// be confused.
constexpr uint64_t kBasisB = 0x84222325CBF29CE4ull;

// Each build keeps its own folder; a new one removes all but the few most recently
// used others, so rebuilding does not grow the cache for good.
void PruneOtherBuilds(const std::filesystem::path& mine) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::pair<fs::file_time_type, fs::path>> others;
    for (const fs::directory_entry& entry : fs::directory_iterator(mine.parent_path(), error))
        if (entry.path() != mine && entry.is_directory(error))
            others.emplace_back(entry.last_write_time(error), entry.path());
    constexpr size_t kKept = 3;
    if (others.size() <= kKept)
        return;
    // Newest write time first, so with five other folders the two oldest are removed.
    std::sort(others.begin(), others.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = kKept; i < others.size(); ++i)
        fs::remove_all(others[i].second, error);
}

} // namespace

// An empty result means no caching, and callers test for it. XDG_CACHE_HOME wins over HOME; a
// relative path in either is ignored, since it would depend on the working directory.
std::string ShaderCacheFolder() {
    if (OwnBuildId().empty())
        return {};
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/orvane/shaders/" + OwnBuildId();
    if (home && home[0] == '/')
        return std::string(home) + "/.cache/orvane/shaders/" + OwnBuildId();
    return {};
}

namespace {

// The whole file of the entry stored under `key`, its header checked; false for
// a missing, foreign or damaged entry.
bool LoadEntry(const std::string& key, std::string* bytes) {
    const std::string folder = ShaderCacheFolder();
    if (folder.empty())
        return false;
    const std::string full = FullKey(key);
    std::ifstream file(EntryPath(folder, Fnv1a(full, kBasisA)), std::ios::binary);
    if (!file)
        return false;
    bytes->clear();
    char chunk[65536];
    // The last, short read reports failure yet still delivers bytes, so gcount is tested too. A
    // 70000-byte file gives 65536, then 4464 with a failed read, then 0, which ends the loop.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        bytes->append(chunk, static_cast<size_t>(file.gcount()));
        if (bytes->size() > kLargestEntry)
            return false;
    }
    ByteReader r(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    uint32_t magic;
    uint64_t check, keySize, bodyCheck;
    // The order matters: the body size is computed only after all header fields were read, so a
    // file shorter than the header fails earlier and the subtraction cannot wrap.
    return r.U32(&magic) && magic == kMagic && r.U64(&check) && check == Fnv1a(full, kBasisB) &&
           r.U64(&keySize) && keySize == full.size() && r.U64(&bodyCheck) &&
           bodyCheck == Fnv1a(bytes->data() + kHeaderBytes, bytes->size() - kHeaderBytes, kBasisA);
}

// Writes `body` under `key` with its header, through a temporary file.
void StoreEntry(const std::string& key, const std::vector<uint8_t>& body) {
    const std::string folder = ShaderCacheFolder();
    if (folder.empty())
        return;
    const std::string full = FullKey(key);
    ByteWriter entry;
    entry.U32(kMagic);
    entry.U64(Fnv1a(full, kBasisB));
    entry.U64(full.size());
    entry.U64(Fnv1a(body.data(), body.size(), kBasisA));
    entry.bytes.insert(entry.bytes.end(), body.begin(), body.end());
    std::error_code error;
    // Pruning happens only when this build's folder does not exist yet, so ordinary stores do not
    // scan the other builds.
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        PruneOtherBuilds(folder);
    }
    const std::string path = EntryPath(folder, Fnv1a(full, kBasisA));
    // The temporary file sits in the same folder so that the rename stays within one file system,
    // and the process id keeps two processes storing the same entry from writing to one file.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.write(reinterpret_cast<const char*>(entry.bytes.data()),
                        static_cast<std::streamsize>(entry.bytes.size())) ||
            !file.flush()) {
            file.close();
            std::filesystem::remove(temporary, error);
            return;
        }
    }
    // The inner scope has closed the file by now. The rename replaces an older entry in one step,
    // so a reader sees either the old file or the complete new one.
    std::filesystem::rename(temporary, path, error);
    if (error)
        std::filesystem::remove(temporary, error);
}

} // namespace

// Reads the fields in exactly the order StoreCachedTranslation writes them. `out` is assigned only
// after everything has parsed, so a miss leaves it untouched.
bool LoadCachedTranslation(const std::string& key, Translation* out) {
    std::string bytes;
    if (!LoadEntry(key, &bytes))
        return false;
    ByteReader r(reinterpret_cast<const uint8_t*>(bytes.data()) + kHeaderBytes,
                 bytes.size() - kHeaderBytes);
    uint32_t tokenCount, constantCount;
    // The count is bounded before it sizes the vector: at most 16 MiB / 4 = 4194304 tokens.
    if (!r.U32(&tokenCount) || tokenCount > kLargestEntry / 4)
        return false;
    std::vector<DWORD> tokens(tokenCount);
    for (DWORD& token : tokens)
        if (!r.U32(&token))
            return false;
    Translation t;
    if (!Decode(tokens.data(), tokens.size(), &t) || !r.U32(&constantCount) ||
        constantCount > kLargestEntry / 32)
        return false;
    for (uint32_t i = 0; i < constantCount; ++i) {
        ConstantInfo c;
        uint32_t klass, type, sampler;
        // Class and type codes are range-checked before the casts below; an entry with a class
        // above 4 or a type above 5 does not load.
        if (!r.Str(&c.name) || !r.Str(&c.semantic) || !r.U32(&klass) || klass > 4 ||
            !r.U32(&type) || type > 5 || !r.U32(&c.rows) || !r.U32(&c.columns) ||
            !r.U32(&c.elements) || !r.U32(&c.reg) || !r.U32(&c.regCount) || !r.U32(&sampler))
            return false;
        c.klass = static_cast<ConstantInfo::Class>(klass);
        c.type = static_cast<ConstantInfo::Type>(type);
        c.sampler = sampler != 0;
        t.constants.push_back(std::move(c));
    }
    // Leftover bytes mean the body was laid out differently, so the entry is refused.
    if (!r.AtEnd())
        return false;
    *out = std::move(t);
    return true;
}

void StoreCachedTranslation(const std::string& key, const Translation& translation) {
    // StoreEntry tests this as well; asking first spares the encoding when the cache is off.
    if (ShaderCacheFolder().empty())
        return;
    ByteWriter w;
    const std::vector<DWORD> tokens = Encode(translation);
    w.U32(static_cast<uint32_t>(tokens.size()));
    for (DWORD token : tokens)
        w.U32(token);
    w.U32(static_cast<uint32_t>(translation.constants.size()));
    for (const ConstantInfo& c : translation.constants) {
        w.Str(c.name);
        w.Str(c.semantic);
        w.U32(c.klass), w.U32(c.type);
        w.U32(c.rows), w.U32(c.columns), w.U32(c.elements), w.U32(c.reg), w.U32(c.regCount);
        w.U32(c.sampler ? 1 : 0);
    }
    StoreEntry(key, w.bytes);
}

std::string PreprocessCacheKey(const std::string& text, const std::string& fileName,
                               const std::vector<Define>& defines) {
    // The key covers this text but not the contents of files it includes, so such a text gets an
    // empty key. The word counts anywhere, even inside a comment.
    if (text.find("include") != std::string::npos)
        return {};
    std::string key = "preprocess\n";
    // The length before each piece keeps neighbours from running together: "ab", "c" gives
    // "2:ab1:c", while "a", "bc" gives "1:a2:bc".
    const auto piece = [&key](const std::string& s) {
        key += std::to_string(s.size());
        key += ':';
        key += s;
    };
    piece(fileName);
    key += std::to_string(defines.size()) + "\n";
    // Defines go in as listed, so the same set in another order makes a different key.
    for (const Define& d : defines)
        piece(d.name), piece(d.value);
    piece(text);
    return key;
}

// The body is a single length-prefixed string that must fill it exactly; `out` changes only on
// success.
bool LoadCachedText(const std::string& key, std::string* out) {
    std::string bytes;
    if (!LoadEntry(key, &bytes))
        return false;
    ByteReader r(reinterpret_cast<const uint8_t*>(bytes.data()) + kHeaderBytes,
                 bytes.size() - kHeaderBytes);
    std::string text;
    if (!r.Str(&text) || !r.AtEnd())
        return false;
    *out = std::move(text);
    return true;
}

void StoreCachedText(const std::string& key, const std::string& text) {
    // Half the limit leaves ample room for the header and length prefix, so a text stored here is
    // never refused by LoadEntry for its size.
    if (text.size() > kLargestEntry / 2)
        return;
    ByteWriter w;
    w.Str(text);
    StoreEntry(key, w.bytes);
}

} // namespace Platform::Shaders
