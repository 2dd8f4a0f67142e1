#pragma once

// The built-in factory presets: per machine kind a list of named sounds, each a
// short list of settings written over the machine's wide defaults. A setting
// names its parameter by text, so a preset stays valid when panels move:
//   "#79"          wide parameter 79 (0..327)
//   "SUB OSC:WAVE" knob WAVE on the panel named SUB OSC
//   "CUTOFF"       knob CUTOFF on the first panel that has one
// Panel and knob names compare exactly. The tables are constant, built at
// program start, and may be read from any thread.

#include "engine/Machine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine
{
namespace factory
{
struct Setting
{
    const char* key;
    std::uint8_t value; // stored as at most 127
};

struct Preset
{
    const char* name; // capitals
    std::vector<Setting> settings; // in the order written; later ones win
};

// The presets of a machine kind, or null when the kind has none.
const std::vector<Preset>* presetsFor (std::uint16_t kind);

// The preset's settings applied to the machine's wideDefaults(). Keys that find
// no parameter change nothing and are appended to `unknown` (when given),
// separated by one blank.
Wide resolve (const Machine& machine, const Preset& preset, std::string* unknown = nullptr);
} // namespace factory
} // namespace engine
