#pragma once

// Small tools the voice tests share: a machine made at a rate, a rendered stereo
// buffer with its peak, the frequency of a steady tone, and the check that a
// knob panel reads.

#include "engine/Machine.h"
#include "engine/MachineFactory.h"
#include "engine/ParamInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace voicetest
{
// A new machine of the id (flavour 0) at the rate.
inline std::unique_ptr<engine::Machine> make (std::uint16_t id, float rate = 48000.0f)
{
    auto machine = engine::createMachine (id, 0);
    machine->setSampleRate (rate);
    return machine;
}

// Both channels of a render.
struct Stereo
{
    std::vector<float> left, right;

    // The largest magnitude on either channel over the frames [from, to).
    float peak (std::size_t from = 0, std::size_t to = SIZE_MAX) const
    {
        float p = 0.0f;
        for (std::size_t i = from; i < std::min (to, left.size()); ++i)
            p = std::max ({ p, std::fabs (left[i]), std::fabs (right[i]) });
        return p;
    }
    bool finite() const
    {
        for (std::size_t i = 0; i < left.size(); ++i)
            if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
                return false;
        return true;
    }
};

// The frequency of a steady tone from its rising zero crossings over a window.
inline double frequencyOf (const std::vector<float>& signal, std::size_t from, std::size_t to, double rate)
{
    std::size_t first = 0, last = 0, crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
    {
        if (signal[i - 1] <= 0.0f && signal[i] > 0.0f)
        {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (double) (crossings - 1) * rate / (double) (last - first);
}

// Every knob of the panel has a name and a help text, no two names are the same,
// and bytes 0, 64 and 127 read as finite values with a text.
inline void expectReadablePanel (const engine::ParamInfo* infos)
{
    std::set<std::string> names;
    for (unsigned k = 0; k < engine::kKnobsPerPanel; ++k)
    {
        ASSERT_NE (infos[k].name, nullptr);
        ASSERT_NE (infos[k].help, nullptr);
        names.insert (infos[k].name);
        for (unsigned value : { 0u, 64u, 127u })
        {
            EXPECT_TRUE (std::isfinite (engine::format::physical (infos[k], (std::uint8_t) value)));
            EXPECT_FALSE (engine::format::text (infos[k], (std::uint8_t) value).empty());
        }
    }
    EXPECT_EQ (names.size(), engine::kKnobsPerPanel) << "knob names repeat";
}
} // namespace voicetest
