// One terrain-brush stroke (radius 2000 world units, soft edge) on a 1024x1024
// blend texture beside a plain loop that writes the same weights: the brush's
// bookkeeping should cost little over the arithmetic itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Editor/BL_Editor.h"

namespace {

// Both benchmarks take their brush from Stroke and start from the same fill, so their times
// compare directly. Each fills its buffer once, outside the timed loop, so later iterations
// repaint texels that are already painted.
constexpr int Size = 1024;
constexpr float TexelsPerUnit = 1024.0f / 8192.0f;

BLEditorBrush Stroke() {
    BLEditorBrush brush{};
    brush.fRadius = 2000.0f;
    brush.vCentre = D3DXVECTOR3(4096.0f, 0.0f, 4096.0f);
    brush.fHardness = 0.5f;
    brush.fOpacity = 0.8f;
    brush.iLayer = 2;
    return brush;
}

void BrushStroke(benchmark::State& state) {
    std::vector<std::uint32_t> texels(Size * Size, 0x80406080u);
    const BLEditorBrush brush = Stroke();
    for (auto _ : state) {
        BLEditor::PaintTexels(brush, texels.data(), Size, Size, Size, TexelsPerUnit);
        benchmark::DoNotOptimize(texels.data());
    }
}

void PlainLoop(benchmark::State& state) {
    std::vector<std::uint32_t> texels(Size * Size, 0x80406080u);
    const BLEditorBrush brush = Stroke();
    const int cx = int(brush.vCentre.x * TexelsPerUnit), cz = int(brush.vCentre.z * TexelsPerUnit);
    // At 0.125 texels per unit the radius of 2000 becomes r = 250 and the hard core k = 125;
    // around centre 512 the loops cover texels 262 to 761.
    const int r = int(brush.fRadius * TexelsPerUnit), k = int(float(r) * brush.fHardness);
    for (auto _ : state) {
        for (int z = std::max(cz - r, 0); z < std::min(cz + r, Size); ++z)
            for (int x = std::max(cx - r, 0); x < std::min(cx + r, Size); ++x) {
                const int d = (x - cx) * (x - cx) + (z - cz) * (z - cz);
                if (d >= r * r)
                    continue;
                // Full weight inside the core, then a linear fall to zero at r: 200 texels out
                // gives (250 - 200) / 125 = 0.4, or 0.32 after opacity. With hardness 1, k equals
                // r and the division is never reached.
                float w = d > k * k ? (float(r) - std::sqrt(float(d))) / float(r - k) : 1.0f;
                w *= brush.fOpacity;
                std::uint32_t& t = texels[size_t(z) * Size + x];
                // Green gains the weight while blue and alpha lose it. The clamp must come before
                // packing, or a result outside 0 to 1 would not fit its byte.
                const float g = std::clamp(float((t >> 8) & 0xFF) / 255.0f + w, 0.0f, 1.0f);
                const float b = std::clamp(float(t & 0xFF) / 255.0f - w, 0.0f, 1.0f);
                const float a = std::clamp(float(t >> 24) / 255.0f - w, 0.0f, 1.0f);
                t = (std::uint32_t(a * 255.0f) << 24) | (t & 0x00FF0000u) |
                    (std::uint32_t(g * 255.0f) << 8) | std::uint32_t(b * 255.0f);
            }
        benchmark::DoNotOptimize(texels.data());
    }
}

BENCHMARK(BrushStroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
