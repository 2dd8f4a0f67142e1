#pragma once

#include "fx/Oversampler4.h"

namespace qv::fx::master
{
// Eight times oversampling: an Oversampler4 followed by a third
// three-coefficient stage between 4x and 8x. One instance per channel.
class Oversampler8
{
public:
    // Writes eight samples at eight times the rate.
    void up (float x, float* out) noexcept
    {
        float t[4];
        inner.up (x, t);
        for (int k = 0; k < 4; ++k)
            third.up (t[k], out[2 * k], out[2 * k + 1]);
    }

    // Takes eight samples at eight times the rate, returns one.
    float down (const float* in) noexcept
    {
        float q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = third.down (in[2 * k], in[2 * k + 1]);
        return inner.down (q);
    }

    void reset() noexcept
    {
        inner.reset();
        third.clear();
    }

private:
    Oversampler4 inner;
    halfband::ThreeStage third { halfband::g_three };
};
} // namespace qv::fx::master
