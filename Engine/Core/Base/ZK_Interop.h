// Helpers at the edge with the platform's COM-style interfaces: releasing an
// interface pointer once, and widening the system's narrow text for the calls
// that take wide strings.
#pragma once

#include <cstddef>
#include <string>

#include "System/Win32.h"

namespace Zelkor {

template <class T> void ReleaseAndClear(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

inline std::wstring WideFromAnsi(const std::string& text) {
    int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), size);
    out.resize(static_cast<std::size_t>(size - 1));
    return out;
}

} // namespace Zelkor
