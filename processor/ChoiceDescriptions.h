#pragma once

// One line about each named choice the instrument offers (machines, effect
// models, timbre types, sample play modes, finish models), keyed by the name in
// capitals, or by the stage's name, ":" and the name where a name means
// something different on one stage.

#include <cstddef>

struct ChoiceDescription
{
    const char* key;
    const char* description;
};

extern const ChoiceDescription g_descriptions[227];
