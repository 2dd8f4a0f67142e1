#pragma once

// The "SAMPLE" machine: the sample player with its own knob panel, following
// the track's cents while its notes sound.

#include "engine/machines/ensemble/Sampler.h"

namespace engine
{
namespace sample
{
class SampleMachine : public Sampler
{
public:
    explicit SampleMachine (Flavour newFlavour) noexcept : Sampler (newFlavour) {}

    bool tunesItself() const override { return true; }
};
} // namespace sample
} // namespace engine
