// Little-endian fields for what the shader code serialises: translations inside
// shader tokens and the translation cache's files. The reader refuses any field
// that would pass the end of its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Shaders {

class ByteWriter {
public:
    void U32(uint32_t v) { Fixed(v, 4); }
    void U64(uint64_t v) { Fixed(v, 8); }
    void Str(const std::string& s) {
        U32(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> bytes;

private:
    void Fixed(uint64_t v, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
};

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool U32(uint32_t* v) { return Fixed(v, 4); }
    bool U64(uint64_t* v) { return Fixed(v, 8); }
    bool Str(std::string* s) {
        uint32_t n;
        if (!U32(&n) || size_ - pos_ < n)
            return false;
        s->assign(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return true;
    }
    bool AtEnd() const { return pos_ == size_; }

private:
    template <class T> bool Fixed(T* v, int size) {
        if (size_ - pos_ < static_cast<size_t>(size))
            return false;
        *v = 0;
        for (int i = 0; i < size; ++i)
            *v |= static_cast<T>(data_[pos_++]) << (8 * i);
        return true;
    }

    const uint8_t* data_;
    size_t size_, pos_ = 0;
};

} // namespace Platform::Shaders
