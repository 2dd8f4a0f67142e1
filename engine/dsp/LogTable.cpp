#include "engine/dsp/LogTable.h"

#include <array>
#include <cmath>

namespace engine::partials
{
const float* logTable()
{
    static const std::array<float, 1024> table = [] {
        std::array<float, 1024> t {};
        for (std::size_t k = 1; k < t.size(); ++k)
            t[k] = static_cast<float> (std::log (static_cast<double> (k)));
        return t;
    }();
    return table.data();
}
} // namespace engine::partials
