#pragma once

// The six polyphase half-band all-pass coefficients of the library's twice
// oversampling: branch A takes the first, third and fifth, branch B the
// second, fourth and sixth.

#include <array>

namespace qv::fx
{
inline constexpr std::array<float, 6> g_halfBandNear { 0.06176392f, 0.22042717f, 0.41884184f,
                                                       0.60947353f, 0.77449107f, 0.92374951f };
} // namespace qv::fx
