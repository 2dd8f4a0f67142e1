#pragma once

// The reverb engine's constant tables: line counts and relative line lengths
// per model, in-loop all-pass lengths and input diffuser lengths. Included by
// the engine's own source files only.

#include <array>

namespace qv::fx::reverb
{
// Indexed by the model (retired 3 never runs; its row is VELVET's).
inline constexpr std::array<unsigned, 8> g_lineCounts { 4, 8, 8, 8, 8, 12, 8, 8 };

inline constexpr std::array<std::array<double, 12>, 8> g_primes { {
    { 1000, 1127, 1341, 1513, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 1129, 1217, 1361, 1433, 1571, 1657, 1789, 1913, 0, 0, 0, 0 },
    { 1103, 1249, 1327, 1481, 1543, 1693, 1811, 1949, 0, 0, 0, 0 },
    { 1129, 1217, 1361, 1433, 1571, 1657, 1789, 1913, 0, 0, 0, 0 },
    { 1117, 1259, 1307, 1471, 1559, 1709, 1777, 1973, 0, 0, 0, 0 },
    { 1009, 1153, 1321, 1523, 1013, 1171, 1367, 1549, 1019, 1187, 1301, 1511 },
    { 1163, 1223, 1381, 1447, 1583, 1663, 1823, 1907, 0, 0, 0, 0 },
    { 1109, 1283, 1399, 1493, 1613, 1733, 1867, 1997, 0, 0, 0, 0 },
} };

// In-loop all-pass length as a fraction of the line length.
inline constexpr std::array<double, 12> g_branchFraction { 0.131, 0.117, 0.143, 0.109, 0.127, 0.139,
                                                          0.113, 0.149, 0.121, 0.137, 0.107, 0.133 };

// Input diffuser lengths in ms: stages 0..5 left, then 0..5 right.
inline constexpr std::array<double, 12> g_fluxPreMs { 4.7, 8.3, 1.3, 2.9, 6.1, 10.7, 11.9, 16.3, 1.7, 3.7, 7.3, 12.7 };
inline constexpr std::array<double, 12> g_preMs { 1.3, 2.9, 4.7, 7.1, 10.3, 14.9, 1.7, 3.3, 5.3, 7.9, 11.3, 16.1 };
} // namespace qv::fx::reverb
