// The track chain's back half: the guarded stages SHAPE, FILTER, MOTION and
// FINISH, the FILTER stage's two engines, the MOTION trace, the insert, DELAY
// and REVERB, and the three bleed pieces.

#include "fx/instrument/TrackChain.h"

#include <algorithm>
#include <cmath>

namespace qv::instrument
{
namespace
{
constexpr float kAtTarget = 1e-5f; // a stage gain this close to its target is there
constexpr float kSnap = 1e-4f;     // a fading gain this close to its target snaps onto it
constexpr unsigned kMaxPending = 192;

inline float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

inline std::uint32_t addSaturated (std::uint32_t a, std::uint32_t b) noexcept
{
    return a > UINT32_MAX - b ? UINT32_MAX : a + b;
}

// An engine holder takes the chain's clock as its running clock.
template <class Host>
void driveClock (Host& host, std::int64_t value) noexcept
{
    host.clock = value > 0 ? static_cast<std::uint64_t> (value) : 0;
    host.clockDriven = true;
}

inline float peak (float acc, float l, float r) noexcept
{
    return std::max (acc, std::max (std::abs (l), std::abs (r)));
}
} // namespace

void TrackChain::lowerHurry (std::uint32_t frames) noexcept
{
    hurryCountdown = hurryCountdown > frames ? hurryCountdown - frames : 0;
}

void TrackChain::clockDelayHosts (std::int64_t value) noexcept
{
    driveClock (delay.drone, value);
    for (auto& host : delay.live)
        driveClock (host, value);
}

void TrackChain::runGuarded (std::uint8_t s, std::uint32_t frames, StageWork work, StageWork resetStage,
                             StageWork idle, bool warms) noexcept
{
    if (s >= kStages || ! takes (frames))
        return;
    float* l = backL.data();
    float* r = backR.data();
    const float target = bypass[s] ? 0.0f : 1.0f;
    const bool hurried = hurryCountdown > 0;
    const float c = hurried ? fastCoef : slowCoef;

    // Switched out and faded: clear the stage once and let the signal pass.
    if (bypass[s] && stageGain[s] <= kAtTarget)
    {
        if (stageGain[s] != 0.0f || ! slept[s])
        {
            resetStage (nullptr, nullptr, nullptr, nullptr, 0);
            slept[s] = true;
        }
        stageGain[s] = 0.0f;
        hold[s] = holdSamples;
        return;
    }
    slept[s] = false;

    // Fading in or out: the stage runs, its output blended with its input.
    if (std::abs (stageGain[s] - target) > kAtTarget || target == 0.0f)
    {
        quiet[s] = 0;
        std::copy_n (l, frames, dryL.data());
        std::copy_n (r, frames, dryR.data());
        work (l, r, l, r, frames);
        if (hurried)
            hold[s] = std::min (hold[s], hurryHold);

        // Switched back in: the stage runs but stays unheard for its hold, so
        // whatever it kept from before it slept is flushed before it fades in.
        std::uint32_t start = 0;
        if (target == 1.0f && hold[s] > 0)
        {
            start = std::min (frames, hold[s]);
            std::copy_n (dryL.data(), start, l);
            std::copy_n (dryR.data(), start, r);
            hold[s] -= start;
        }
        float g = stageGain[s];
        for (std::uint32_t i = start; i < frames; ++i)
        {
            g = (g - target) * c + target;
            if (std::abs (g - target) < kSnap)
                g = target;
            l[i] = dryL[i] + (l[i] - dryL[i]) * g;
            r[i] = dryR[i] + (r[i] - dryR[i]) * g;
        }
        stageGain[s] = g;
        return;
    }

    // Fully in.
    const bool loud = ! silent (l, r, frames);
    if (loud && quiet[s] < sleepAfter)
    {
        work (l, r, l, r, frames);
        quiet[s] = 0;
        return;
    }
    if (loud)
    {
        // Waking: run the stage on silence first so its smoothers and filters
        // start from rest rather than from where they stopped.
        if (warms && warmUp > 0)
        {
            std::copy_n (l, frames, dryL.data());
            std::copy_n (r, frames, dryR.data());
            for (std::uint32_t ran = 0; ran < warmUp; ran += frames)
            {
                std::fill_n (l, frames, 0.0f);
                std::fill_n (r, frames, 0.0f);
                work (l, r, l, r, frames);
            }
            std::copy_n (dryL.data(), frames, l);
            std::copy_n (dryR.data(), frames, r);
        }
        work (l, r, l, r, frames);
        quiet[s] = 0;
        return;
    }
    if (quiet[s] >= sleepAfter)
    {
        idle (nullptr, nullptr, nullptr, nullptr, frames);
        return;
    }
    work (l, r, l, r, frames);
    quiet[s] = silent (l, r, frames) ? addSaturated (quiet[s], frames) : 0;
}

void TrackChain::runEngines (std::uint32_t frames, StageWork slotWork, StageWork dualWork) noexcept
{
    if (! takes (frames))
        return;
    float* l = backL.data();
    float* r = backR.data();
    const float e = useDual ? 1.0f : 0.0f;

    if (std::abs (engineMix - e) <= kAtTarget)
    {
        engineHold = holdSamples;
        if (useDual)
            dualWork (l, r, l, r, frames);
        else
            slotWork (l, r, l, r, frames);
        return;
    }

    // Both engines run; the old one stays audible for the hold, then they crossfade.
    float* inL = engineInL.data();
    float* inR = engineInR.data();
    float* slotL = engineOutL.data();
    float* slotR = engineOutR.data();
    std::copy_n (l, frames, inL);
    std::copy_n (r, frames, inR);
    slotWork (inL, inR, slotL, slotR, frames);
    std::copy_n (inL, frames, l);
    std::copy_n (inR, frames, r);
    dualWork (l, r, l, r, frames);

    const bool hurried = hurryCountdown > 0;
    if (hurried)
        engineHold = std::min (engineHold, hurryHold);
    const float c = hurried ? fastCoef : slowCoef;
    const std::uint32_t m = std::min (frames, engineHold);
    float mix = engineMix;
    if (e == 1.0f)
    {
        std::copy_n (slotL, m, l);
        std::copy_n (slotR, m, r);
        for (std::uint32_t i = m; i < frames; ++i)
        {
            mix = (mix - 1.0f) * c + 1.0f;
            if (std::abs (mix - 1.0f) < kSnap)
                mix = 1.0f;
            l[i] = slotL[i] + (l[i] - slotL[i]) * mix;
            r[i] = slotR[i] + (r[i] - slotR[i]) * mix;
        }
    }
    else
    {
        for (std::uint32_t i = m; i < frames; ++i)
        {
            mix *= c;
            if (std::abs (mix) < kSnap)
                mix = 0.0f;
            l[i] = l[i] + (slotL[i] - l[i]) * (1.0f - mix);
            r[i] = r[i] + (slotR[i] - r[i]) * (1.0f - mix);
        }
    }
    engineMix = mix;
    engineHold -= m;
}

void TrackChain::runShape (std::uint32_t frames) noexcept
{
    auto work = [this] (const float* a, const float* b, float* x, float* y, std::uint32_t n) { shape.process (a, b, x, y, n); };
    auto clear = [this] (const float*, const float*, float*, float*, std::uint32_t) { shape.reset(); };
    runGuarded (SHAPE, frames, StageWork::of (work), StageWork::of (clear), {}, true);
}

void TrackChain::runFilter (std::uint32_t frames) noexcept
{
    auto slotRun = [this] (const float* a, const float* b, float* x, float* y, std::uint32_t n)
    { filterSlot.process (a, b, x, y, n); };
    auto dualRun = [this] (const float*, const float*, float* x, float* y, std::uint32_t n) { dual.process (x, y, n); };
    auto work = [&] (const float*, const float*, float*, float*, std::uint32_t n)
    {
        // The slot's LFOs may follow the note the dual filter plays.
        filterSlot.transport.noteHz = dual.noteHz;
        runEngines (n, StageWork::of (slotRun), StageWork::of (dualRun));
    };
    auto clear = [this] (const float*, const float*, float*, float*, std::uint32_t)
    {
        resetFilterStage();
        dual.reset();
        engineMix = useDual ? 1.0f : 0.0f;
        engineHold = holdSamples;
    };
    runGuarded (FILTER, frames, StageWork::of (work), StageWork::of (clear), {}, true);
}

void TrackChain::runMotion (std::uint32_t frames) noexcept
{
    // An effect that holds remembered audio may still play it: never let it sleep.
    if (motion.remembers())
        quiet[MOTION] = 0;
    auto work = [this] (const float* a, const float* b, float* x, float* y, std::uint32_t n) { motion.process (a, b, x, y, n); };
    auto clear = [this] (const float*, const float*, float*, float*, std::uint32_t) { motion.reset(); };
    runGuarded (MOTION, frames, StageWork::of (work), StageWork::of (clear), {}, true);
}

void TrackChain::runFinish (std::uint32_t frames) noexcept
{
    auto work = [this] (const float* a, const float* b, float* x, float* y, std::uint32_t n) { finish.process (a, b, x, y, n); };
    auto clear = [this] (const float*, const float*, float*, float*, std::uint32_t) { finish.reset(); };
    auto listen = [this] (const float*, const float*, float*, float*, std::uint32_t n) { finish.listen (n); };
    runGuarded (FINISH, frames, StageWork::of (work), StageWork::of (clear), StageWork::of (listen), false);
}

std::uint32_t TrackChain::tracePre (std::uint32_t frames, float* pending) noexcept
{
    const float* l = backL.data();
    const float* r = backR.data();
    std::uint32_t phase = trace->phase;
    float acc = trace->preAcc;
    unsigned count = 0;
    std::uint32_t scanned = frames;
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        acc = peak (acc, l[i], r[i]);
        if (++phase >= MotionTrace::kEntryFrames)
        {
            pending[count++] = acc;
            phase = 0;
            acc = 0.0f;
            if (count == kMaxPending)
            {
                scanned = i + 1;
                break;
            }
        }
    }
    trace->preAcc = acc;
    return scanned;
}

void TrackChain::tracePost (std::uint32_t scanned, const float* pending) noexcept
{
    const float* l = backL.data();
    const float* r = backR.data();
    const double beatsPerSample = tempo / (60.0 * sampleRate);
    std::uint32_t phase = trace->phase;
    float acc = trace->postAcc;
    unsigned next = 0;
    for (std::uint32_t i = 0; i < scanned; ++i)
    {
        acc = peak (acc, l[i], r[i]);
        if (++phase >= MotionTrace::kEntryFrames)
        {
            const auto index = static_cast<std::size_t> (trace->writeIndex % MotionTrace::kEntries);
            trace->pre[index] = pending[next++];
            trace->post[index] = acc;
            trace->beat[index] = playing ? static_cast<float> (std::fmod (position + i * beatsPerSample,
                                                                           static_cast<double> (MotionTrace::kEntries)))
                                         : -1.0f;
            ++trace->writeIndex;
            phase = 0;
            acc = 0.0f;
        }
    }
    trace->phase = phase;
    trace->postAcc = acc;
}

void TrackChain::cycleClock (std::uint32_t frames) noexcept
{
    if (trace == nullptr || ! playing)
        return;
    const double end = position + frames * static_cast<double> (tempo) / (60.0 * sampleRate);
    if (! bypass[MOTION])
    {
        double start = 0.0;
        double period = 4.0;
        std::uint32_t flags = 0;
        if (motion.cycleClock (start, period, flags) && start != trace->cycleStart)
        {
            trace->cycleStart = start;
            trace->cycleOffset = start - end;
            trace->cyclePeriod = period;
            trace->position = end;
            trace->cycleSerial.fetch_add (1);
            return;
        }
    }
    trace->position = end;
}

void TrackChain::backToDelay (const float* inL, const float* inR, std::uint32_t frames, const View* view,
                              float gainStart, float gainEnd) noexcept
{
    if (! takes (frames))
        return;
    float* l = backL.data();
    float* r = backR.data();

    // Input, with the caller's gain ramp; anything not finite enters as 0.
    gainStart = finite (gainStart);
    gainEnd = finite (gainEnd);
    const bool unity = gainStart == 1.0f && gainEnd == 1.0f;
    const float step = (gainEnd - gainStart) / static_cast<float> (frames);
    for (std::uint32_t j = 0; j < frames; ++j)
    {
        const float g = unity ? 1.0f : gainStart + static_cast<float> (j) * step;
        l[j] = (inL != nullptr ? finite (inL[j]) : 0.0f) * g;
        r[j] = (inR != nullptr ? finite (inR[j]) : 0.0f) * g;
    }

    if (view != nullptr)
    {
        shape.setInteraction (*view);
        motion.interaction = *view;
    }

    runShape (frames);
    runFilter (frames);

    const bool watched = trace != nullptr && trace->watchers.load (std::memory_order_relaxed) > 0;
    float pending[kMaxPending];
    std::uint32_t scanned = 0;
    if (watched)
        scanned = tracePre (frames, pending);

    runMotion (frames);
    cycleClock (frames);

    if (watched)
        tracePost (scanned, pending);

    if (insert != nullptr)
        insert->process (insertIndex, l, r, frames);
}

void TrackChain::backFinish (float* outL, float* outR, std::uint32_t frames, const View* view) noexcept
{
    if (! takes (frames))
        return;
    if (view != nullptr)
    {
        finish.view = *view;
        finish.keyPosition = 0;
    }
    runFinish (frames);

    // The sum happens whatever FINISH did (bypassed, asleep or running).
    const float* l = backL.data();
    const float* r = backR.data();
    if (outL != nullptr)
        for (std::uint32_t i = 0; i < frames; ++i)
            outL[i] += finite (l[i]);
    if (outR != nullptr)
        for (std::uint32_t i = 0; i < frames; ++i)
            outR[i] += finite (r[i]);
}

void TrackChain::processBack (const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames,
                              const View* view, float gainStart, float gainEnd) noexcept
{
    if (! takes (frames))
        return;
    shape.elapse (frames);
    motion.elapse (frames);
    if (clocked)
    {
        clockDelayHosts (clock);
        driveClock (reverb.nimbus, clock);
        shape.setClock (clock);
        motion.setClock (clock);
        clock += frames;
    }
    if (view != nullptr)
        delay.view = *view;

    backToDelay (inL, inR, frames, view, gainStart, gainEnd);

    float* l = backL.data();
    float* r = backR.data();
    // Not started: a later bleed piece starts the send at its target without a glide.
    delay.sendStarted = false;
    delay.process (l, r, l, r, frames, nullptr, nullptr);

    if (view != nullptr)
    {
        reverb.view = *view;
        reverb.viewFrames = 0;
    }
    reverb.sendStarted = false;
    reverb.run (l, r, nullptr, nullptr, nullptr, nullptr, l, r, frames);

    backFinish (outL, outR, frames, view);
    lowerHurry (frames);
}

void TrackChain::processBackToDelay (const float* inL, const float* inR, float* preL, float* preR, float* sendL,
                                     float* sendR, std::uint32_t frames, const View* view, float gainStart,
                                     float gainEnd, BackPiece& piece) noexcept
{
    if (! takes (frames))
        return;
    shape.elapse (frames);
    motion.elapse (frames);
    piece.clock = clock;
    piece.hurry = hurryCountdown;
    if (clocked)
    {
        // The delay and reverb hosts take the clock from the piece later.
        shape.setClock (clock);
        motion.setClock (clock);
        clock += frames;
    }

    backToDelay (inL, inR, frames, view, gainStart, gainEnd);

    std::copy_n (backL.data(), frames, preL);
    std::copy_n (backR.data(), frames, preR);
    delay.reportSend (preL, preR, sendL, sendR, frames);
    lowerHurry (frames);
}

void TrackChain::processBackDelay (float* left, float* right, const float* bleedL, const float* bleedR, float* cutL,
                                   float* cutR, float* sendL, float* sendR, std::uint32_t frames, const View* view,
                                   const BackPiece& piece) noexcept
{
    if (! takes (frames))
        return;
    if (clocked)
        clockDelayHosts (piece.clock);
    if (view != nullptr)
        delay.view = *view;
    delay.process (left, right, left, right, frames, bleedL, bleedR);
    reverb.send (left, right, cutL, cutR, sendL, sendR, frames);
}

void TrackChain::processBackFromReverb (const float* inL, const float* inR, const float* cutL, const float* cutR,
                                        const float* bleedL, const float* bleedR, float* outL, float* outR,
                                        std::uint32_t frames, const View* view, const BackPiece& piece) noexcept
{
    if (! takes (frames))
        return;
    if (clocked)
        driveClock (reverb.nimbus, piece.clock);
    if (view != nullptr)
    {
        reverb.view = *view;
        reverb.viewFrames = 0;
    }
    reverb.run (inL, inR, cutL, cutR, bleedL, bleedR, backL.data(), backR.data(), frames);

    // FINISH fades as fast as it would have at the start of the piece.
    const std::uint32_t saved = hurryCountdown;
    hurryCountdown = piece.hurry;
    backFinish (outL, outR, frames, view);
    hurryCountdown = saved;
}
} // namespace qv::instrument
