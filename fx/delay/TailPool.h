#pragma once

// Three engines of one kind, so that a change of model lets the old sound
// ring out while the new one fades in. One engine is live (it takes the
// input); the others ring out earlier models and fade away. A model change
// starts an idle engine, revives a ringing one that already runs the model,
// or, when all three are busy, fades the oldest tail out fast and gives the
// change to it once it is silent (the change waits, the latest one wins).
//
// Engine needs: a readable `model`; setModel(Model); setParameters(const
// Parameters&); reset(); restart() (parks it with the default model and
// parameters); process(inL, inR, outL, outR, n, accepting, sendL, sendR)
// overwriting its outputs; and `silentCount` and `tailSamples`, quiet when
// silentCount >= tailSamples. Parameters needs a `model` member.
//
// Single-threaded: everything runs on the owning slot's audio thread. The
// buffers are members, so nothing allocates.

#include <array>
#include <cmath>
#include <cstdint>

namespace qv::fx
{
template <class Engine, class Parameters, class Model>
class TailPool
{
public:
    static constexpr unsigned kEngines = 3;
    static constexpr unsigned kPiece = 256;

    enum State : std::uint8_t
    {
        IDLE = 0,    // not processed
        LIVE = 1,    // receives input
        RINGING = 2, // input faded out, sounding until quiet or expired
        DYING = 3    // faded out fast so that it can be reused
    };

    // The fade times of the owning slot (seconds), set before start().
    struct Times
    {
        double fadeIn = 0.02;  // a new or revived engine fades in
        double dying = 0.03;   // a sacrificed tail fades out
        double hold = 6.0;     // a tail rings this long ...
        double expiry = 2.0;   // ... then fades out over this
        double level = 0.01;   // level glide time constant
    };

    std::array<Engine, kEngines> engines {};
    std::array<std::uint8_t, kEngines> state { LIVE, IDLE, IDLE };
    std::array<float, kEngines> gain { 1.0f, 0.0f, 0.0f };
    std::array<std::uint64_t, kEngines> age {};
    std::array<float, kEngines> level { 1.0f, 1.0f, 1.0f };
    std::array<float, kEngines> levelTarget { 1.0f, 1.0f, 1.0f };
    std::array<float, kEngines> inputGain { 1.0f, 0.0f, 0.0f };
    std::array<bool, kEngines> noRevive {};
    std::array<float, kPiece> scratchLeft {}, scratchRight {};
    float levelCoef = 1.0f;
    int live = 0;
    bool pending = false;
    Parameters pendingParameters {};
    float fadeInStep = 0.0f;
    float dyingStep = 0.0f;
    float expiryStep = 0.0f;
    std::uint64_t hold = 0;
    std::array<float, kPiece> outLeft {}, outRight {};
    std::array<float, kPiece> sendLeft {}, sendRight {};

    // Sets the constants for a rate and puts engine 0 live at full gain,
    // the others idle; levels 1, nothing pending, nothing barred.
    void start (double rate, const Times& t) noexcept
    {
        fadeInStep = static_cast<float> (1.0 / (t.fadeIn * rate));
        dyingStep = static_cast<float> (1.0 / (t.dying * rate));
        expiryStep = static_cast<float> (1.0 / (t.expiry * rate));
        hold = static_cast<std::uint64_t> (t.hold * rate);
        levelCoef = static_cast<float> (1.0 - std::exp (-1.0 / (t.level * rate)));
        for (unsigned k = 0; k < kEngines; ++k)
        {
            state[k] = k == 0 ? LIVE : IDLE;
            gain[k] = inputGain[k] = k == 0 ? 1.0f : 0.0f;
            level[k] = levelTarget[k] = 1.0f;
            age[k] = 0;
            noRevive[k] = false;
        }
        live = 0;
        pending = false;
    }

    bool quiet (unsigned k) const noexcept { return engines[k].silentCount >= engines[k].tailSamples; }

    // New parameters, maybe a new model.
    void set (const Parameters& p) noexcept
    {
        if (live >= 0 && engines[static_cast<unsigned> (live)].model == p.model)
        {
            engines[static_cast<unsigned> (live)].setParameters (p);
            pending = false;
            return;
        }
        if (pending)
        {
            pendingParameters = p;
            const int k = revivable (p.model);
            if (k >= 0)
            {
                revive (static_cast<unsigned> (k), p);
                pending = false;
            }
            return;
        }
        const int k = revivable (p.model);
        if (k >= 0)
        {
            revive (static_cast<unsigned> (k), p);
            return;
        }
        for (unsigned i = 0; i < kEngines; ++i)
        {
            if (state[i] == IDLE)
            {
                releaseLive();
                startFresh (i, p);
                return;
            }
        }
        releaseLive();
        bool anyDying = false;
        for (unsigned i = 0; i < kEngines; ++i)
            anyDying = anyDying || state[i] == DYING;
        if (! anyDying)
        {
            int oldest = -1;
            for (unsigned i = 0; i < kEngines; ++i)
                if (state[i] == RINGING && (oldest < 0 || age[i] > age[static_cast<unsigned> (oldest)]))
                    oldest = static_cast<int> (i);
            if (oldest >= 0)
                state[static_cast<unsigned> (oldest)] = DYING;
        }
        pendingParameters = p;
        pending = true;
    }

    // The live engine becomes a ringing tail; no engine is live and nothing is pending.
    void releaseLive() noexcept
    {
        if (live >= 0)
        {
            state[static_cast<unsigned> (live)] = RINGING;
            age[static_cast<unsigned> (live)] = 0;
        }
        live = -1;
        pending = false;
    }

    // The live engine takes a model and parameters at once, cleared (after a restart).
    void assignLive (const Parameters& p) noexcept
    {
        if (live < 0)
            return;
        auto& e = engines[static_cast<unsigned> (live)];
        e.setModel (p.model);
        e.setParameters (p);
        e.reset();
    }

    // n <= kPiece frames of every sounding engine added into out; the send inputs may be null.
    void process (const float* inL, const float* inR, float* outL, float* outR, unsigned n, const float* sendL,
                  const float* sendR) noexcept
    {
        for (unsigned k = 0; k < kEngines; ++k)
        {
            if (state[k] == IDLE)
                continue;
            const bool isLive = static_cast<int> (k) == live;
            const float target = isLive ? 1.0f : 0.0f;
            const float* l = inL;
            const float* r = inR;
            const float* sl = sendL;
            const float* sr = sendR;
            if (inputGain[k] != target)
            {
                float g = inputGain[k];
                const bool sends = sendL != nullptr && sendR != nullptr;
                for (unsigned i = 0; i < n; ++i)
                {
                    g = isLive ? (g + fadeInStep < target ? g + fadeInStep : target)
                               : (g - fadeInStep > target ? g - fadeInStep : target);
                    scratchLeft[i] = inL[i] * g;
                    scratchRight[i] = inR[i] * g;
                    if (sends)
                    {
                        sendLeft[i] = sendL[i] * g;
                        sendRight[i] = sendR[i] * g;
                    }
                }
                inputGain[k] = g;
                l = scratchLeft.data();
                r = scratchRight.data();
                sl = sends ? sendLeft.data() : nullptr;
                sr = sends ? sendRight.data() : nullptr;
            }
            else if (target <= 0.0f)
            {
                scratchLeft.fill (0.0f);
                scratchRight.fill (0.0f);
                l = scratchLeft.data();
                r = scratchRight.data();
                sl = sr = nullptr;
            }
            auto& e = engines[k];
            e.process (l, r, outLeft.data(), outRight.data(), n, true, sl, sr);

            const std::uint8_t s = state[k];
            const bool expired = s == RINGING && age[k] >= hold;
            float g = gain[k];
            float lv = level[k];
            const float lt = levelTarget[k];
            for (unsigned i = 0; i < n; ++i)
            {
                if (s == LIVE)
                    g = g + fadeInStep < 1.0f ? g + fadeInStep : 1.0f;
                else if (s == DYING)
                    g = g - dyingStep > 0.0f ? g - dyingStep : 0.0f;
                else if (expired)
                    g = g - expiryStep > 0.0f ? g - expiryStep : 0.0f;
                lv += (lt - lv) * levelCoef;
                const float w = g * lv;
                outL[i] += outLeft[i] * w;
                outR[i] += outRight[i] * w;
            }
            gain[k] = g;
            level[k] = lv;

            if (s == RINGING)
            {
                age[k] += n;
                if (quiet (k) || g <= 0.0f)
                    makeIdle (k);
            }
            else if (s == DYING && g <= 0.0f)
            {
                makeIdle (k);
                noRevive[k] = false;
                if (pending)
                {
                    pending = false;
                    startFresh (k, pendingParameters);
                }
            }
        }
    }

    // Every engine cleared; a pending change applied at once (to the live
    // engine, else to the last dying one, else to engine 0); at most one
    // engine stays live.
    void reset() noexcept
    {
        if (pending)
        {
            int target = live;
            if (target < 0)
            {
                target = 0;
                for (unsigned k = 0; k < kEngines; ++k)
                    if (state[k] == DYING)
                        target = static_cast<int> (k);
            }
            auto& e = engines[static_cast<unsigned> (target)];
            e.setModel (pendingParameters.model);
            e.setParameters (pendingParameters);
            live = target;
            pending = false;
        }
        for (unsigned k = 0; k < kEngines; ++k)
        {
            engines[k].reset();
            noRevive[k] = false;
            if (static_cast<int> (k) == live)
            {
                state[k] = LIVE;
                gain[k] = inputGain[k] = 1.0f;
            }
            else
            {
                state[k] = IDLE;
                gain[k] = inputGain[k] = 0.0f;
            }
        }
    }

    // After a saved state was loaded: sounding engines fade out fast and may
    // not be revived; the silent ones are parked, the first of them live at once.
    void restart() noexcept
    {
        int first = -1;
        for (unsigned k = 0; k < kEngines; ++k)
        {
            if (state[k] != IDLE && ! quiet (k))
            {
                state[k] = DYING;
                noRevive[k] = true;
                continue;
            }
            level[k] = levelTarget[k] = 1.0f;
            engines[k].restart();
            state[k] = IDLE;
            gain[k] = inputGain[k] = 0.0f;
            if (first < 0)
                first = static_cast<int> (k);
        }
        pending = false;
        live = first;
        if (first >= 0)
        {
            state[static_cast<unsigned> (first)] = LIVE;
            gain[static_cast<unsigned> (first)] = inputGain[static_cast<unsigned> (first)] = 1.0f;
        }
    }

private:
    int revivable (Model m) const noexcept
    {
        for (unsigned k = 0; k < kEngines; ++k)
            if ((state[k] == RINGING || state[k] == DYING) && ! noRevive[k] && engines[k].model == m)
                return static_cast<int> (k);
        return -1;
    }

    void revive (unsigned k, const Parameters& p) noexcept
    {
        if (live >= 0)
        {
            state[static_cast<unsigned> (live)] = RINGING;
            age[static_cast<unsigned> (live)] = 0;
        }
        state[k] = LIVE;
        levelTarget[k] = 1.0f;
        live = static_cast<int> (k);
        engines[k].setParameters (p);
    }

    void startFresh (unsigned k, const Parameters& p) noexcept
    {
        auto& e = engines[k];
        e.setModel (p.model);
        e.setParameters (p);
        e.reset();
        state[k] = LIVE;
        gain[k] = inputGain[k] = 0.0f;
        level[k] = levelTarget[k] = 1.0f;
        live = static_cast<int> (k);
    }

    void makeIdle (unsigned k) noexcept
    {
        state[k] = IDLE;
        gain[k] = inputGain[k] = 0.0f;
    }
};
} // namespace qv::fx
