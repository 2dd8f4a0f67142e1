// The finish stage's control update (once per 8 samples of its life), the
// crossfaded model changes, the key hand-over and the colour calibration.

#include "fx/finish/FinishStage.h"

#include "fx/finish/FinishSupport.h"
#include "fx/live/Space.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace qv::fx::finish
{
namespace
{
constexpr double kPi = 3.141592653589793;

void printLine (const char* line)
{
    std::fputs (line, stdout);
    std::fputc ('\n', stdout);
    std::fflush (stdout);
}

std::atomic<CalibrationSink> g_calibrationSink { &printLine };

bool isChoiceKnob (unsigned k) noexcept { return k == 0 || k == 6 || k == 8 || k == 16; }

unsigned modelOfKnob (float k) noexcept
{
    return k > 0.0f ? std::min (static_cast<unsigned> (std::floor (8.0f * std::min (k, 1.0f))), 7u) : 0u;
}

bool sameControls (const DynamicsControls& a, const DynamicsControls& b) noexcept
{
    return a.amount == b.amount && a.attack == b.attack && a.release == b.release && a.character == b.character
           && a.mix == b.mix && a.keyHighPassHz == b.keyHighPassHz && a.keyHighPass == b.keyHighPass
           && a.keyed == b.keyed && a.secondsPerBeat == b.secondsPerBeat;
}

// Forgets what an instance learned about the make-up.
void clearMakeup (Dynamics& d) noexcept
{
    d.inPower = d.outPower = 0.0f;
    d.makeupDb = 0.0f;
    d.slopeSmooth = 0.0f;
    d.learnSamples = 0.0f;
    d.histogram.fill (0.0);
    d.histogramScale = 1.0;
    d.pendingBoost = d.pendingCut = 0.0;
    d.correctionDb = d.cutSmoothDb = 0.0f;
    d.everKeyed = false;
}

bool keepsBandAwake (const BandTools& t) noexcept
{
    return t.saturationTarget != 0.0f || t.wet != 0.0f || t.wetTarget != 0.0f;
}

void moveOnePole (float& v, float t, float coef, float snap) noexcept
{
    v += (t - v) * coef;
    if (std::abs (v - t) < snap)
        v = t;
}
} // namespace

void setCalibrationSink (CalibrationSink sink) noexcept
{
    g_calibrationSink.store (sink != nullptr ? sink : &printLine);
}

template <>
void FinishStage::Pair<Dynamics, DynamicsModel>::want (DynamicsModel model) noexcept
{
    if (fading || now().model == model)
        return;
    const Dynamics& outgoing = now();
    Dynamics& incoming = other();
    incoming.reset();
    incoming.setModel (model);
    incoming.seed (outgoing.meterReductionDb);
    incoming.takeMakeupFrom (outgoing);
    active ^= 1u;
    fade = 0.0f;
    fading = true;
}

DynamicsControls FinishStage::dynamicsControls() const noexcept
{
    DynamicsControls c;
    c.amount = knob (1);
    c.attack = knob (2);
    c.release = parameters.autoRelease ? std::clamp (0.72f - 0.55f * transientHistory, 0.1f, 0.9f) : knob (3);
    c.character = knob (4);
    c.mix = knob (5);
    const float k7 = knob (7);
    c.keyHighPass = k7 >= 0.02f;
    c.keyHighPassHz = 20.0f * std::pow (25.0f, std::clamp ((std::clamp (k7, 0.0f, 1.0f) - 0.02f) / 0.98f, 0.0f, 1.0f));
    c.keyed = keyed;
    c.secondsPerBeat = 60.0f / std::clamp (detail::finite (parameters.tempo), 20.0f, 400.0f);
    return c;
}

ColorControls FinishStage::colourControls() const noexcept
{
    ColorControls c;
    c.drive = knob (9);
    c.bias = 2.0f * (knob (10) - 0.5f);
    c.tone = 2.0f * (knob (11) - 0.5f);
    c.headroom = knob (12);
    c.memory = knob (13);
    c.mix = knob (14);
    c.outputDb = 30.0f * std::clamp (knob (15), 0.0f, 1.0f) - 18.0f;
    return c;
}

void FinishStage::updateControl() noexcept
{
    const Parameters& P = parameters;

    // 1. The older layout's knobs, smoothed over 18 ms; choices switch at once.
    for (unsigned k = 0; k < kKnobs; ++k)
    {
        Smoother& s = smoothers[k];
        s.target = detail::finite (P.knobs[k]);
        if (running && ! isChoiceKnob (k))
        {
            s.value = s.target + (s.value - s.target) * s.coef;
            if (std::abs (s.value - s.target) < 1e-5f)
                s.value = s.target;
        }
        else
            s.value = s.target;
    }

    // 2. Models.
    const auto compressorModel = static_cast<DynamicsModel> (modelOfKnob (knob (0)));
    const auto colourModel = static_cast<ColorModel> (modelOfKnob (knob (8)));
    const auto eqModel = static_cast<EqModel> (
        std::min (static_cast<unsigned> (std::floor (3.0f * std::clamp (knob (16), 0.0f, 1.0f))), 2u));
    if (! running)
    {
        compressors.now().setModel (compressorModel);
        colours.now().setModel (colourModel);
        equalisers.now().setModel (eqModel);
    }
    compressors.want (compressorModel);
    bool colourChanged = false;
    if (! colours.fading && colours.now().model != colourModel)
    {
        colours.want (colourModel);
        colourChanged = true;
    }
    equalisers.want (eqModel);

    // 3. The key source.
    wantedKeySource = std::min (static_cast<std::uint32_t> (std::floor (9.0f * std::clamp (knob (6), 0.0f, 1.0f))), 8u);
    const bool wantedAvailable = available (wantedKeySource);
    if (! running)
    {
        keySource = previousKeySource = wantedKeySource;
        keyed = wasKeyed = wantedAvailable;
        selfListener.setModel (compressors.now().model);
        selfListenerControls.amount = -1.0f;
    }
    else if (keyed && selfListener.model != compressors.now().model)
    {
        spare = selfListener;
        selfListener.reset();
        selfListener.setModel (compressors.now().model);
        selfListener.seed (spare.meterReductionDb);
        selfListener.takeMakeupFrom (spare);
        selfListenerControls.amount = -1.0f;
    }
    if (handoverWait != 0 && (wantedAvailable != keyed || wantedKeySource != keySource))
        handoverWait = 0;
    if (running && ! compressors.fading
        && (wantedAvailable != keyed || (wantedAvailable && wantedKeySource != keySource)))
        startKeyHandover (compressors.now().model, knob (2));

    // 4-6. The compressor, its listeners and SPACE.
    const DynamicsControls dc = dynamicsControls();
    if (space)
    {
        space->depth = P.spaceOn ? std::clamp (detail::finite (P.spaceDepth), 0.0f, 1.0f) : 0.0f;
        space->attackMs = detail::finite (P.spaceAttackMs);
        space->releaseMs = detail::finite (P.spaceReleaseMs);
        space->character = std::clamp (detail::finite (P.spaceKeep), 0.0f, 1.0f);
    }
    compressors.now().setControls (dc);
    if (keyed)
    {
        DynamicsControls own = dc;
        own.keyed = false;
        if (! sameControls (own, selfListenerControls))
        {
            selfListener.setControls (own);
            selfListenerControls = own;
        }
    }
    else if (listenSource != 0)
    {
        DynamicsControls ahead = dc;
        ahead.keyed = true;
        if (! sameControls (ahead, keyListenerControls))
        {
            keyListener.setControls (ahead);
            keyListenerControls = ahead;
        }
    }
    if (compressors.fading)
    {
        DynamicsControls outgoing = dc;
        outgoing.keyed = handingOver ? wasKeyed : keyed;
        compressors.other().setControls (outgoing);
    }

    // 7. The older layout's colour.
    const ColorControls cc = colourControls();
    colours.now().setControls (cc);
    if (colourChanged || ! running)
        colours.now().mixNow = colours.now().controls.mix;
    if (colours.fading)
        colours.other().setControls (cc);

    // 8. The first EQ band.
    const float k17 = knob (17), k18 = knob (18), k19 = knob (19);
    EqControls ec;
    ec.frequency = k17 > 0.0f ? 20.0f * std::pow (1000.0f, std::min (k17, 1.0f)) : 20.0f;
    ec.gainDb = k18 > 0.0f ? (std::min (k18, 1.0f) - 0.5f) * 30.0f : -15.0f;
    ec.q = qOf (equalisers.now().model, k19);
    equalisers.now().setControls (ec);
    if (equalisers.fading)
    {
        EqControls idle = ec;
        idle.q = qOf (equalisers.other().model, k19);
        equalisers.other().setControls (idle);
    }

    // 9. The older LOWCUT.
    const float k20 = knob (20);
    if (k20 >= 0.02f)
    {
        const float f = std::max (std::min (cutFrequencyOf (k20), 0.49f * sampleRate), 5.0f);
        const auto g = static_cast<float> (std::tan (kPi * f / sampleRate));
        highPassL.setCoefficients (g, 1.4142135f);
        highPassR.setCoefficients (g, 1.4142135f);
    }

    // 10. The older TILT.
    const float t = (std::clamp (knob (21), 0.0f, 1.0f) - 0.5f) * 12.0f;
    tiltLowTarget = std::pow (10.0f, -t / 40.0f);
    tiltHighTarget = std::pow (10.0f, t / 40.0f);
    tiltLowDb = -t / 2.0f;
    tiltHighDb = t / 2.0f;

    // 11. OUT.
    float out = 1.0f;
    if (P.fromFront)
        out = P.muted ? 0.0f : std::pow (10.0f, detail::finite (P.volumeDb) / 20.0f);
    else
        out = std::pow (10.0f, volumeDbOf (knob (23)) / 20.0f);
    if (running)
        moveOnePole (outGainTarget, out, controlCoef10, 1e-6f);
    else
        outGainTarget = out;

    // 12. LIMIT and WIDTH.
    limiter.setAmount (knob (22));
    widthEngine.set (P.width);
    if (! running)
        widthEngine.reset();

    // 13. The second and third bands and the band tools.
    for (unsigned i = 0; i < 3; ++i)
        tools[i].control (P.bandTools[i]);
    secondEq.control (P.secondBand, keepsBandAwake (tools[1]));
    thirdEq.control (P.thirdBand, keepsBandAwake (tools[2]));

    // 14. DUCK.
    ducker.control (P.duck, blockStartBeats + static_cast<double> (sampleInBlock) * ducker.beatsPerSample,
                    kControlBlock);

    if (P.fromFront)
    {
        // 16. GAIN.
        gainSection.control (P.gain, kControlBlock);

        // 17. HPF slope: switched at once while the HPF is out, else crossfaded.
        const std::uint32_t wantedSlope = std::min<std::uint32_t> (P.hpfSlope, 2);
        if (! running || (hpfGate <= 0.0f && steepLevel <= 0.0f))
        {
            slope = previousSlope = wantedSlope;
            slopeFade = 1.0f;
            steep[0].clear();
            steep[1].clear();
        }
        else if (wantedSlope != slope && slopeFade >= 1.0f)
        {
            previousSlope = slope;
            slope = wantedSlope;
            slopeFade = 0.0f;
            if (slope != 0)
                steep[slope - 1].clear();
            else
            {
                highPassL.clear();
                highPassR.clear();
            }
        }

        // 18. HPF corner, gliding on a logarithmic scale.
        const float wantedHz = detail::finite (P.hpfHz);
        if (wantedHz > 0.0f)
        {
            float hz = wantedHz;
            if (hpfHzNow > 0.0f && hpfGate > 0.0f)
                hz = hpfHzNow * std::exp2 (std::log2 (wantedHz / hpfHzNow) * controlCoef15);
            hpfHzNow = hz;
            float f = std::min (hz, 0.49f * sampleRate);
            if (! (f > 5.0f))
                f = 5.0f;
            const auto g = static_cast<float> (std::tan (kPi * f / sampleRate));
            highPassL.setCoefficients (g, 1.1764705f);
            highPassR.setCoefficients (g, 1.1764705f);
            if (slope != 0)
                steep[slope - 1].set (hz, static_cast<HighPassSlope> (slope));
            if (previousSlope != 0)
                steep[previousSlope - 1].set (hz, static_cast<HighPassSlope> (previousSlope));
        }

        // 19. The colour sweep: two engines, the even and the odd place.
        const float sweepTarget = std::clamp (detail::finite (P.sweep), 0.0f, 7.0f);
        if (running)
            sweepNow += std::clamp ((sweepTarget - sweepNow) * 0.2f, -0.035f, 0.035f);
        else
            sweepNow = sweepTarget;
        sweepMoving = std::abs (sweepTarget - sweepNow) > 0.0001f;
        const float transientTarget = std::clamp (detail::finite (P.transient), -1.0f, 1.0f);
        const float sustainTarget = std::clamp (detail::finite (P.sustain), -1.0f, 1.0f);
        if (running)
        {
            moveOnePole (transientNow, transientTarget, controlCoef10, 1e-5f);
            moveOnePole (sustainNow, sustainTarget, controlCoef10, 1e-5f);
        }
        else
        {
            transientNow = transientTarget;
            sustainNow = sustainTarget;
        }

        const auto p = static_cast<std::int32_t> (std::min (std::floor (sweepNow), 7.0f));
        const std::int32_t q = std::min (p, 6) + 1;
        const std::int32_t evenPlace = p % 2 == 0 ? p : (q % 2 == 0 ? q : -1);
        const std::int32_t oddPlace = p % 2 == 1 ? p : (q % 2 == 1 ? q : -1);
        auto hold = [&cc] (Color& engine, std::int32_t place, std::int32_t& held, std::uint32_t& warm)
        {
            if (place < 0 || place == held)
                return;
            engine.reset();
            engine.setModel (sweepModel (static_cast<unsigned> (place)));
            held = place;
            warm = 256;
            engine.setControls (cc);
            engine.mixNow = engine.controls.mix;
        };
        hold (sweepColours[0], evenPlace, sweepModelA, warmA);
        hold (sweepColours[1], oddPlace, sweepModelB, warmB);
        if (P.sweepOn)
            for (auto& engine : sweepColours)
            {
                ColorControls matched = cc;
                matched.outputDb -= colourGainDb (engine.model, cc.drive);
                engine.setControls (matched);
            }

        const float f = std::clamp ((sweepNow - static_cast<float> (p) - 0.04f) / 0.92f, 0.0f, 1.0f);
        weightA = p % 2 == 0 ? 1.0f - f : f;
        weightB = p % 2 == 1 ? 1.0f - f : f;
        if (running)
        {
            weightStepA = (weightA - weightNowA) / static_cast<float> (kControlBlock);
            weightStepB = (weightB - weightNowB) / static_cast<float> (kControlBlock);
        }
        else
        {
            weightNowA = weightA;
            weightNowB = weightB;
            weightStepA = weightStepB = 0.0f;
        }
        if (weightA <= 0.0001f)
            sweepColours[0].mixNow = sweepColours[0].controls.mix;
        if (weightB <= 0.0001f)
            sweepColours[1].mixNow = sweepColours[1].controls.mix;
    }

    // 20. The first update after a reset sets everything at once.
    if (! running)
    {
        tiltLow = tiltLowTarget;
        tiltHigh = tiltHighTarget;
        outGain = outGainTarget;
        driveLevel = knob (14) > 0.0f ? 1.0f : 0.0f;
        lowCutLevel = k20 >= 0.02f ? 1.0f : 0.0f;
        limiter.reset();
        running = true;
    }

    // 21. Per-sample ramps across the control block.
    tiltLowStep = (tiltLowTarget - tiltLow) / static_cast<float> (kControlBlock);
    tiltHighStep = (tiltHighTarget - tiltHigh) / static_cast<float> (kControlBlock);
    outGainStep = (outGainTarget - outGain) / static_cast<float> (kControlBlock);

    // 22.
    publish (std::clamp (ec.gainDb, -15.0f, 15.0f));
}

void FinishStage::publish (float eqGain) noexcept
{
    const Dynamics& c = compressors.now();
    const float reduction = c.meterReductionDb * compLevel;
    compressionDb = keyed ? 0.0f : reduction;
    keyedDb = keyed ? reduction : 0.0f;
    if (space && ! space->idle)
        keyedDb = std::min (keyedDb, space->reductionDb);
    limiterDb = limiter.reductionDb;
    keyedShown = keyed ? 1.0f : 0.0f;
    detectorPeak = c.meterPeak > 0.0f ? std::min (c.meterPeak, 1.0f) : 0.0f;
    eqGainDb = eqGain;
    outputPeakDb = 20.0f * std::log10 (std::max (outputPeak, 1e-9f));
    outputPeak *= 0.9f;
    duckLawDb = ducker.active ? ducker.lastLawDb : 0.0f;
    duckPlaying = ducker.active && ducker.playing;
    duckPhase = ducker.phase;
}

void FinishStage::startKeyHandover (DynamicsModel model, float attackKnob) noexcept
{
    // 1.
    previousKeySource = keySource;
    wasKeyed = keyed;
    keySource = wantedKeySource;
    keyed = available (keySource);
    keyFade = 1.0f;

    // 2. Going keyed: the self listener goes on hearing the track itself.
    if (! wasKeyed && keyed)
    {
        selfListener = compressors.now();
        selfListenerControls.amount = -1.0f;
    }

    // 3. The pair swaps; the incoming instance depends on where it comes from.
    Dynamics& outgoing = compressors.now();
    Dynamics& incoming = compressors.other();
    if (wasKeyed && ! keyed)
    {
        // Back to the track itself: the self listener already knows it. The
        // old key stays warm in the key listener for a return.
        incoming = selfListener;
        incoming.setModel (model);
        handoverDelay = handoverWait = 0;
        keyListener = outgoing;
        keyListenerControls.amount = -1.0f;
        listenSource = previousKeySource;
    }
    else if (keyed && listenSource == keySource)
    {
        incoming = keyListener;
        incoming.setModel (model);
        handoverDelay = handoverWait = 0;
        listenSource = 0;
    }
    else
    {
        listenSource = 0;
        incoming.reset();
        clearMakeup (incoming);
        incoming.carriedEstimateValid = false;
        incoming.lastAmount = incoming.lastCharacter = -1.0f;
        incoming.setModel (model);
        const float m = model == DynamicsModel::MB ? 6.0f : 3.0f;
        handoverDelay = static_cast<std::uint32_t> (
            std::floor (std::clamp (attackMs (model, attackKnob) * m, 20.0f, 120.0f) * 0.001f * sampleRate));
        handoverWait = keyed ? static_cast<std::uint32_t> (std::floor (1.25f * sampleRate)) : 0u;
    }
    compressors.active ^= 1u;
    compressors.fade = 0.0f;
    compressors.fading = true;
    handingOver = true;
}

float FinishStage::colourGainDb (ColorModel model, float drive) const noexcept
{
    const auto m = std::min<unsigned> (static_cast<unsigned> (model), 7);
    const float d = std::clamp ((detail::finite (drive) - 0.12f) / 0.88f, 0.0f, 1.0f) * 10.0f;
    const auto i = std::min (static_cast<unsigned> (std::floor (d)), 9u);
    const auto& row = calibration[m];
    return row[i] + (d - static_cast<float> (i)) * (row[i + 1] - row[i]);
}

void FinishStage::calibrateColours()
{
    using Table = std::array<std::array<float, 11>, 8>;
    static std::mutex lock;
    static std::map<long, Table> measured;

    const long rate = std::lround (sampleRate);
    {
        std::lock_guard<std::mutex> guard (lock);
        const auto found = measured.find (rate);
        if (found != measured.end())
        {
            calibration = found->second;
            return;
        }
    }

    // Measured without the lock: 88 short runs of a two-tone signal.
    const bool print = std::getenv ("FINISH_CALIBRATION") != nullptr;
    const auto settle = static_cast<std::uint32_t> (std::floor (0.02 * sampleRate));
    const auto span = static_cast<std::uint32_t> (std::floor (0.05 * sampleRate));
    Table table {};
    for (unsigned m = 0; m < 8; ++m)
    {
        for (unsigned j = 0; j <= 10; ++j)
        {
            const auto colour = std::make_unique<Color>();
            colour->prepare (sampleRate);
            colour->setModel (static_cast<ColorModel> (m));
            ColorControls c;
            c.drive = 0.12f + 0.088f * static_cast<float> (j);
            c.bias = 0.0f;
            c.tone = 0.0f;
            c.headroom = 0.7f - 0.03f * static_cast<float> (j);
            c.memory = 0.2f;
            c.mix = 1.0f;
            c.outputDb = 0.0f;
            colour->setControls (c);
            colour->mixNow = colour->controls.mix;

            double in = 0.0, out = 0.0;
            for (std::uint32_t s = 0; s < settle + span; ++s)
            {
                const double time = s / static_cast<double> (sampleRate);
                const auto x = static_cast<float> (0.3 * std::sin (2.0 * kPi * 110.0 * time)
                                                   + 0.15 * std::sin (2.0 * kPi * 1320.0 * time));
                float l = x, r = x;
                colour->tick (l, r);
                if (s >= settle)
                {
                    in += static_cast<double> (x) * x;
                    out += static_cast<double> (l) * l;
                }
            }
            table[m][j] = in > 1e-12 && out > 1e-12 ? static_cast<float> (10.0 * std::log10 (out / in)) : 0.0f;
        }
        if (print)
        {
            char line[160];
            int used = std::snprintf (line, sizeof line, "%-6s",
                                      std::string (nameOf (static_cast<ColorModel> (m))).c_str());
            for (unsigned j = 0; j <= 10 && used > 0 && static_cast<std::size_t> (used) < sizeof line; ++j)
                used += std::snprintf (line + used, sizeof line - static_cast<std::size_t> (used), " %+5.1f",
                                       static_cast<double> (table[m][j]));
            g_calibrationSink.load() (line);
        }
    }

    std::lock_guard<std::mutex> guard (lock);
    measured[rate] = table;
    calibration = table;
}
} // namespace qv::fx::finish
