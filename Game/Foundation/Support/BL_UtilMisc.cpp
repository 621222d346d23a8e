// Small utilities: lower-casing, the float remainder and freeing array records.
#include <cmath>
#include <cstdlib>

#include "Foundation/Support/BL_Util.h"

namespace BL_Util {

std::string ToLower(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

float FMod(float a, float b) {
    return std::fmod(a, b);
}

void FreeArrayBuffer(ArrayBuffer& array) {
    std::free(array.Buffer);
    array = ArrayBuffer{};
}

} // namespace BL_Util
