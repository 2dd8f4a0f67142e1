#pragma once

// The catalogue of the machines a track can play, built once from the machine
// factory, and the grouped listing order that menus show. Reached only through
// Processor's static machine accessors; nothing else reads these fields.

#include "engine/Machine.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

struct MachineTable
{
    juce::StringArray names;
    std::vector<std::uint16_t> ids;
    int firstBlockCount = 0;
    std::vector<unsigned> panelCounts;
    std::vector<engine::Wide> defaults;
    std::vector<std::vector<juce::String>> knobNames;
    std::vector<std::array<std::uint16_t, engine::kWideParams>> panelMaps;
    std::vector<juce::StringArray> models;
    std::vector<engine::RoleHint> roles;
};

struct MachinePlace
{
    std::uint16_t id;
    std::uint8_t group;
};

// The listing order of the menus: 46 places, group by group.
extern const MachinePlace g_machinePlaces[46];

struct MachineGroupName
{
    const char* name;
    const char* brief;
};
extern const MachineGroupName g_groupNames[13];

// For a ZUZAZ UVAV parameter image: fills each half of bytes 16..23 and 24..31
// that still holds the never-set 64 everywhere from the machine's defaults, and
// bytes 27 and 31 when both are 0; true when anything was filled.
bool settleAcidUnset (std::array<std::uint8_t, 328>& image);
