#pragma once

// A finish stage driven block by block for the stage tests: its front panel,
// a transport and an optional key track on the view.

#include "FinishTestSupport.h"
#include "fx/finish/FinishStage.h"
#include "fx/interaction/View.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace finishtest
{
inline qv::fx::finish::Front frontWith (std::initializer_list<std::pair<unsigned, float>> values)
{
    auto f = qv::fx::finish::defaultFront();
    for (const auto& [index, value] : values)
        f[index] = value;
    return f;
}

struct StageRig
{
    explicit StageRig (const qv::fx::finish::Front& front, double rate = 48000.0)
        : stage (std::make_unique<qv::fx::finish::FinishStage>())
    {
        stage->prepare (rate);
        set (front);
    }

    void set (const qv::fx::finish::Front& front) { stage->setParameters (qv::fx::finish::engineOf (front)); }

    // The key tracks' outputs for the whole run; track k (1..8) reads keys[k - 1].
    void key (unsigned track, const std::vector<float>* signal) { keys[track - 1] = signal; }

    // One block at the running position: the view is handed over first, as the track chain does.
    void run (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t n)
    {
        handView();
        stage->process (inL, inR, outL, outR, n);
        at += n;
    }

    void listen (std::uint32_t n)
    {
        handView();
        stage->listen (n);
        at += n;
    }

    // Runs a mono signal through in blocks; returns the left output.
    std::vector<float> runMono (const std::vector<float>& in, std::uint32_t block = 64)
    {
        std::vector<float> out (in.size()), right (in.size());
        for (std::size_t i = 0; i < in.size(); i += block)
        {
            const auto n = static_cast<std::uint32_t> (std::min<std::size_t> (block, in.size() - i));
            run (in.data() + i, in.data() + i, out.data() + i, right.data() + i, n);
        }
        return out;
    }

    void handView()
    {
        bool any = false;
        for (unsigned k = 0; k < 8; ++k)
        {
            feeds[k] = {};
            if (keys[k] != nullptr && at < keys[k]->size())
            {
                feeds[k] = { keys[k]->data() + at, keys[k]->data() + at, nullptr };
                any = true;
            }
        }
        stage->view = any ? qv::fx::interaction::View { feeds.data(), 0, 0 } : qv::fx::interaction::View {};
        stage->keyPosition = 0;
    }

    std::unique_ptr<qv::fx::finish::FinishStage> stage;
    std::array<const std::vector<float>*, 8> keys {};
    std::array<qv::fx::interaction::TrackFeed, 8> feeds {};
    std::size_t at = 0;
};

inline std::vector<float> noiseOf (std::size_t n, float amplitude, std::uint32_t seed = 7)
{
    Noise noise (seed);
    std::vector<float> out (n);
    for (auto& v : out)
        v = noise.next (amplitude);
    return out;
}
} // namespace finishtest
