#pragma once

// A loaded sample in memory: one or two channels of equal length at the rate
// it was recorded at. Made whole by a loader thread and then only read, so
// the audio thread may read it while it is shared.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine::sample
{
class SampleBuffer
{
public:
    SampleBuffer() = default;
    // right may be empty (a mono sample); otherwise it is cut to the left's length.
    SampleBuffer (std::vector<float> leftSamples, std::vector<float> rightSamples, double rate)
        : left (std::move (leftSamples)), right (std::move (rightSamples)), sampleRate (rate)
    {
        if (! right.empty())
            right.resize (left.size());
    }

    std::uint64_t length() const noexcept { return left.size(); }
    double rate() const noexcept { return sampleRate; }
    bool stereo() const noexcept { return ! right.empty(); }

    // The frame at a fractional position, linearly interpolated; the position
    // is held inside the buffer and a mono buffer gives the same value twice.
    void read (double position, float& outLeft, float& outRight) const noexcept
    {
        if (left.empty())
        {
            outLeft = outRight = 0.0f;
            return;
        }
        const double last = static_cast<double> (left.size() - 1);
        const double at = std::clamp (position, 0.0, last);
        const auto i = static_cast<std::size_t> (at);
        const auto j = std::min (i + 1, left.size() - 1);
        const auto frac = static_cast<float> (at - static_cast<double> (i));
        outLeft = left[i] + (left[j] - left[i]) * frac;
        outRight = right.empty() ? outLeft : right[i] + (right[j] - right[i]) * frac;
    }

private:
    std::vector<float> left, right;
    double sampleRate = 48000.0;
};
} // namespace engine::sample
