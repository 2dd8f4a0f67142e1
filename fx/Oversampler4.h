#pragma once

// Polyphase IIR half-band oversampling: chains of first-order all-pass sections
// in two branches. Cheap, minimum-phase and with no FIR delay lines; callers do
// not compensate the small group delay.

#include <array>
#include <cstddef>

namespace qv::fx
{
namespace halfband
{
// Recursive states that fall under this are stored as 0, so silence never
// leaves denormal numbers behind.
inline float flush (float x) noexcept { return (x < 1e-20f && x > -1e-20f) ? 0.0f : x; }

// First-order all-pass y = (x - y1) a + x1.
struct Section
{
    float a = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    float run (float x) noexcept
    {
        const float y = (x - y1) * a + x1;
        x1 = x;
        y1 = flush (y);
        return y;
    }
    void clear() noexcept { x1 = y1 = 0.0f; }
};

// The six-coefficient stage: branch A takes c0, c2, c4 and branch B c1, c3, c5.
inline constexpr std::array<float, 6> g_six { 0.0617639199f, 0.22042717f, 0.418841839f,
                                              0.609473526f,  0.774491072f, 0.923749506f };
// The three-coefficient stage: branch A takes d0, d2 and branch B d1.
inline constexpr std::array<float, 3> g_three { 0.0897250324f, 0.349353611f, 0.745268226f };

// One 2x stage with separate state for the up and the down direction; the down
// direction keeps branch B's output of the previous pair.
template <std::size_t NA, std::size_t NB>
struct Stage
{
    std::array<Section, NA> upA {}, downA {};
    std::array<Section, NB> upB {}, downB {};
    float downDelay = 0.0f;

    // Branch A takes coefficients 0, 2, 4, ... and branch B 1, 3, 5, ...
    template <std::size_t N>
    explicit Stage (const std::array<float, N>& coefficients) noexcept
    {
        static_assert (N == NA + NB);
        for (std::size_t i = 0; i < NA; ++i)
            upA[i].a = downA[i].a = coefficients[2 * i];
        for (std::size_t i = 0; i < NB; ++i)
            upB[i].a = downB[i].a = coefficients[2 * i + 1];
    }

    // One sample at the lower rate gives two at the higher rate, A's first.
    void up (float x, float& first, float& second) noexcept
    {
        float a = x;
        for (auto& s : upA)
            a = s.run (a);
        float b = x;
        for (auto& s : upB)
            b = s.run (b);
        first = a;
        second = b;
    }

    // Two samples at the higher rate give one at the lower rate.
    float down (float first, float second) noexcept
    {
        float a = first;
        for (auto& s : downA)
            a = s.run (a);
        float b = second;
        for (auto& s : downB)
            b = s.run (b);
        const float y = 0.5f * (a + downDelay);
        downDelay = b;
        return y;
    }

    void clearUp() noexcept
    {
        for (auto& s : upA) s.clear();
        for (auto& s : upB) s.clear();
    }
    void clearDown() noexcept
    {
        for (auto& s : downA) s.clear();
        for (auto& s : downB) s.clear();
        downDelay = 0.0f;
    }
    void clear() noexcept
    {
        clearUp();
        clearDown();
    }
};

using SixStage = Stage<3, 3>;
using ThreeStage = Stage<2, 1>;
} // namespace halfband

// Four times oversampling: the six-coefficient stage between 1x and 2x, a
// three-coefficient stage between 2x and 4x. One instance per channel.
class Oversampler4
{
public:
    // Writes four samples at four times the rate.
    void up (float x, float* out) noexcept
    {
        float u0, u1;
        first.up (x, u0, u1);
        second.up (u0, out[0], out[1]);
        second.up (u1, out[2], out[3]);
    }

    // Takes four samples at four times the rate, returns one.
    float down (const float* in) noexcept
    {
        const float p0 = second.down (in[0], in[1]);
        const float p1 = second.down (in[2], in[3]);
        return first.down (p0, p1);
    }

    void reset() noexcept
    {
        first.clear();
        second.clear();
    }

private:
    halfband::SixStage first { halfband::g_six };
    halfband::ThreeStage second { halfband::g_three };
};
} // namespace qv::fx
