#pragma once

// Makes machines by their 16-bit id. Ids are stored in projects and presets;
// an id the factory does not know makes nothing.

#include <cstdint>
#include <memory>

namespace engine
{
class Machine;

// The per-track variant passed to the constructors of the machines that take one.
using Flavour = std::uint32_t;

// A new machine of the id (its `kind` set to the id), or null for an unknown id.
// Allocates: never call it on the audio thread.
std::unique_ptr<Machine> createMachine (std::uint16_t id, Flavour flavour);

// Whether the factory knows the id (pays a full construction for the answer).
bool haveMachine (std::uint16_t id);
} // namespace engine
