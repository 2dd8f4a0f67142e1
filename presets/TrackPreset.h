#pragma once

// A whole track as a preset: its machine and its layer, the sampler stage and
// its sample, and the current value of every effect-stage parameter that the
// host sees. The processor captures it; the preset store encodes and decodes it.

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// One machine as a preset: its kind and texts, its parameters, movements and
// locks, and the sample or wavetable data it plays.
struct MachinePreset
{
    juce::String name;
    juce::String tags;
    juce::String saved;                  // capture time, ISO 8601
    std::uint16_t machine = 0;           // machine id, 0 none
    juce::String machineName;
    std::int32_t flavour = 0;
    std::uint8_t wide = 1;               // the parameters are the wide array
    std::array<std::int32_t, 9> settings {}; // play settings of the track that go with the machine
    juce::String movements;              // the movements as text
    juce::MemoryBlock data;              // sample or wavetable data
    juce::String dataName;
    std::vector<std::int16_t> locks;     // step locks, 16 x 328 when present
    std::uint8_t hasLocks = 0;
    std::vector<float> table;            // wavetable frames
    juce::String layerText;
    std::int32_t version = 1;
    std::array<std::int32_t, 320> params = [] {
        std::array<std::int32_t, 320> p {};
        p.fill (64);
        return p;
    }();
};

// One effect-stage parameter of a track by its host parameter id.
struct TrackStageValue
{
    juce::String id;
    float value = 0.0f;
};

// The audio a track's sampler stage plays.
struct TrackSample
{
    std::array<std::vector<float>, 4> data; // left, right and the two analysis lanes
    double sampleRate = 48000.0;
    juce::String source;
};

struct TrackPreset
{
    juce::String name;
    juce::String tags;
    juce::String saved;                   // capture time, ISO 8601
    MachinePreset machine;
    MachinePreset layer;
    // sample_tune, sample_start, sample_length, sample_first, sample_grain,
    // sample_spray, sample_decay, and one value kept at 0.
    std::array<std::int32_t, 8> sampler {};
    TrackSample sample;
    std::vector<TrackStageValue> stageValues; // in the order of the effect parameter table
};
