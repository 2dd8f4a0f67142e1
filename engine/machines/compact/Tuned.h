#pragma once

// The built-in tuned constants of the compact voices: per machine name, values
// that replace a voice's untuned coefficients when it is built
// (engine::Machine::applyTuning).

#include <vector>

namespace engine
{
namespace tuned
{
struct Entry
{
    const char* machine;     // a machine name as name() returns it
    const char* coefficient; // a coefficient name as the voice lists it
    float value;
};

// The program's one table, built once on first use and read-only afterwards.
const std::vector<Entry>& table();
} // namespace tuned
} // namespace engine
