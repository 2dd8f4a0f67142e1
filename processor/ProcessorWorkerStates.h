#pragma once

// The state objects the background workers work on. Included only by the
// processor's own source files.

#include "processor/PluginProcessor.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

// What the sound preview asks and answers; the preview pass fills it in.
struct Processor::PreviewState
{
    std::mutex mutex;
    bool requested = false;
};

// The naming ledger; only the naming code knows its layout.
struct Processor::NamingState
{
    std::mutex mutex;
    bool requested = false;
};

struct Processor::LaneState
{
    static constexpr std::size_t entries = 32768;

    struct CaptureGroup
    {
        std::vector<std::int32_t> left = std::vector<std::int32_t> (entries, 0);
        std::vector<std::int32_t> right = std::vector<std::int32_t> (entries, 0);
        std::array<std::int64_t, 8> bookkeeping {};
    };

    std::mutex mutex;
    std::array<std::int64_t, 8> request {};
    double tempo = 120.0;
    CaptureGroup first;
    std::vector<std::int32_t> work[3] = { std::vector<std::int32_t> (entries, 0), std::vector<std::int32_t> (entries, 0),
                                          std::vector<std::int32_t> (entries, 0) };
    std::array<std::int64_t, 8> workBlock {};
    CaptureGroup second, third;
    int lastLane = -1;
    bool requested = false;
};

