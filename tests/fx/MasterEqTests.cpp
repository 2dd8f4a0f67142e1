#include "FinishTestSupport.h"
#include "fx/master/Eq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace qv::fx::master;
using namespace finishtest;

namespace
{
constexpr double kRate = 48000.0;

Band band (BandType type, float freq, float gain, float q, Slope slope = Slope::Db24)
{
    return { true, type, freq, gain, q, slope };
}

// Runs a stereo sine through one band filter in blocks and returns the left output.
std::vector<float> run (BandFilter& filter, const std::vector<float>& in, unsigned block = 256)
{
    auto left = in;
    auto right = in;
    for (std::size_t i = 0; i < in.size(); i += block)
    {
        const auto n = static_cast<unsigned> (std::min<std::size_t> (block, in.size() - i));
        filter.process (left.data() + i, right.data() + i, n);
    }
    return left;
}
} // namespace

TEST (MasterEq, Names)
{
    struct Case
    {
        unsigned type;
        const char* name;
        const char* shortName;
    };
    const Case cases[] = {
        { 0, "BELL", "BEL" },    { 1, "LOW SHELF", "LSH" }, { 2, "HIGH SHELF", "HSH" }, { 3, "LOW CUT", "LC" },
        { 4, "HIGH CUT", "HC" }, { 5, "NOTCH", "NOT" },     { 6, "TILT", "TLT" },       { 7, "", "" },
        { 255, "", "" },
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ (nameOf (static_cast<BandType> (c.type)), c.name);
        EXPECT_STREQ (shortNameOf (static_cast<BandType> (c.type)), c.shortName);
    }
    EXPECT_STREQ (nameOf (Slope::Db12), "12 DB");
    EXPECT_STREQ (nameOf (Slope::Db24), "24 DB");
    EXPECT_STREQ (nameOf (Slope::Db48), "48 DB");
    EXPECT_STREQ (nameOf (static_cast<Slope> (3)), "");
    EXPECT_EQ (design (band (static_cast<BandType> (9), 1000.0f, 6.0f, 1.0f), kRate).sections, 0u);

    // Defaults: the last row serves every index above 7.
    EXPECT_EQ (defaultBand (0).type, BandType::LowCut);
    EXPECT_FALSE (defaultBand (0).on);
    EXPECT_EQ (defaultBand (7).type, BandType::Tilt);
    EXPECT_EQ (defaultBand (42).freq, defaultBand (7).freq);
    EXPECT_EQ (EqSettings {}.bands[5].type, BandType::HighShelf);
}

TEST (MasterEq, GainBandsMatchTheirPrototypeAtDcNyquistAndTheBandFrequency)
{
    struct Case
    {
        BandType type;
        float freq, gain, q;
    };
    const Case cases[] = {
        { BandType::Bell, 15000.0f, 12.0f, 1.0f },      { BandType::Bell, 1000.0f, -9.0f, 4.0f },
        { BandType::Bell, 60.0f, 6.0f, 0.5f },          { BandType::LowShelf, 100.0f, 8.0f, 0.71f },
        { BandType::LowShelf, 12000.0f, -6.0f, 0.71f }, { BandType::HighShelf, 10000.0f, 6.0f, 0.71f },
        { BandType::HighShelf, 300.0f, -12.0f, 1.5f },
    };
    for (const auto& c : cases)
    {
        const Band b = band (c.type, c.freq, c.gain, c.q);
        for (double f : { 1.0, static_cast<double> (c.freq), kRate / 2.0 })
            EXPECT_NEAR (responseDb (b, f, kRate), analogueDb (b, f), 0.02) << nameOf (c.type) << " " << c.freq << " at " << f;
    }

    // The bell near the top keeps its analogue value at Nyquist instead of
    // being pulled down to 0 dB as a bilinear design would be.
    const Band top = band (BandType::Bell, 15000.0f, 12.0f, 1.0f);
    EXPECT_NEAR (responseDb (top, 15000.0, kRate), 12.0, 0.02);
    EXPECT_GT (responseDb (top, 24000.0, kRate), 5.0);
}

TEST (MasterEq, CutsTiltAndNotch)
{
    // Matched cuts follow the analogue Butterworth cascade in the audible range.
    struct Case
    {
        BandType type;
        float freq;
        Slope slope;
        unsigned sections;
    };
    const Case cuts[] = {
        { BandType::LowCut, 100.0f, Slope::Db12, 1 },  { BandType::LowCut, 100.0f, Slope::Db24, 2 },
        { BandType::LowCut, 40.0f, Slope::Db48, 4 },   { BandType::HighCut, 5000.0f, Slope::Db12, 1 },
        { BandType::HighCut, 8000.0f, Slope::Db24, 2 }, { BandType::HighCut, 2000.0f, static_cast<Slope> (7), 4 },
    };
    for (const auto& c : cuts)
    {
        const Band b = band (c.type, c.freq, 0.0f, 0.71f, c.slope);
        EXPECT_EQ (design (b, kRate).sections, c.sections);
        for (double ratio : { 0.25, 0.5, 1.0, 2.0, 4.0 })
        {
            // The matched low-pass leaves its prototype near Nyquist.
            const double f = c.freq * ratio;
            if (f > 0.3 * kRate)
                continue;
            EXPECT_NEAR (responseDb (b, f, kRate), analogueDb (b, f), 0.3) << nameOf (c.type) << " " << c.freq << " at " << f;
        }
    }

    // A 48 dB high cut at 18 kHz on 44.1 kHz stays at 18 kHz (under 0.48 fs)
    // with four sections; above 0.48 fs it is pulled down to it.
    const Band high = band (BandType::HighCut, 18000.0f, 0.0f, 0.71f, Slope::Db48);
    const Design d = design (high, 44100.0);
    EXPECT_EQ (d.sections, 4u);
    EXPECT_NEAR (responseDb (d, 18000.0, 44100.0), -3.0, 0.5);
    const Band tooHigh = band (BandType::HighCut, 23000.0f, 0.0f, 0.71f, Slope::Db48);
    EXPECT_NEAR (responseDb (tooHigh, 10000.0, 44100.0), responseDb (band (BandType::HighCut, 21168.0f, 0.0f, 0.71f, Slope::Db48), 10000.0, 44100.0), 1e-9);

    // TILT +6 dB: -3 dB at DC, +3 dB at Nyquist, about 0 at the band frequency.
    const Band tilt = band (BandType::Tilt, 900.0f, 6.0f, 0.71f);
    EXPECT_NEAR (responseDb (tilt, 0.0, kRate), -3.0, 0.01);
    EXPECT_NEAR (responseDb (tilt, kRate / 2.0, kRate), 3.0, 0.01);
    EXPECT_NEAR (responseDb (tilt, 900.0, kRate), 0.0, 0.3);

    // NOTCH: deep at its frequency, flat far away.
    const Band notch = band (BandType::Notch, 1000.0f, 0.0f, 2.0f);
    EXPECT_LT (responseDb (notch, 1000.0, kRate), -60.0);
    EXPECT_NEAR (responseDb (notch, 50.0, kRate), 0.0, 0.05);
}

TEST (MasterEq, NeutralBandsAndResponsesAreExactlyZero)
{
    EqSettings eq;
    EXPECT_TRUE (eqNeutral (eq));
    for (double f : { 20.0, 1000.0, 20000.0 })
        EXPECT_EQ (responseDb (eq, f, kRate), 0.0);

    // A cut or notch is never neutral once on, whatever its gain.
    for (BandType type : { BandType::LowCut, BandType::HighCut, BandType::Notch })
    {
        EqSettings s;
        s.bands[3].type = type;
        s.bands[3].on = false;
        EXPECT_TRUE (eqNeutral (s));
        s.bands[3].on = true;
        EXPECT_FALSE (eqNeutral (s)) << nameOf (type);
    }
    EqSettings boosted;
    boosted.bands[2].gain = 3.0f;
    EXPECT_FALSE (eqNeutral (boosted));
    EXPECT_NE (responseDb (boosted, 250.0, kRate), 0.0);
    boosted.on = false;
    EXPECT_TRUE (eqNeutral (boosted));
    EXPECT_EQ (responseDb (boosted, 250.0, kRate), 0.0);

    Band off = band (BandType::Bell, 1000.0f, 12.0f, 1.0f);
    off.on = false;
    EXPECT_EQ (responseDb (off, 1000.0, kRate), 0.0);
}

TEST (MasterEq, BadValuesDesignSomethingFinite)
{
    const float nan = std::nanf ("");
    const float inf = INFINITY;
    const Band cases[] = {
        band (BandType::Bell, nan, 6.0f, 1.0f),       band (BandType::Bell, 1000.0f, nan, 1.0f),
        band (BandType::LowShelf, inf, 6.0f, nan),    band (BandType::HighCut, -50.0f, 0.0f, 1000.0f, Slope::Db12),
        band (BandType::Tilt, 1e9f, 40.0f, 0.0f),     band (BandType::Notch, 5.0f, 0.0f, -3.0f),
    };
    for (const auto& b : cases)
    {
        const Design d = design (b, kRate);
        for (unsigned i = 0; i < d.sections; ++i)
            EXPECT_TRUE (std::isfinite (d.coefs[i].b0) && std::isfinite (d.coefs[i].a1) && std::isfinite (d.coefs[i].a2));
        EXPECT_TRUE (std::isfinite (responseDb (b, 1000.0, kRate)));
        EXPECT_TRUE (std::isfinite (analogueDb (b, 1000.0)));
    }
    // Low rates act as 8 kHz.
    EXPECT_EQ (design (band (BandType::Bell, 1000.0f, 6.0f, 1.0f), 100.0).coefs[0].a1,
               design (band (BandType::Bell, 1000.0f, 6.0f, 1.0f), 8000.0).coefs[0].a1);
}

TEST (MasterEq, ProcessingFollowsTheDesignAndFadesIn)
{
    Eq eq;
    eq.prepare (kRate);
    EqSettings s;
    s.bands[3] = band (BandType::Bell, 1000.0f, 6.0f, 1.0f);
    s.bands[6] = band (BandType::HighCut, 6000.0f, 0.0f, 0.71f, Slope::Db24);
    eq.set (s);

    for (double hz : { 1000.0, 200.0, 9000.0 })
    {
        eq.reset();
        const auto in = sine (hz, kRate, 24000, 0.25);
        auto left = in, right = in;
        for (std::size_t i = 0; i < in.size(); i += 256)
            eq.process (left.data() + i, right.data() + i, static_cast<unsigned> (std::min<std::size_t> (256, in.size() - i)));
        ASSERT_TRUE (allFinite (left));
        EXPECT_EQ (left, right);
        const double measured = toDb (amplitudeAt (left, hz, kRate, 12000) / amplitudeAt (in, hz, kRate, 12000));
        EXPECT_NEAR (measured, responseDb (s, hz, kRate), 0.05) << hz;
    }

    // After a reset a boosted band rises from 0 dB: the first samples are the input.
    eq.reset();
    auto left = sine (1000.0, kRate, 64, 0.25);
    auto right = left;
    const auto in = left;
    eq.process (left.data(), right.data(), 64);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_NEAR (left[i], in[i], 1e-3f);
    EXPECT_FALSE (eq.idle());

    // Switching the EQ off fades every band out and the EQ falls idle.
    s.on = false;
    eq.set (s);
    std::vector<float> l (2048, 0.1f), r (2048, 0.1f);
    eq.process (l.data(), r.data(), 2048);
    EXPECT_TRUE (eq.idle());
}

TEST (MasterEq, TypeAndSlopeChangesFadeOutThenIn)
{
    struct Case
    {
        Band from, to;
        bool fades;
    };
    const Case cases[] = {
        { band (BandType::Bell, 1000.0f, 6.0f, 1.0f), band (BandType::LowShelf, 1000.0f, 6.0f, 1.0f), true },
        { band (BandType::LowCut, 200.0f, 0.0f, 0.71f, Slope::Db24), band (BandType::LowCut, 200.0f, 0.0f, 0.71f, Slope::Db48), true },
        { band (BandType::Bell, 1000.0f, 6.0f, 1.0f, Slope::Db24), band (BandType::Bell, 1000.0f, 6.0f, 1.0f, Slope::Db12), false },
        { band (BandType::Bell, 1000.0f, 6.0f, 1.0f), band (BandType::Bell, 2000.0f, -6.0f, 2.0f), false },
    };
    for (const auto& c : cases)
    {
        BandFilter f;
        f.prepare (kRate);
        f.setTarget (c.from, true);
        run (f, sine (300.0, kRate, 4800, 0.2));
        ASSERT_EQ (f.mix, 1.0f);

        f.setTarget (c.to, true);
        float lowestMix = 1.0f;
        bool sawNewTypeAtZeroGain = false;
        std::vector<float> all;
        const auto in = sine (300.0, kRate, 9600, 0.2);
        for (std::size_t i = 0; i < in.size(); i += 8)
        {
            std::vector<float> chunk (in.begin() + static_cast<long> (i), in.begin() + static_cast<long> (i + 8));
            const auto out = run (f, chunk, 8);
            all.insert (all.end(), out.begin(), out.end());
            lowestMix = std::min (lowestMix, f.mix);
            if (c.fades && f.curType == c.to.type && f.curSlope == c.to.slope && f.mix > 0.0f && f.mix < 0.05f)
                sawNewTypeAtZeroGain = sawNewTypeAtZeroGain || std::abs (f.gainDb) < 0.5f;
        }
        ASSERT_TRUE (allFinite (all));
        if (c.fades)
        {
            EXPECT_EQ (lowestMix, 0.0f);
            EXPECT_TRUE (sawNewTypeAtZeroGain);
        }
        else
        {
            EXPECT_EQ (lowestMix, 1.0f);
        }
        EXPECT_EQ (f.mix, 1.0f);
        EXPECT_EQ (f.curType, c.to.type);

        // No clicks: the output never jumps more than a 300 Hz sine of this
        // level (with a 6 dB boost) moves per sample.
        double largest = 0.0;
        for (std::size_t i = 1; i < all.size(); ++i)
            largest = std::max (largest, static_cast<double> (std::abs (all[i] - all[i - 1])));
        EXPECT_LT (largest, 0.03);
    }
}

TEST (MasterEq, FadeTakesTwentyMilliseconds)
{
    BandFilter f;
    f.prepare (kRate);
    f.setTarget (band (BandType::Bell, 1000.0f, 6.0f, 1.0f), true);
    const auto in = sine (1000.0, kRate, 2000, 0.2);
    run (f, std::vector<float> (in.begin(), in.begin() + 959), 959);
    EXPECT_LT (f.mix, 1.0f);
    run (f, std::vector<float> (in.begin() + 959, in.begin() + 961), 2);
    EXPECT_EQ (f.mix, 1.0f);

    // Off: the state is cleared once the fade has reached 0.
    Band off = band (BandType::Bell, 1000.0f, 6.0f, 1.0f);
    off.on = false;
    f.setTarget (off, true);
    run (f, std::vector<float> (1000, 0.2f));
    EXPECT_EQ (f.mix, 0.0f);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ (f.s1L[i], 0.0f);
    std::vector<float> l (100, 0.3f), r (100, 0.3f);
    f.process (l.data(), r.data(), 100);
    EXPECT_EQ (l, std::vector<float> (100, 0.3f));
}
