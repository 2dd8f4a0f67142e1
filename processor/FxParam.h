#pragma once

// The effect-stage parameters of a track: one number per parameter of the
// delay, reverb, combine, SHAPE, FILTER, FINISH, SAMPLE and MOTION stages, the
// mask layer and the MULTISHAPE and CONVOLVE modules, and the description
// table that gives each its stable id text, its knob label and its help text.
// The numbers are stored in projects and the id texts are host parameter ids,
// so neither ever changes; new parameters are only ever appended.

#include <cstdint>

// 0 to 506 are the rows of g_fxDescriptions; 507 (kFxNone) is "no parameter".
// The values carry no enumerator names: a parameter is known by its number
// and its id text (0 is "delay_type").
enum class FxParam : std::int32_t
{
};

inline constexpr int kFxParams = 507;
inline constexpr FxParam kFxNone = FxParam { kFxParams };

constexpr FxParam fxParam (int index) noexcept { return FxParam { index }; }
constexpr int fxIndex (FxParam p) noexcept { return static_cast<int> (p); }
constexpr bool fxValid (FxParam p) noexcept { return fxIndex (p) >= 0 && fxIndex (p) < kFxParams; }

struct FxDescription
{
    const char* id;      // lower case words joined by "_", unique over the table
    const char* label;   // knob caption, at most 10 characters; empty for retired rows
    const char* tooltip; // one or two sentences of help
};

// In FxParam order. Read it through Processor::fxParamId, fxParamLabel and
// fxParamTooltip, which also answer for numbers outside the table.
extern const FxDescription g_fxDescriptions[kFxParams];
