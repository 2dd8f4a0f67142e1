#include "fx/finish/Eq.h"

#include "fx/finish/FinishSupport.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace qv::fx::finish
{
namespace
{
constexpr float kPi = 3.14159265358979f;

float prewarp (float hz, float sampleRate) noexcept
{
    return std::tan (kPi * std::max (std::min (hz, 0.46f * sampleRate), 10.0f) / sampleRate);
}

// The [7/6] Pade approximant of tanh.
float tanhP (float u) noexcept
{
    const float u2 = u * u;
    return u * (135135.0f + u2 * (17325.0f + u2 * (378.0f + u2))) / (135135.0f + u2 * (62370.0f + u2 * (3150.0f + 28.0f * u2)));
}

void glide (Eq::Coefficients& c, const Eq::Coefficients& t) noexcept
{
    c.g += (t.g - c.g) * 0.125f;
    c.k += (t.k - c.k) * 0.125f;
    c.m += (t.m - c.m) * 0.125f;
}

double bellMagnitude (const Eq::Coefficients& c, float hz, float sampleRate) noexcept
{
    const double w = prewarp (hz, sampleRate) / std::max (static_cast<double> (c.g), 1e-6);
    const std::complex<double> jw (0.0, w);
    const std::complex<double> H = 1.0 + static_cast<double> (c.m) * jw / std::complex<double> (1.0 - w * w, c.k * w);
    return std::abs (H);
}
} // namespace

std::string_view nameOf (EqModel model) noexcept
{
    switch (model)
    {
        case EqModel::PASSIVE: return "PASSIVE";
        case EqModel::SURGICAL: return "SURGICAL";
        case EqModel::RESONANT: return "RESONANT";
    }
    return "";
}

float qOf (EqModel model, float q) noexcept
{
    const float x = detail::clamp01 (q);
    switch (model)
    {
        case EqModel::PASSIVE: return 0.25f * std::pow (6.4f, x);
        case EqModel::SURGICAL: return 0.7f * std::pow (22.857143f, x);
        case EqModel::RESONANT: return 0.4f * std::pow (20.0f, x);
    }
    return 0.7f;
}

void Eq::Bell::aim (float frequency, float gainDb, float q, float rate) noexcept
{
    const float A = std::pow (10.0f, gainDb / 40.0f);
    target.g = prewarp (frequency, rate);
    target.k = 1.0f / (std::max (q, 0.05f) * A);
    target.m = (A * A - 1.0f) * target.k;
}

void Eq::prepare (double rate) noexcept
{
    sampleRate = detail::safeRate (rate);
    reset();
}

void Eq::reset() noexcept
{
    mainState = {};
    partnerState = {};
    started = false;
}

void Eq::setModel (EqModel newModel) noexcept
{
    model = static_cast<std::uint8_t> (newModel) >= 3 ? EqModel::PASSIVE : newModel;
}

void Eq::setControls (const EqControls& given) noexcept
{
    controls.frequency = detail::finite (given.frequency);
    controls.gainDb = std::clamp (detail::finite (given.gainDb), -15.0f, 15.0f);
    controls.q = detail::finite (given.q);
    const float f = controls.frequency;
    const float gainDb = controls.gainDb;
    const float q = controls.q;

    float partnerHz = f, partnerQ = 0.7f, partnerDb = 0.0f, mainQ = q;
    if (model == EqModel::PASSIVE)
    {
        // An opposite bell beside the main one: above a boost, below a cut.
        const float octaves = 1.9f - 0.5f * q;
        partnerHz = f * std::exp2 (gainDb >= 0.0f ? octaves : -octaves);
        partnerQ = 0.4f * q + 0.5f;
        partnerDb = -0.32f * gainDb;
    }
    else if (model == EqModel::SURGICAL && gainDb > 0.0f)
    {
        mainQ = q / (1.0f + 1.5f * std::abs (gainDb) / 15.0f); // a boost widens
    }

    main.aim (f, gainDb, mainQ, sampleRate);
    partner.aim (partnerHz, partnerDb, partnerQ, sampleRate);
    if (! started)
    {
        // No glide after a clear.
        main.current = main.target;
        partner.current = partner.target;
        started = true;
    }
}

float Eq::channel (float x, std::size_t ch) noexcept
{
    float lp;
    const float bp = svfStep (main.current.g, main.current.k, mainState[ch], mainState[2 + ch], x, lp);
    const float b = main.current.m * bp;
    if (model == EqModel::RESONANT && b != 0.0f)
        return x + 2.0f * tanhP (std::clamp (0.5f * b, -4.97f, 4.97f));
    float y = x + b;
    if (model == EqModel::PASSIVE)
    {
        const float bp2 = svfStep (partner.current.g, partner.current.k, partnerState[ch], partnerState[2 + ch], y, lp);
        y += partner.current.m * bp2;
    }
    return y;
}

void Eq::tick (float& left, float& right) noexcept
{
    glide (main.current, main.target);
    if (model == EqModel::PASSIVE)
        glide (partner.current, partner.target);
    left = channel (left, 0);
    right = channel (right, 1);
}

float Eq::responseDb (float hz) const noexcept
{
    hz = detail::finite (hz);
    double magnitude = bellMagnitude (main.target, hz, sampleRate);
    if (model == EqModel::PASSIVE)
        magnitude *= bellMagnitude (partner.target, hz, sampleRate);
    return static_cast<float> (20.0 * std::log10 (std::max (magnitude, 1e-9)));
}
} // namespace qv::fx::finish
