// Figures the benchmarks report over their samples.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace BenchStats {

// The sample at that fraction of the sorted samples (0: the least, 1: the
// most); 0 for none.
inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

} // namespace BenchStats
