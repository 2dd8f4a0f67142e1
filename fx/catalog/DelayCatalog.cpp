#include "fx/catalog/DelayCatalog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace qv::fx::delay
{
namespace
{
constexpr std::array<const char*, kModels> g_modelNames { "ECHO",   "BRIGADE", "TAPE",       "SLITHER", "PHASE",
                                                          "HOLLOW", "ELASTIC", "PITCH",      "SPECTRAL", "RESERVOIR",
                                                          "SPACE",  "DRONEFIELD", "FREEZE",  "CLOUD",   "SYMPATHY",
                                                          "KODAMA", "DELAY" };

// The tempo divisions, shortest first: the triplets, the dotted values and
// every sixteenth up to a bar, then two bars.
constexpr std::array<const char*, 26> g_divisions { "1/128", "1/64T", "1/64",  "1/32T", "1/32", "1/16T", "1/16",
                                                    "1/8T",  "1/8",   "1/4T",  "1/8D",  "1/4",  "5/16",  "1/2T",
                                                    "1/4D",  "7/16",  "1/2",   "9/16",  "5/8",  "11/16", "1/2D",
                                                    "13/16", "7/8",   "15/16", "1/1",   "2/1" };
} // namespace

const char* modelName (Model model) noexcept
{
    const auto n = static_cast<unsigned> (model);
    return n < kModels ? g_modelNames[n] : "ECHO";
}

int sideText (float value, char* buffer, std::size_t size) noexcept
{
    const float v = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
    const auto a = static_cast<unsigned> (std::floor (static_cast<double> (v) * 27.0));
    if (a == 0)
        return std::snprintf (buffer, size, "SAME");
    return std::snprintf (buffer, size, "%s", g_divisions[std::min (a, 26u) - 1]);
}
} // namespace qv::fx::delay
