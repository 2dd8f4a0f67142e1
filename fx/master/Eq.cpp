#include "fx/master/Eq.h"

#include "fx/master/MasterSupport.h"

#include <algorithm>
#include <cmath>

namespace qv::fx::master
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// The fixed Q sets of the 24 dB and 48 dB cuts (Butterworth cascades).
constexpr std::array<double, 2> g_q24 { 0.5411961, 1.30656296 };
constexpr std::array<double, 4> g_q48 { 0.50979558, 0.60134489, 0.89997622, 2.56291545 };

struct BandRow
{
    BandType type;
    bool on;
    float freq;
    float q;
};

constexpr std::array<BandRow, 8> g_defaultBands { {
    { BandType::LowCut, false, 30.0f, 0.71f },
    { BandType::LowShelf, true, 100.0f, 0.71f },
    { BandType::Bell, true, 250.0f, 1.0f },
    { BandType::Bell, true, 1000.0f, 1.0f },
    { BandType::Bell, true, 3500.0f, 1.0f },
    { BandType::HighShelf, true, 10000.0f, 0.71f },
    { BandType::HighCut, false, 18000.0f, 0.71f },
    { BandType::Tilt, true, 900.0f, 0.71f },
} };

bool knownType (BandType type) noexcept { return static_cast<unsigned> (type) <= 6u; }

bool usesGain (BandType type) noexcept
{
    return type == BandType::Bell || type == BandType::LowShelf || type == BandType::HighShelf || type == BandType::Tilt;
}

bool isCut (BandType type) noexcept { return type == BandType::LowCut || type == BandType::HighCut; }

unsigned cutSections (Slope slope) noexcept
{
    if (slope == Slope::Db12)
        return 1;
    if (slope == Slope::Db24)
        return 2;
    return 4;
}

// The analogue prototype's squared magnitude at normalised frequency w = f / f0.
double prototype (const Band& band, double w) noexcept
{
    const double q = std::max (detail::finite (static_cast<double> (band.q)), 0.1);
    const double gain = detail::finite (static_cast<double> (band.gain));
    const double A = std::pow (10.0, gain / 40.0);
    const double w2 = w * w;
    const double D = (1.0 - w2) * (1.0 - w2);
    switch (band.type)
    {
        case BandType::Bell:
        {
            const double num = w * A / q;
            const double den = w / (A * q);
            return (D + num * num) / (D + den * den);
        }
        case BandType::LowShelf:
        {
            const double cross = A * w2 / (q * q);
            return A * A * ((A - w2) * (A - w2) + cross) / ((1.0 - A * w2) * (1.0 - A * w2) + cross);
        }
        case BandType::HighShelf:
        {
            const double cross = A * w2 / (q * q);
            return A * A * ((1.0 - A * w2) * (1.0 - A * w2) + cross) / ((A - w2) * (A - w2) + cross);
        }
        case BandType::Notch:
            return D / std::max (D + (w / q) * (w / q), 1e-30);
        case BandType::Tilt:
        {
            const double V = std::pow (10.0, gain / 20.0);
            return (V * w2 + 1.0) / (V + w2);
        }
        case BandType::LowCut:
        case BandType::HighCut:
        {
            const double N = band.type == BandType::LowCut ? w2 * w2 : 1.0;
            double product = 1.0;
            const auto section = [&] (double qi) { product *= N / std::max (D + (w / qi) * (w / qi), 1e-30); };
            if (band.slope == Slope::Db12)
                section (std::max (q, 0.3));
            else if (band.slope == Slope::Db24)
                for (double qi : g_q24)
                    section (qi);
            else
                for (double qi : g_q48)
                    section (qi);
            return product;
        }
    }
    return 1.0;
}

// Poles of a resonance at wp (radians per sample) with damping z, by impulse
// invariance.
void poles (double wp, double z, double& a1, double& a2) noexcept
{
    a2 = std::exp (-2.0 * z * wp);
    if (z <= 1.0)
        a1 = -2.0 * std::exp (-z * wp) * std::cos (wp * std::sqrt (1.0 - z * z));
    else
        a1 = -2.0 * std::exp (-z * wp) * std::cosh (wp * std::sqrt (z * z - 1.0));
}

struct Phi
{
    double p0, p1, p2;
};

Phi phiAt (double w) noexcept
{
    const double s = std::sin (0.5 * w);
    const double p1 = s * s;
    const double p0 = 1.0 - p1;
    return { p0, p1, 4.0 * p0 * p1 };
}

// Bell and shelves: poles by impulse invariance, zeros chosen so that the
// magnitude matches the prototype at DC, Nyquist and the band frequency.
Coefs threePoint (const Band& band, double w0, double Q) noexcept
{
    const double gain = detail::finite (static_cast<double> (band.gain));
    const double A = std::pow (10.0, gain / 40.0);
    double wp = w0;
    double z = 0.5 / Q;
    if (band.type == BandType::Bell)
        z = 0.5 / (A * Q);
    else if (band.type == BandType::LowShelf)
        wp = std::min (w0 / std::sqrt (A), 0.98 * kPi);
    else
        wp = std::min (w0 * std::sqrt (A), 0.98 * kPi);

    Coefs c;
    poles (wp, z, c.a1, c.a2);

    const double wm = w0;
    const Phi phi = phiAt (wm);
    const double A0 = (1.0 + c.a1 + c.a2) * (1.0 + c.a1 + c.a2);
    const double A1 = (1.0 - c.a1 + c.a2) * (1.0 - c.a1 + c.a2);
    const double H0 = prototype (band, 0.0);
    const double Hn = prototype (band, kPi / wm);
    const double Hm = prototype (band, 1.0);
    const double B0 = A0 * H0;
    const double B1 = A1 * Hn;
    const double B2 = phi.p2 > 1e-12
                          ? ((A0 * phi.p0 + A1 * phi.p1 - 4.0 * c.a2 * phi.p2) * Hm - phi.p0 * B0 - phi.p1 * B1) / phi.p2
                          : 0.0;
    const double r0 = std::sqrt (std::max (B0, 0.0));
    const double r1 = std::sqrt (std::max (B1, 0.0));
    const double W = 0.5 * (r0 + r1);
    c.b0 = 0.5 * (W + std::sqrt (std::max (W * W + B2, 0.0)));
    c.b1 = 0.5 * (r0 - r1);
    c.b2 = c.b0 > 1e-12 ? -B2 / (4.0 * c.b0) : 0.0;
    return c;
}

// One matched high-pass (low cut) or low-pass (high cut) section.
Coefs matchedCut (bool highPass, double w0, double Q) noexcept
{
    Coefs c;
    poles (w0, 0.5 / Q, c.a1, c.a2);
    const Phi phi = phiAt (w0);
    const double A0 = (1.0 + c.a1 + c.a2) * (1.0 + c.a1 + c.a2);
    const double A1 = (1.0 - c.a1 + c.a2) * (1.0 - c.a1 + c.a2);
    const double R1 = A0 * phi.p0 + A1 * phi.p1 - 4.0 * c.a2 * phi.p2;
    const double p = std::max (phi.p1, 1e-12);
    if (highPass)
    {
        c.b0 = Q * std::sqrt (std::max (R1, 0.0)) / (4.0 * p);
        c.b1 = -2.0 * c.b0;
        c.b2 = c.b0;
    }
    else
    {
        const double B1 = (R1 * Q * Q - A0 * phi.p0) / p;
        c.b0 = 0.5 * (std::sqrt (A0) + std::sqrt (std::max (B1, 0.0)));
        c.b1 = std::sqrt (A0) - c.b0;
        c.b2 = 0.0;
    }
    return c;
}

bool finiteCoefs (const Coefs& c) noexcept
{
    return std::isfinite (c.b0) && std::isfinite (c.b1) && std::isfinite (c.b2) && std::isfinite (c.a1)
           && std::isfinite (c.a2);
}

double sectionDb (const Coefs& c, const Phi& phi) noexcept
{
    const double bs = c.b0 + c.b1 + c.b2;
    const double bd = c.b0 - c.b1 + c.b2;
    const double as = 1.0 + c.a1 + c.a2;
    const double ad = 1.0 - c.a1 + c.a2;
    const double N = std::max (bs * bs * phi.p0 + bd * bd * phi.p1 - 4.0 * c.b0 * c.b2 * phi.p2, 1e-30);
    const double M = std::max (as * as * phi.p0 + ad * ad * phi.p1 - 4.0 * c.a2 * phi.p2, 1e-30);
    return 10.0 * std::log10 (N / M);
}

// Glides a log value toward its target, landing on it within snap.
void glideTo (float& value, float target, float coef, float snap) noexcept
{
    value += (target - value) * coef;
    if (std::abs (target - value) < snap)
        value = target;
}
} // namespace

Band defaultBand (unsigned index) noexcept
{
    const BandRow& row = g_defaultBands[std::min (index, 7u)];
    return { row.on, row.type, row.freq, 0.0f, row.q, Slope::Db24 };
}

const char* nameOf (BandType type) noexcept
{
    switch (type)
    {
        case BandType::Bell: return "BELL";
        case BandType::LowShelf: return "LOW SHELF";
        case BandType::HighShelf: return "HIGH SHELF";
        case BandType::LowCut: return "LOW CUT";
        case BandType::HighCut: return "HIGH CUT";
        case BandType::Notch: return "NOTCH";
        case BandType::Tilt: return "TILT";
    }
    return "";
}

const char* shortNameOf (BandType type) noexcept
{
    switch (type)
    {
        case BandType::Bell: return "BEL";
        case BandType::LowShelf: return "LSH";
        case BandType::HighShelf: return "HSH";
        case BandType::LowCut: return "LC";
        case BandType::HighCut: return "HC";
        case BandType::Notch: return "NOT";
        case BandType::Tilt: return "TLT";
    }
    return "";
}

const char* nameOf (Slope slope) noexcept
{
    switch (slope)
    {
        case Slope::Db12: return "12 DB";
        case Slope::Db24: return "24 DB";
        case Slope::Db48: return "48 DB";
    }
    return "";
}

bool bandNeutral (const Band& band) noexcept
{
    if (! band.on)
        return true;
    return usesGain (band.type) && band.gain == 0.0f;
}

bool eqNeutral (const EqSettings& eq) noexcept
{
    if (! eq.on)
        return true;
    return std::all_of (eq.bands.begin(), eq.bands.end(), [] (const Band& b) { return bandNeutral (b); });
}

Design design (const Band& band, double sampleRate) noexcept
{
    Design d;
    if (! knownType (band.type))
        return d;

    const double fs = detail::safeRate (sampleRate);
    const double f = detail::finite (static_cast<double> (band.freq));
    const double f0 = f < 10.0 ? 10.0 : std::min (f, 0.48 * fs);
    const double w0 = 2.0 * kPi * f0 / fs;
    const double Q = std::clamp (detail::finite (static_cast<double> (band.q)), 0.1, 18.0);

    switch (band.type)
    {
        case BandType::Bell:
        case BandType::LowShelf:
        case BandType::HighShelf:
            d.coefs[0] = threePoint (band, w0, Q);
            d.sections = 1;
            break;
        case BandType::LowCut:
        case BandType::HighCut:
        {
            const bool highPass = band.type == BandType::LowCut;
            const unsigned n = cutSections (band.slope);
            for (unsigned i = 0; i < n; ++i)
            {
                const double qi = n == 1 ? Q : (n == 2 ? g_q24[i] : g_q48[i]);
                d.coefs[i] = matchedCut (highPass, w0, qi);
            }
            d.sections = n;
            break;
        }
        case BandType::Notch:
        {
            const double alpha = std::sin (w0) / (2.0 * Q);
            Coefs& c = d.coefs[0];
            c.b0 = c.b2 = 1.0 / (1.0 + alpha);
            c.b1 = c.a1 = -2.0 * std::cos (w0) / (1.0 + alpha);
            c.a2 = (1.0 - alpha) / (1.0 + alpha);
            d.sections = 1;
            break;
        }
        case BandType::Tilt:
        {
            // A first-order shelf about the band frequency: -gain/2 at DC,
            // +gain/2 at Nyquist.
            const double V = std::pow (10.0, detail::finite (static_cast<double> (band.gain)) / 20.0);
            const double fc = std::clamp (f0 * std::sqrt (V), 5.0, 0.49 * fs);
            const double K = std::tan (kPi * fc / fs);
            const double k = 1.0 / K;
            const double n = std::sqrt (V) * (k + 1.0);
            Coefs& c = d.coefs[0];
            c.b0 = (V * k + 1.0) / n;
            c.b1 = (1.0 - V * k) / n;
            c.b2 = 0.0;
            c.a1 = (1.0 - k) / (k + 1.0);
            c.a2 = 0.0;
            d.sections = 1;
            break;
        }
    }

    for (unsigned i = 0; i < d.sections; ++i)
        if (! finiteCoefs (d.coefs[i]))
            return Design {};
    return d;
}

double responseDb (const Design& d, double freq, double sampleRate) noexcept
{
    if (d.sections == 0)
        return 0.0;
    const double s = std::sin (kPi * detail::finite (freq) / std::max (detail::finite (sampleRate), 1.0));
    const double p1 = s * s;
    const double p0 = 1.0 - p1;
    const Phi phi { p0, p1, 4.0 * p0 * p1 };
    double sum = 0.0;
    for (unsigned i = 0; i < std::min (d.sections, 4u); ++i)
        sum += sectionDb (d.coefs[i], phi);
    return sum;
}

double responseDb (const Band& band, double freq, double sampleRate) noexcept
{
    if (bandNeutral (band))
        return 0.0;
    return responseDb (design (band, sampleRate), freq, sampleRate);
}

double responseDb (const EqSettings& eq, double freq, double sampleRate) noexcept
{
    if (! eq.on)
        return 0.0;
    double sum = 0.0;
    for (const Band& band : eq.bands)
        sum += responseDb (band, freq, sampleRate);
    return sum;
}

double analogueDb (const Band& band, double freq) noexcept
{
    const double w = detail::finite (freq) / std::max (detail::finite (static_cast<double> (band.freq)), 1.0);
    return 10.0 * std::log10 (std::max (prototype (band, w), 1e-30));
}

// ---------------------------------------------------------------------------

void BandFilter::prepare (double rate) noexcept
{
    sampleRate = detail::safeRate (rate);
    glide = static_cast<float> (1.0 - std::exp (-8.0 / (0.02 * sampleRate)));
    mixStep = static_cast<float> (1.0 / (0.02 * sampleRate));
    mix = mixTarget = 0.0f;
    countdown = 0;
    clearState();
}

void BandFilter::reset() noexcept
{
    mix = mixTarget = 0.0f;
    countdown = 0;
    clearState();
}

void BandFilter::clearState() noexcept
{
    s1L.fill (0.0f);
    s2L.fill (0.0f);
    s1R.fill (0.0f);
    s2R.fill (0.0f);
}

void BandFilter::setTarget (const Band& band, bool eqOn) noexcept
{
    target = band;
    active = eqOn && band.on && (band.gain != 0.0f || band.type == BandType::LowCut || band.type == BandType::HighCut
                                  || band.type == BandType::Notch);
}

void BandFilter::control() noexcept
{
    const float tf = std::log (std::max (detail::finite (target.freq), 10.0f));
    const float tq = std::log (std::max (detail::finite (target.q), 0.1f));
    const float tg = usesGain (target.type) ? detail::finite (target.gain) : 0.0f;

    if (silent())
    {
        if (! active)
            return;
        // Start afresh with the target's type, from 0 dB.
        curType = target.type;
        curSlope = target.slope;
        logFreq = tf;
        logQ = tq;
        gainDb = 0.0f;
        clearState();
        redesign();
        mixTarget = 1.0f;
    }
    else
    {
        const bool sameSlope = ! isCut (target.type) || target.slope == curSlope;
        mixTarget = (target.type == curType && sameSlope && active) ? 1.0f : 0.0f;
    }

    const bool gliding = mixTarget >= 1.0f;
    const bool moving = logFreq != tf || logQ != tq || (gliding && gainDb != tg);
    glideTo (logFreq, tf, glide, 1e-4f);
    glideTo (logQ, tq, glide, 1e-4f);
    if (gliding)
        glideTo (gainDb, tg, glide, 0.001f);
    if (moving)
        redesign();
}

void BandFilter::redesign() noexcept
{
    Band band;
    band.on = true;
    band.type = curType;
    band.slope = curSlope;
    band.freq = std::exp (logFreq);
    band.gain = gainDb;
    band.q = std::exp (logQ);
    designed = design (band, sampleRate);
    for (unsigned i = 0; i < 4; ++i)
    {
        const Coefs& c = designed.coefs[i];
        b0[i] = static_cast<float> (c.b0);
        b1[i] = static_cast<float> (c.b1);
        b2[i] = static_cast<float> (c.b2);
        a1[i] = static_cast<float> (c.a1);
        a2[i] = static_cast<float> (c.a2);
    }
}

void BandFilter::process (float* left, float* right, unsigned count) noexcept
{
    if (silent() && ! active)
    {
        countdown = 0;
        return;
    }

    for (unsigned n = 0; n < count; ++n)
    {
        if (countdown == 0)
        {
            control();
            countdown = 8;
        }
        --countdown;

        if (silent())
            continue;

        const float dryL = left[n];
        const float dryR = right[n];
        float yL = dryL;
        float yR = dryR;
        for (unsigned i = 0; i < designed.sections; ++i)
        {
            const float xl = yL;
            yL = b0[i] * xl + s1L[i];
            s1L[i] = detail::flush (b1[i] * xl - a1[i] * yL + s2L[i]);
            s2L[i] = detail::flush (b2[i] * xl - a2[i] * yL);

            const float xr = yR;
            yR = b0[i] * xr + s1R[i];
            s1R[i] = detail::flush (b1[i] * xr - a1[i] * yR + s2R[i]);
            s2R[i] = detail::flush (b2[i] * xr - a2[i] * yR);
        }

        detail::stepToward (mix, mixTarget, mixStep);

        if (mix >= 1.0f)
        {
            left[n] = yL;
            right[n] = yR;
        }
        else
        {
            const float m = detail::smoothstep (mix);
            left[n] = dryL + (yL - dryL) * m;
            right[n] = dryR + (yR - dryR) * m;
            if (mix <= 0.0f)
                clearState();
        }
    }
}

void Eq::prepare (double sampleRate) noexcept
{
    for (auto& band : bands)
        band.prepare (sampleRate);
}

void Eq::reset() noexcept
{
    for (auto& band : bands)
        band.reset();
}

void Eq::set (const EqSettings& settings) noexcept
{
    for (std::size_t i = 0; i < bands.size(); ++i)
        bands[i].setTarget (settings.bands[i], settings.on);
}

bool Eq::idle() const noexcept
{
    return std::all_of (bands.begin(), bands.end(), [] (const BandFilter& b) { return b.silent(); });
}

void Eq::process (float* left, float* right, unsigned count) noexcept
{
    for (auto& band : bands)
        band.process (left, right, count);
}
} // namespace qv::fx::master
