// Rendering one block of a track: the countdowns of gates, ties and key
// releases, the audio-rate LFOs in sub-blocks of 64 samples, the leaving fade
// of a replaced machine, every slot with its resampling, velocity tone and hush
// or choke fade, all added into the caller's buffers. Nothing here allocates.

#include "engine/Track.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine
{
namespace fastrate
{
const Ratio g_simple[9] = { { "1/16", 1.0f / 16.0f }, { "1/12", 1.0f / 12.0f }, { "1/6", 1.0f / 6.0f },
                            { "1/3", 1.0f / 3.0f },   { "2/3", 2.0f / 3.0f },   { "4/3", 4.0f / 3.0f },
                            { "5/3", 5.0f / 3.0f },   { "7/3", 7.0f / 3.0f },   { "8/3", 8.0f / 3.0f } };
}

namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool idle (const fastlfo::Runner& runner) noexcept
{
    return ! runner.current.on && runner.level == 0.0f;
}

// The note ratio of an audio-rate LFO's rate field (2 and up), 0 below 2.
float fastRatio (float rate) noexcept
{
    if (! (rate >= 2.0f))
        return 0.0f;
    const long b = std::lround (std::clamp (rate - 2.0f, 0.0f, 1.0f) * 65535.0f);
    if (b >= 61440)
        return fastrate::g_simple[std::min (b - 61440, 8l)].ratio;
    return (float) std::clamp (b, 50l, 8000l) / 1000.0f;
}
} // namespace

void Track::runCountdowns (std::uint32_t n) noexcept
{
    if (tieRemaining >= 0.0)
    {
        tieRemaining -= n;
        if (tieRemaining <= 0.0)
            endTie();
    }
    for (unsigned k = 0; k < kSlots; ++k)
    {
        if (slotRelease[k] < 0.0)
            continue;
        slotRelease[k] -= n;
        if (slotRelease[k] <= 0.0)
        {
            slotRelease[k] = -1.0;
            if (slots[k] != nullptr && slots[k]->audible())
                slots[k]->release();
        }
    }
    if (keyReleaseCount > 0)
    {
        for (KeyRelease& r : keyReleases)
        {
            if (r.delay > 0.0)
            {
                r.delay = std::max (r.delay - n, 0.0);
            }
            else if (r.delay == 0.0)
            {
                const std::int16_t key = r.key;
                r = KeyRelease {};
                --keyReleaseCount;
                letGoOfKey (key);
            }
        }
    }
    lastGate = -1;
    if (gateCount > 0)
    {
        for (NoteGate& g : noteGates)
        {
            if (g.remaining < 0.0)
                continue;
            g.remaining -= n;
            if (g.remaining <= 0.0)
            {
                const std::uint32_t id = g.id;
                g = NoteGate {};
                if (gateCount > 0)
                    --gateCount;
                if (Machine* m = currentMachine(); m != nullptr && m->audible())
                    m->releaseGate (id);
            }
        }
    }
}

void Track::render (float* left, float* right, std::uint32_t n) noexcept
{
    fadeOnChange = 1;
    runCountdowns (n);

    if (audioRateActive.none())
    {
        renderSlots (left, right, n);
        return;
    }

    std::uint16_t active[kWideParams];
    unsigned activeCount = 0;
    for (unsigned p = 0; p < kWideParams; ++p)
        if (audioRateActive.test (p))
            active[activeCount++] = (std::uint16_t) p;

    for (std::uint32_t done = 0; done < n;)
    {
        const std::uint32_t len = std::min<std::uint32_t> (kAudioRateBlock, n - done);
        for (unsigned a = 0; a < activeCount; ++a)
        {
            const unsigned p = active[a];
            fastlfo::Runner& runner = audioRunners[p];
            for (std::uint32_t i = 0; i < len; ++i)
                audioRateBuffers[p][i] = runner.next (audioMetaDepth[p], 1.0f);
        }
        for (unsigned k = 0; k < kSlots; ++k)
            if (slots[k] != nullptr)
                slots[k]->audioRateIn = varispeed[k].ratio == 1.0f ? &audioRateOut : nullptr;
        renderSlots (left + done, right + done, len);
        done += len;
    }
    for (auto& s : slots)
        if (s != nullptr)
            s->audioRateIn = nullptr;
}

void Track::renderLeaving (float* left, float* right, std::uint32_t n) noexcept
{
    if (fadeLeft == 0 || n == 0)
        return;
    if (fadeLength == 0)
    {
        // The leaving instances were dropped: nothing sounds, the fade only runs out.
        fadeLeft -= std::min (fadeLeft, n);
        return;
    }
    float* l = scratch[0];
    float* r = scratch[1];
    for (std::uint32_t done = 0; done < n && fadeLeft > 0;)
    {
        const std::uint32_t c = std::min ({ fadeLeft, n - done, kTrackScratch });
        std::fill_n (l, c, 0.0f);
        std::fill_n (r, c, 0.0f);
        for (auto& m : leaving)
            if (m != nullptr)
                m->render (l, r, c);
        for (std::uint32_t k = 0; k < c; ++k)
        {
            const float u = (float) (fadeLeft - k) / (float) fadeLength;
            const float g = (3.0f - 2.0f * u) * u * u;
            left[done + k] += l[k] * g;
            right[done + k] += r[k] * g;
        }
        fadeLeft -= c;
        done += c;
    }
}

void Track::renderVaried (unsigned slot, float* left, float* right, std::uint32_t n) noexcept
{
    Varispeed& v = varispeed[slot];
    Machine* m = slots[slot].get();
    if (m == nullptr)
        return;
    const float c = v.aaCoef;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        while (v.readPhase >= 1.0)
        {
            if (v.readIndex > 63)
            {
                std::fill (std::begin (v.bufferL), std::end (v.bufferL), 0.0f);
                std::fill (std::begin (v.bufferR), std::end (v.bufferR), 0.0f);
                m->render (v.bufferL, v.bufferR, 64);
                v.readIndex = 0;
            }
            float x = v.bufferL[v.readIndex];
            float y = v.bufferR[v.readIndex];
            ++v.readIndex;
            if (c < 1.0f)
            {
                v.aaState[0] += (x - v.aaState[0]) * c;
                v.aaState[1] += (v.aaState[0] - v.aaState[1]) * c;
                x = v.aaState[1];
                v.aaState[2] += (y - v.aaState[2]) * c;
                v.aaState[3] += (v.aaState[2] - v.aaState[3]) * c;
                y = v.aaState[3];
            }
            std::copy (v.historyL + 1, v.historyL + 4, v.historyL);
            std::copy (v.historyR + 1, v.historyR + 4, v.historyR);
            v.historyL[3] = x;
            v.historyR[3] = y;
            v.readPhase -= 1.0;
        }
        const auto t = (float) v.readPhase;
        const auto catmullRom = [t] (const float* h) {
            const float y0 = h[0], y1 = h[1], y2 = h[2], y3 = h[3];
            return y1 + t * (0.5f * (y2 - y0) + t * ((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) + t * (1.5f * (y1 - y2) + 0.5f * (y3 - y0))));
        };
        left[i] += catmullRom (v.historyL);
        right[i] += catmullRom (v.historyR);
        v.readPhase += v.ratio;
    }
}

void Track::renderSlotInto (unsigned slot, float* left, float* right, std::uint32_t n) noexcept
{
    if (varispeed[slot].ratio != 1.0f)
        renderVaried (slot, left, right, n);
    else
        slots[slot]->render (left, right, n);
}

void Track::toneStep (SlotEnv& env, float& l, float& r, std::int32_t k) noexcept
{
    const float mid = (l + r) * 0.5f;
    const float slope = mid - env.lastMid;
    env.lastMid = mid;
    env.midPower += env.powerSmooth * (mid * mid - env.midPower);
    env.slopePower += env.powerSmooth * (slope * slope - env.slopePower);
    if (((std::uint32_t) env.counter + (std::uint32_t) k) % 16u == 15u && env.midPower > 1e-12f)
    {
        // The dominant frequency from the ratio of slope to signal power.
        const float q = std::min (env.slopePower / env.midPower, 3.6f);
        float f = (float) (std::asin (std::sqrt (q) / 2.0f) * env.rate / std::numbers::pi);
        f = std::min (f, 9000.0f);
        env.coefTarget = (float) (1.0 - std::exp (-kTwoPi * std::max (f, 90.0f) / env.rate));
    }
    env.coef += (env.coefTarget - env.coef) * env.coefSmooth;
    env.gain += (env.gainTarget - env.gain) * env.gainSmooth;
    env.lowL += (l - env.lowL) * env.coef;
    env.lowR += (r - env.lowR) * env.coef;
    l = env.lowL + (l - env.lowL) * env.gain;
    r = env.lowR + (r - env.lowR) * env.gain;
}

void Track::processSlot (unsigned slot, float* left, float* right, std::uint32_t n, bool renderMachine) noexcept
{
    SlotEnv& env = slotEnv[slot];
    Machine* m = slots[slot].get();
    float* l = scratch[0];
    float* r = scratch[1];
    for (std::uint32_t done = 0; done < n;)
    {
        const std::uint32_t c = std::min (n - done, kTrackScratch);
        std::fill_n (l, c, 0.0f);
        std::fill_n (r, c, 0.0f);
        if (renderMachine)
            renderSlotInto (slot, l, r, c);
        for (std::uint32_t k = 0; k < c; ++k)
            toneStep (env, l[k], r[k], (std::int32_t) k);
        env.counter += (std::int32_t) c;
        if (std::fabs (env.gain - env.gainTarget) < 0.00001f)
            env.gain = env.gainTarget;

        if (slotHushing[slot] != 0)
        {
            float g = slotHushGain[slot];
            for (std::uint32_t k = 0; k < c; ++k)
            {
                g = std::max (g - hushStep, 0.0f);
                const float scale = hushIsChoke != 0 ? (3.0f - 2.0f * g) * g * g : g;
                l[k] *= scale;
                r[k] *= scale;
            }
            slotHushGain[slot] = g;
            if (g <= 0.0f)
            {
                if (hushIsChoke == 0)
                {
                    slotHushing[slot] = 0;
                    slotHushGain[slot] = 1.0f;
                    m->silence();
                }
                else if (slotChoked[slot] == 0)
                {
                    m->silence();
                    env.gain = env.gainTarget = 1.0f;
                    resetTone (env);
                    slotChoked[slot] = 1;
                }
            }
        }
        for (std::uint32_t k = 0; k < c; ++k)
        {
            left[done + k] += l[k];
            right[done + k] += r[k];
        }
        done += c;
    }
}

void Track::renderSlots (float* left, float* right, std::uint32_t n) noexcept
{
    renderLeaving (left, right, n);
    for (unsigned k = 0; k < kSlots; ++k)
    {
        Machine* m = slots[k].get();
        if (m == nullptr)
            continue;
        const SlotEnv& env = slotEnv[k];
        const bool active = m->continuous() ? ! m->asleep() : m->audible();
        if (! active)
        {
            // A silent slot still lets its darkened filter tail ring out.
            if (env.gain == 1.0f || std::fabs (env.lowL) + std::fabs (env.lowR) < 1e-7f)
                continue;
            processSlot (k, left, right, n, false);
            continue;
        }
        if (env.gainTarget == 1.0f && env.gain == 1.0f && slotHushing[k] == 0)
            renderSlotInto (k, left, right, n);
        else
            processSlot (k, left, right, n, true);
    }
}

bool Track::audioRateKnob (unsigned row, unsigned slot) const noexcept
{
    const Machine* m = currentMachine();
    if (slot > 7 || m == nullptr)
        return false;
    const int knob = movement::wideOf (row, slot);
    if (knob < 0 || (unsigned) knob >= knobCount())
        return false;
    return m->audioRate ((unsigned) knob);
}

bool Track::audioLfoOf (unsigned p, movement::Movement& out) const noexcept
{
    const Machine* m = currentMachine();
    if (movements == nullptr || m == nullptr || p >= knobCount() || ! m->audioRate (p))
        return false;
    const unsigned row = movement::rowOf (p), slot = movement::slotOf (p);
    movement::Movement mv;
    if (index <= 8)
    {
        mv = movement::Store::unpack (movements->lfoWord (index, row, slot));
        mv.seed = movement::entrySeed (index, row, slot);
        mv.metaRow = (std::uint16_t) row;
        mv.metaSlot = (std::uint8_t) slot;
    }
    if (movements->metaCount != 0 && mv.active == 1 && mv.metaRow < movement::kRows)
    {
        const movement::Both meta = movements->metaBoth (index, mv.metaRow, mv.metaSlot, movement::Target::depth);
        if (meta.lfo.live() || meta.envelope.live() || meta.curve.live())
            mv.amount = std::clamp (mv.amount + metaOffsetOf (meta), -1.0f, 1.0f);
    }
    out = mv;
    return mv.active == 1 && mv.fast != 0 && std::fabs (mv.amount) > 0.0001f;
}

void Track::prepareAudioMods() noexcept
{
    if (audioRateActive.none() && (movements == nullptr || movements->activeCount == 0))
        return;
    const unsigned knobs = knobCount();
    const int note = lastNote != 0 ? lastNote : base;
    const auto noteHz = (float) (440.0 * std::exp2 ((note - 69) / 12.0));
    audioRateActive.reset();
    audioRateOut.present.reset();

    for (unsigned p = 0; p < kWideParams; ++p)
    {
        fastlfo::Runner& runner = audioRunners[p];
        fastlfo::Setting setting;
        movement::Movement m;
        if (p < knobs && audioLfoOf (p, m))
        {
            setting.on = true;
            const float a = m.amount;
            if (lfoScale > 0.0f)
            {
                // A positive scale widens the swing toward the knob's free range.
                setting.depth = a / 2.0f;
                if (a != 0.0f)
                {
                    const float v = std::clamp (params[p] / 127.0f, 0.0f, 1.0f);
                    const float room = a > 0.0f ? 1.0f - v : -v;
                    setting.depth += std::min (lfoScale, 1.0f) * (room - a / 2.0f);
                }
            }
            else if (lfoScale < 0.0f)
            {
                setting.depth = (lfoScale + 1.0f) * a / 2.0f;
            }
            else
            {
                setting.depth = a / 2.0f;
            }
            setting.skew = m.tilt;
            setting.rate = m.rate;
            setting.sweep = m.speedEnv;
            setting.sweepBeats = m.speedTime;
            setting.ratio = fastRatio (m.rate);

            audioMetaDepth[p] = 0.0f;
            if (movements->metaCount != 0 && m.metaRow < movement::kRows)
            {
                const movement::Both meta = movements->metaBoth (index, m.metaRow, m.metaSlot, movement::Target::speed);
                if (meta.lfo.live() || meta.envelope.live())
                    audioMetaDepth[p] = 4.0f * metaOffsetOf (meta);
            }
        }
        else if (idle (runner))
        {
            continue;
        }
        runner.block (setting, sampleRate, blockStart, tempo, barBeats, playing != 0, noteHz);
        if (! idle (runner))
        {
            audioRateActive.set (p);
            audioRateOut.present.set (p);
            audioRateOut.buffers[p] = audioRateBuffers[p];
        }
    }
}

void Track::advanceMetaSpeeds (double x) noexcept
{
    const double previous = metaClock;
    metaClock = x;
    if (movements != nullptr && movements->metaCount != 0)
    {
        metaPhasesLive = 1;
        const double d = x - previous;
        for (unsigned row = 0; row < movement::kRows; ++row)
            for (unsigned slot = 0; slot < movement::kSlots; ++slot)
            {
                movement::Movement m;
                if (index <= 8)
                    m = movement::Store::unpack (movements->lfoWord (index, row, slot));
                double& phaseNow = metaPhases[row][slot];
                if (d < 0.0 || d > 1.0 || m.active != 1 || m.fast != 0)
                {
                    phaseNow = 0.0;
                    continue;
                }
                float u = 0.0f;
                const movement::Both meta = movements->metaBoth (index, row, slot, movement::Target::speed);
                if (meta.lfo.live() || meta.envelope.live())
                    u = 4.0f * metaOffsetOf (meta);
                if (u == 0.0f && phaseNow == 0.0)
                    continue;
                if (d > 0.0 && u != 0.0f)
                    phaseNow += (std::exp2 ((double) u) - 1.0) * d / (movement::periodBars (m.length) * barBeats);
            }
        return;
    }
    if (metaPhasesLive != 0)
    {
        for (auto& row : metaPhases)
            std::fill (std::begin (row), std::end (row), 0.0);
        metaPhasesLive = 0;
    }
}
} // namespace engine
