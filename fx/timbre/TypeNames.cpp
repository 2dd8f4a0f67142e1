#include "fx/timbre/TypeNames.h"

namespace qv::fx::timbre
{
namespace
{
constexpr std::array<const char*, kTypes> g_names { "DIMENSION", "SPIRAL",   "ZERO",     "COMB",      "DISPERSE",
                                                    "SHIFT",     "BODY",     "ORBIT",    "SPHERE",    "FIELD",
                                                    "GHOST",     "TUNE",     "SMEAR",    "METAMORPH", "HARMONIC",
                                                    "KINTSUGI",  "MB DRIVE", "CONVOLVE", "ADDITIVE",  "EXCITE",
                                                    "IMAGE" };
}

const char* typeName (Type type) noexcept
{
    return type < kTypes ? g_names[type] : "";
}
} // namespace qv::fx::timbre
