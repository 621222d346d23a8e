// The script's string type. The script library keeps a value-type local on a
// 4-byte boundary of its stack, where a std::string (8-byte aligned) cannot
// live: the object holds only the address of a std::string on the heap, kept
// as bytes, so it needs no alignment at all.
#pragma once

#include <cstring>
#include <string>
#include <utility>

namespace Zelkor {

class ZKScriptString {
public:
    ZKScriptString() = default;
    ZKScriptString(std::string text) { Store(new std::string(std::move(text))); }
    ZKScriptString(const char* text) : ZKScriptString(std::string(text ? text : "")) {}
    ZKScriptString(const ZKScriptString& other) : ZKScriptString(other.Text()) {}
    ZKScriptString(ZKScriptString&& other) noexcept {
        Store(other.Stored());
        other.Store(nullptr);
    }
    ZKScriptString& operator=(const ZKScriptString& other) {
        if (this != &other)
            Text() = other.Text();
        return *this;
    }
    ZKScriptString& operator=(ZKScriptString&& other) noexcept {
        if (this != &other) {
            delete Stored();
            Store(other.Stored());
            other.Store(nullptr);
        }
        return *this;
    }
    ~ZKScriptString() { delete Stored(); }

    // The characters; an object that never held any reads as empty.
    const std::string& Text() const {
        static const std::string empty;
        const std::string* text = Stored();
        return text ? *text : empty;
    }
    std::string& Text() {
        if (!Stored())
            Store(new std::string);
        return *Stored();
    }
    operator const std::string&() const { return Text(); }
    const char* c_str() const { return Text().c_str(); }

private:
    std::string* Stored() const {
        std::string* text;
        std::memcpy(&text, Address, sizeof text);
        return text;
    }
    void Store(std::string* text) { std::memcpy(Address, &text, sizeof text); }

    unsigned char Address[sizeof(std::string*)] = {};
};

static_assert(alignof(ZKScriptString) == 1);

} // namespace Zelkor
