/*
 * Packs strings, floats from -1 to 1 and vectors into a bit stream and reads them back, each
 * reader taking the fields in its writer's order. A packed vector is its length and three
 * components scaled by it, built on the float functions. A reader returns false on a short stream.
 * The map check is a separate step on a decoded point.
 */
#include "Foundation/Base/BL_NetFields.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "World/Environment/BL_Terrain.h"

void BLNetWriteString(BitStream& stream, const std::string& text) {
    // Longer text is cut, not refused, and the length goes first in one byte, without a
    // terminator.
    const std::size_t length = std::min(text.size(), BLNetMaxStringLength);
    stream.Write(static_cast<std::uint8_t>(length));
    stream.WriteBytes(text.data(), length);
}

bool BLNetReadString(BitStream& stream, std::string& text) {
    text.clear();
    std::uint8_t length = 0;
    char buffer[BLNetMaxStringLength + 1] = {};
    if (!stream.Read(length) || !stream.ReadBytes(buffer, length)) {
        BL_Util::GetMainLog().Error("%s", "<Net:FailToReadString>");
        return false;
    }
    // Assigning by length keeps zero bytes inside the text.
    text.assign(buffer, length);
    return true;
}

void BLNetWriteNormFloat(BitStream& stream, float value) {
    // Clamping does not remove a NaN, so it is replaced first.
    const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
    // The range maps to 0..65535: -1 gives 0, 1 gives 65535, and 0 gives 32767.5, cut to 32767.
    // Zero therefore reads back as about -0.000015.
    const double scaled = (static_cast<double>(clamped) + 1.0) * 32767.5;
    stream.Write(static_cast<std::uint16_t>(std::min(scaled, 65535.0)));
}

bool BLNetReadNormFloat(BitStream& stream, float& value) {
    std::uint16_t n = 0;
    if (!stream.Read(n))
        return false;
    value = static_cast<float>(static_cast<double>(n) / 32767.5 - 1.0);
    return true;
}

void BLNetWriteVector(BitStream& stream, const D3DXVECTOR3& v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Finite components past about 1e19 overflow the squares: the length is
    // then taken in double and held to the largest float, so that a far point
    // stays far (the reader refuses it) instead of arriving as the origin.
    if (std::isinf(length) && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) {
        const double x = v.x, y = v.y, z = v.z;
        length =
            static_cast<float>(std::min(std::sqrt(x * x + y * y + z * z),
                                        static_cast<double>(std::numeric_limits<float>::max())));
    }
    // A vector whose length is not a number would make the reader expect
    // components that were never written.
    if (!std::isfinite(length))
        length = 0.0f;
    stream.Write(length);
    // (3, 0, 4) goes out as 5, 0.6, 0, 0.8. A zero length stands alone, which avoids the division,
    // and the reader stops there too.
    if (length > 0.0f) {
        BLNetWriteNormFloat(stream, v.x / length);
        BLNetWriteNormFloat(stream, v.y / length);
        BLNetWriteNormFloat(stream, v.z / length);
    }
}

bool BLNetReadVector(BitStream& stream, D3DXVECTOR3& v) {
    float length = 0.0f;
    if (!stream.Read(length) || !std::isfinite(length) || length < 0.0f)
        return false;
    if (length == 0.0f) {
        v = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return true;
    }
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!BLNetReadNormFloat(stream, x) || !BLNetReadNormFloat(stream, y) ||
        !BLNetReadNormFloat(stream, z))
        return false;
    // The output is set only after all reads succeed, so a failure leaves the caller's vector as
    // it was.
    v = D3DXVECTOR3(x * length, y * length, z * length);
    return true;
}

// This form takes 96 bits against 80 for the packed one but keeps each float exact.
void BLNetWriteRawVector(BitStream& stream, const D3DXVECTOR3& v) {
    stream.Write(v.x);
    stream.Write(v.y);
    stream.Write(v.z);
}

bool BLNetOnMap(const D3DXVECTOR3& point) {
    constexpr float bound = BLNetMaxCoordinate;
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z) ||
        std::fabs(point.y) > bound)
        return false;
    float low = -bound, high = bound;
    if (g_pBLTerrain && g_pBLTerrain->WorldScale() > 0) {
        // The longer side serves both axes, with a margin of one extent around it: scale 4 and a
        // 128 by 96 grid give 512, so x and z may run from -512 to 1024.
        const float extent = float(g_pBLTerrain->WorldScale()) *
                             float(std::max(g_pBLTerrain->GridWidth(), g_pBLTerrain->GridHeight()));
        low = -extent;
        high = 2.0f * extent;
    }
    return point.x >= low && point.x <= high && point.z >= low && point.z <= high;
}
