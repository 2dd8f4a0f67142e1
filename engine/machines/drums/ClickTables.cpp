#include "engine/machines/drums/ClickTables.h"

#include "engine/dsp/Fft.h"

#include <cmath>
#include <complex>
#include <mutex>
#include <utility>

namespace engine
{
namespace monolith
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kBandRms = 0.215; // over the first 5 ms of every band

std::shared_ptr<const std::vector<float>> make (float sampleRate)
{
    const unsigned n = clickTableLength (sampleRate);
    const double sr = sampleRate;

    // Gaussian white noise from a fixed xorshift seed, so every run and every
    // machine gets the same click.
    std::vector<std::complex<double>> noise (n);
    std::uint32_t x = 672186652u;
    auto draw = [&x]
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return ((double) (x >> 8) + 0.5) * (1.0 / 16777216.0);
    };
    for (unsigned k = 0; k + 1 < n; k += 2)
    {
        const double u1 = draw();
        const double u2 = draw();
        const double r = std::sqrt (-2.0 * std::log (u1));
        const double theta = kTwoPi * u2;
        noise[k] = r * std::cos (theta);
        noise[k + 1] = r * std::sin (theta);
    }
    deep::fft (noise, false);

    auto table = std::make_shared<std::vector<float>> ((std::size_t) kClickBands * n);
    std::vector<std::complex<double>> band (n);
    const unsigned rmsLength = std::max (16u, (unsigned) (0.005 * sr));
    const unsigned fade = n / 10;

    for (unsigned j = 0; j < kClickBands; ++j)
    {
        const double centre = 1500.0 * std::pow (14.0 / 3.0, (double) j / 23.0);
        for (unsigned k = 0; k < n; ++k)
        {
            const unsigned m = k <= n / 2 ? k : n - k;
            const double f = std::max (1.0, m * sr / n);
            const double l = std::log (f / centre);
            band[k] = noise[k] * std::exp (-2.0 * l * l);
        }
        deep::fft (band, true);

        double energy = 0.0;
        for (unsigned i = 0; i < rmsLength; ++i)
            energy += band[i].real() * band[i].real();
        const double gain = kBandRms / std::sqrt (energy / rmsLength + 1e-30);

        float* out = table->data() + (std::size_t) j * n;
        for (unsigned i = 0; i < n; ++i)
        {
            double v = gain * band[i].real();
            if (i >= n - fade)
            {
                const double u = (double) (n - 1 - i) / fade;
                v *= u * u * (3.0 - 2.0 * u);
            }
            out[i] = (float) v;
        }
    }
    return table;
}
} // namespace

unsigned clickTableLength (float sampleRate) noexcept
{
    const double wanted = 0.08 * (double) sampleRate;
    unsigned n = 1024;
    while ((double) n < wanted && n < (1u << 30))
        n <<= 1;
    return n;
}

std::shared_ptr<const std::vector<float>> clickTablesFor (float sampleRate)
{
    static std::mutex mutex;
    static std::vector<std::pair<float, std::shared_ptr<const std::vector<float>>>> made;

    const std::lock_guard<std::mutex> lock (mutex);
    for (const auto& entry : made)
        if (entry.first == sampleRate)
            return entry.second;
    // Made under the lock, so two engines asking for the same new rate make it once.
    auto table = make (sampleRate);
    made.emplace_back (sampleRate, table);
    return table;
}
} // namespace monolith
} // namespace engine
