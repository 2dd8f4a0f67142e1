#include "fx/reverb/Model.h"

#include <array>

namespace qv::fx::reverb
{
namespace
{
constexpr std::array<const char*, kModels> g_names { "FLUX",  "VELVET", "SHIMMER",  "VELVET", "SLITHER",  "PRISM",
                                                     "BLOOM", "ABYSS",  "SPECTRAL", "NIMBUS", "CONVOLVE", "ROOM" };
}

const char* modelName (Model model) noexcept
{
    const auto n = static_cast<unsigned> (model);
    return n < kModels ? g_names[n] : "FLUX";
}
} // namespace qv::fx::reverb
