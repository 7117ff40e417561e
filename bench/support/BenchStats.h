#pragma once
// Small statistics shared by the benchmark programs (times in milliseconds).

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pdv::bench {

// Upper median (the element at n/2 once sorted); 0 for no samples.
inline double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Nearest-rank percentile, p in [0, 1]; 0 for no samples.
inline double Percentil(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace pdv::bench
