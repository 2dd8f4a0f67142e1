// Effective effect values: the host image, the live lock, the movements and
// the macro leans, combined in that order; the stage lock readers; and the
// FINISH stage's front values and section levels.

#include "engine/Movement.h"
#include "engine/core_tuning.h"
#include "fx/dual/DualFilter.h"
#include "fx/reverb/Catalogue.h"
#include "processor/ProcessorEffects.h"

#include <algorithm>
#include <cmath>

namespace fxvalues
{
float shapeLean (float g, std::uint8_t curve) noexcept
{
    switch (curve)
    {
        case 1: return g * g;
        case 2: return 1.0f - (1.0f - g) * (1.0f - g);
        case 3: return g * g * (3.0f - 2.0f * g);
        case 4: return (std::exp (3.0f * g) - 1.0f) / 19.085537f;
        case 5: return g < 0.5f ? 0.0f : 2.0f * (g - 0.5f);
        default: return g;
    }
}

float applyLean (float a, const LeanRecord& r, float q) noexcept
{
    if (q == 0.0f || ! std::isfinite (q) || (r.depthDown == 0.0f && r.depthUp == 0.0f))
        return a;
    if (a <= 0.0005f && r.keepsZero != 0)
        return a;
    const bool up = q > 0.0f;
    const float g = shapeLean (std::min (std::abs (q), 1.0f), up ? r.curveUp : r.curveDown);
    float d = (up ? r.depthUp : r.depthDown) * g;
    if (d > 0.0f)
        d *= std::max (r.ceiling, a) - a;
    else if (d < 0.0f)
        d *= a - std::min (r.floor, a);
    return a + d;
}

bool glideReturning (LockRecord& r, float h, float glide) noexcept
{
    const float g = std::clamp (glide, 0.0f, 1.0f);
    const float d = h - r.value;
    if (std::abs (d) <= 0.02f * std::abs (h) + 0.0001f)
    {
        r.on = 0;
        r.value = 0.0f;
        r.returning = 0;
        r.amount = 1.0f;
        return true;
    }
    r.value += g * d;
    return false;
}
} // namespace fxvalues

using namespace fxvalues;
using Graph = Processor::Graph;

namespace
{
constexpr engine::movement::Spec kFxSpec { 0, 0.5f, 1.0f };

bool validTrack (int track) noexcept { return track >= 0 && track < 8; }

// The LFO amount after its meta movements, when the store has any.
void applyMetaAmount (const engine::movement::Store& store, const engine::Track& tr, unsigned owner, unsigned page,
                      unsigned slot, engine::movement::Movement& lfo) noexcept
{
    if (store.metaCount == 0 || lfo.active != 1)
        return;
    const auto meta = store.metaBoth (owner, page, slot, engine::movement::Target::depth);
    if (meta.lfo.live() || meta.envelope.live() || meta.curve.live())
        lfo.amount = withMeta (lfo.amount, tr.metaOffsetOf (meta));
}

// The fast-rate code an LFO runs at as a fast LFO.
float fastRateOf (const engine::movement::Movement& m) noexcept
{
    if (m.fast != 0)
        return m.rate;
    engine::movement::Movement copy = m;
    engine::movement::makeFast (copy);
    return copy.rate;
}

// The note ratio of a fast rate code of 2 or more.
float ratioOfRate (float rate) noexcept
{
    static constexpr float simple[9] = { 1.0f / 16, 1.0f / 12, 1.0f / 6, 1.0f / 3, 2.0f / 3, 4.0f / 3, 5.0f / 3, 7.0f / 3, 8.0f / 3 };
    const int n = static_cast<int> (std::lround (std::clamp (rate - 2.0f, 0.0f, 1.0f) * 65535.0f));
    if (n < 61440)
        return static_cast<float> (std::clamp (n, 50, 8000)) / 1000.0f;
    return simple[std::min (n, 61448) - 61440];
}
} // namespace

// ---- host parameters ---------------------------------------------------------

void Processor::findFxParameters()
{
    for (auto& row : fxParams)
        row.fill (nullptr);
    for (auto& row : machineKnobParams)
        row.fill (nullptr);
    for (auto& row : layerKnobParams)
        row.fill (nullptr);
    rackParams.fill (nullptr);
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        const auto& pid = ranged->getParameterID();
        if (pid.startsWith ("mfx_"))
        {
            const auto name = pid.substring (4);
            for (int i = 0; i < kFxParams; ++i)
                if (name == g_fxDescriptions[i].id)
                    rackParams[(size_t) i] = ranged;
            continue;
        }
        if (! pid.startsWithChar ('t') || pid.length() < 4 || pid[2] != '_')
            continue;
        const int track = pid[1] - '0';
        if (track < 0 || track > 7)
            continue;
        const auto name = pid.substring (3);
        if ((name.startsWithChar ('p') || name.startsWithChar ('l')) && name.length() > 1
            && name.substring (1).containsOnly ("0123456789"))
        {
            const int knob = name.substring (1).getIntValue();
            if (knob >= 0 && knob < 328)
                (name[0] == 'p' ? machineKnobParams : layerKnobParams)[(size_t) track][(size_t) knob] = ranged;
            continue;
        }
        for (int i = 0; i < kFxParams; ++i)
            if (name == g_fxDescriptions[i].id)
            {
                fxParams[(size_t) track][(size_t) i] = ranged;
                break;
            }
    }
}

juce::RangedAudioParameter* Processor::fxHostParam (unsigned track, FxParam p) const noexcept
{
    return track < 8 && fxValid (p) ? fxParams[track][(size_t) fxIndex (p)] : nullptr;
}

float Processor::fxHostValue (unsigned track, FxParam p) const noexcept
{
    const auto* h = fxHostParam (track, p);
    return h != nullptr ? h->convertFrom0to1 (h->getValue()) : 0.0f;
}

// ---- effective values ----------------------------------------------------------

float Processor::lockedBase (const Graph& g, int track, FxParam p) const noexcept
{
    if (! validTrack (track) || ! fxValid (p))
        return 0.0f;
    const int i = fxIndex (p);
    return blendLock (g.fxImage[track][i], g.liveLocks[track][i]);
}

float Processor::fxValueMovedFrom (const Graph& g, int track, FxParam p, float x) const noexcept
{
    const auto& store = g.shell.movements;
    if (store.activeCount == 0 || ! validTrack (track))
        return x;
    unsigned page = 0, slot = 0;
    if (! stageSlotOf (p, page, slot))
        return x;
    const auto& tr = g.shell.tracks[(size_t) track];
    auto both = store.both ((unsigned) track, page, slot);
    applyMetaAmount (store, tr, (unsigned) track, page, slot, both.lfo);
    if (! both.lfo.live() && ! both.envelope.live() && ! both.curve.live())
        return x;
    const auto* h = fxHostParam ((unsigned) track, p);
    if (h == nullptr)
        return x;
    const float u = std::clamp (h->convertTo0to1 (x), 0.0f, 1.0f);
    return h->convertFrom0to1 (std::clamp (tr.animateMoved (u, both, kFxSpec), 0.0f, 1.0f));
}

float Processor::fxValueMoved (const Graph& g, int track, FxParam p) const noexcept
{
    if (! validTrack (track) || ! fxValid (p))
        return 0.0f;
    return fxValueMovedFrom (g, track, p, g.fxImage[track][fxIndex (p)]);
}

float Processor::fxValue (const Graph& g, int track, FxParam p) const noexcept
{
    if (! fxValid (p))
        return 0.0f;
    if (track == 8)
        return isRackParam (p) ? g.rackValues[(size_t) fxIndex (p)] : 0.0f;
    if (! validTrack (track))
        return 0.0f;
    return leanFx (g, track, p, fxValueMovedFrom (g, track, p, lockedBase (g, track, p)));
}

float Processor::fxValue (int track, FxParam p) const noexcept
{
    if (! fxValid (p))
        return 0.0f;
    if (track == 8)
        return rackValue (p);
    if (! validTrack (track) || graph == nullptr)
        return 0.0f;
    return fxValue (*graph, track, p);
}

float Processor::dualKnobValue (const Graph& g, int track, FxParam p, qv::fx::dual::LfoSetting& s) const noexcept
{
    s = {};
    const auto& store = g.shell.movements;
    unsigned page = 0, slot = 0;
    if (store.activeCount == 0 || ! validTrack (track) || ! stageSlotOf (p, page, slot))
        return fxValue (g, track, p);

    const auto& tr = g.shell.tracks[(size_t) track];
    auto both = store.both ((unsigned) track, page, slot);
    applyMetaAmount (store, tr, (unsigned) track, page, slot, both.lfo);
    if (! both.lfo.live())
        return fxValue (g, track, p);

    float base = lockedBase (g, track, p);
    const auto* h = fxHostParam ((unsigned) track, p);
    if ((both.envelope.live() || both.curve.live()) && h != nullptr)
    {
        auto withoutLfo = both;
        withoutLfo.lfo = {};
        const float u = std::clamp (h->convertTo0to1 (base), 0.0f, 1.0f);
        base = h->convertFrom0to1 (std::clamp (tr.animateMoved (u, withoutLfo, kFxSpec), 0.0f, 1.0f));
    }

    const auto& lfo = both.lfo;
    s.on = 1;
    const float a = lfo.amount;
    const float scale = tr.lfoScale;
    if (scale > 0.0f)
    {
        const float hd = a * 0.5f;
        const float v = h != nullptr ? std::clamp (h->convertTo0to1 (base), 0.0f, 1.0f) : 0.5f;
        const float edge = a > 0.0f ? 1.0f - v : -v;
        s.depth = hd + (edge - hd) * std::min (scale, 1.0f);
    }
    else
    {
        s.depth = a * (scale < 0.0f ? 1.0f + scale : 1.0f) * 0.5f;
    }
    s.tilt = lfo.tilt;
    s.rate = fastRateOf (lfo);
    s.speedEnv = lfo.fast != 0 ? lfo.speedEnv : 0.0f;
    s.speedTime = lfo.fast != 0 ? lfo.speedTime : 1.0f;
    s.ratio = s.rate >= 2.0f ? ratioOfRate (s.rate) : 0.0f;
    if (store.metaCount != 0)
    {
        const auto meta = store.metaBoth ((unsigned) track, page, slot, engine::movement::Target::speed);
        if (meta.lfo.live() || meta.envelope.live() || meta.curve.live())
            s.rateOctaves = 4.0f * tr.metaOffsetOf (meta);
    }
    return leanFx (g, track, p, base);
}

bool Processor::fastFilterLfo (const Graph& g, int track, FxParam p) const noexcept
{
    const auto& store = g.shell.movements;
    unsigned page = 0, slot = 0;
    if (store.activeCount == 0 || ! validTrack (track) || ! stageSlotOf (p, page, slot))
        return false;
    auto both = store.both ((unsigned) track, page, slot);
    if (both.lfo.active != 1 || both.lfo.fast == 0)
        return false;
    applyMetaAmount (store, g.shell.tracks[(size_t) track], (unsigned) track, page, slot, both.lfo);
    return std::abs (both.lfo.amount) > 0.0001f;
}

int Processor::dualKnobBase (int track, unsigned page) const noexcept
{
    if (! validTrack (track))
        return -1;
    const int m = static_cast<int> (std::nearbyint (fxValue (track, fxParam (id::filterModel))));
    if (m <= 0)
        return -1;
    if (page == 3)
        return 0;
    if (m <= 8)
        return -1;
    const unsigned last = m == 9 ? 46u : 50u;
    return page >= 44 && page <= last ? static_cast<int> (page - 43) * 8 : -1;
}

bool Processor::filterInPathAt (int track) const noexcept
{
    if (graph == nullptr)
        return false;
    return ! graph->chains[(size_t) std::clamp (track, 0, 7)].bypassed (qv::instrument::FILTER);
}

void Processor::filterLfoNow (int track, unsigned knob, float& value, float& phase) const noexcept
{
    value = 0.0f;
    phase = -1.0f;
    if (graph == nullptr)
        return;
    int m = 0;
    if (track == 8)
        m = static_cast<int> (std::nearbyint (rackValue (fxParam (id::filterModel))));
    else if (validTrack (track))
        m = static_cast<int> (std::nearbyint (fxValue (track, fxParam (id::filterModel))));
    const auto& chain = graph->chains[(size_t) std::clamp (track, 0, 7)];
    if (m >= 1 && m <= 8)
    {
        if (knob > 7)
            return;
        const auto& s = chain.filterSlot.knobLfos[knob];
        const float depth = s.depth.load (std::memory_order_relaxed);
        const float output = s.output.load (std::memory_order_relaxed);
        if (s.running.load (std::memory_order_relaxed))
        {
            value = output;
            phase = s.phase.load (std::memory_order_relaxed);
        }
        else
        {
            value = depth != 0.0f ? output : 0.0f;
            phase = depth == 0.0f ? -1.0f : s.phase.load (std::memory_order_relaxed);
        }
        return;
    }
    const auto k = std::min (knob, 63u);
    value = chain.dual.publishedLfoOut[k].load (std::memory_order_relaxed);
    phase = chain.dual.publishedLfoPhase[k].load (std::memory_order_relaxed);
}

qv::fx::dual::View Processor::dualViewAt (int track) const noexcept
{
    if (graph == nullptr)
        return {};
    return graph->chains[(size_t) std::clamp (track, 0, 7)].dual.view();
}

bool Processor::synthAudioRateKnob (int track, unsigned page, unsigned slot) const noexcept
{
    if (! validTrack (track) || graph == nullptr)
        return false;
    return graph->shell.tracks[(size_t) track].audioRateKnob (page, slot);
}

unsigned Processor::synthIndexOf (unsigned page, unsigned slot) noexcept
{
    if (page == 0)
        return slot;
    if (page >= 8 && page <= 19)
        return 8 * (page - 7) + slot;
    if (page >= 104 && page <= 131)
        return 8 * (page - 91) + slot;
    return 328;
}

// ---- stage locks -----------------------------------------------------------------

bool Processor::noteStageLocked (int track, int step, FxParam p, int note) const noexcept
{
    if (graph == nullptr || ! validTrack (track) || step < 0 || step > 15 || ! fxValid (p) || note < 1 || note > 8)
        return false;
    return ! std::isnan (graph->noteStageLocks[step * 8 + note - 1][track][fxIndex (p)]);
}

bool Processor::stageLocked (int track, int step, FxParam p, int note) const noexcept
{
    if (graph == nullptr || ! validTrack (track) || step < 0 || step > 15 || ! fxValid (p))
        return false;
    return noteStageLocked (track, step, p, note) || graph->stepStageSlots[track][step][fxIndex (p)].on != 0;
}

float Processor::stageLockValue (int track, int step, FxParam p, int note) const noexcept
{
    if (graph == nullptr || ! validTrack (track) || step < 0 || step > 15 || ! fxValid (p))
        return 0.0f;
    if (noteStageLocked (track, step, p, note))
        return graph->noteStageLocks[step * 8 + note - 1][track][fxIndex (p)];
    return graph->stepStageSlots[track][step][fxIndex (p)].value;
}

// ---- source knobs, notes -----------------------------------------------------------

bool Processor::isSourceKnob (const Graph& g, int track, FxParam p) const noexcept
{
    if (! fxValid (p) || ! validTrack (track))
        return false;
    const int i = fxIndex (p);
    for (int band = 0; band < 3; ++band)
        for (int k : { 228, 230, 231, 232, 233, 234, 240 })
            if (i == k + 21 * band)
                return true;
    if (isConvolvePrepared (p))
        return true;
    const auto& image = g.fxImage[track];
    if (i == id::delaySend)
        return std::nearbyint (image[id::delayType]) == 9.0f;
    if (i == id::reverb5)
        return std::nearbyint (image[id::reverbType]) == 10.0f;
    if (i == id::reverbC5)
    {
        qv::fx::reverb::Model m {};
        return qv::fx::reverb::bEngine (image[id::reverbBEngine], m) && m == qv::fx::reverb::Model::CONVOLVE;
    }
    return false;
}

bool Processor::trackFollowsNote (const engine::Track& track) noexcept
{
    const auto* m = track.currentMachine();
    if (m != nullptr && m->pitched())
        return true;
    if (m != nullptr && track.pitch == 1 && ! m->tunesItself())
        return m->tunedByNote();
    return track.machineKind == 2301;
}

float Processor::heardPitch (const engine::Track& track, float note, float cents) noexcept
{
    const float* t = engine::tuning::current();
    auto offsetAt = [t] (float n)
    {
        if (t == nullptr)
            return 0.0f;
        const float p = std::clamp (n, 0.0f, 127.0f);
        const int i = static_cast<int> (std::floor (p));
        return t[i] + (t[std::min (i, 126) + 1] - t[i]) * (p - static_cast<float> (i));
    };
    if (trackFollowsNote (track))
        return note + (cents + offsetAt (note)) / 100.0f;
    const float d = track.base;
    return d + offsetAt (std::min (d, 127.0f)) / 100.0f;
}

float Processor::ratioNoteOf (const Graph& g, int track) noexcept
{
    if (! validTrack (track))
        return 60.0f;
    if (g.lastTrigNote[(size_t) track] >= 0)
        return g.lastTrigNote[(size_t) track];
    const auto& tr = g.shell.tracks[(size_t) track];
    return tr.lastNote != 0 ? tr.lastNote : tr.base;
}

// ---- finish values ----------------------------------------------------------------

namespace
{
// The effect parameter of each front position, -1 for none.
constexpr std::array<int, 56> kFrontParams = [] {
    std::array<int, 56> a {};
    for (auto& x : a)
        x = -1;
    for (int i = 0; i < 8; ++i)
    {
        a[(size_t) i] = 128 + i;
        a[(size_t) (8 + i)] = 164 + i;
        a[(size_t) (16 + i)] = 382 + i;
    }
    a[24] = 306;
    a[25] = 307;
    for (int i = 0; i < 5; ++i)
        a[(size_t) (26 + i)] = 309 + i;
    for (int i = 0; i < 5; ++i)
        a[(size_t) (32 + i)] = 314 + i;
    for (int i = 0; i < 4; ++i)
        a[(size_t) (40 + i)] = 410 + i;
    for (int i = 0; i < 6; ++i)
        a[(size_t) (48 + i)] = 414 + i;
    return a;
}();
} // namespace

std::array<float, 56> Processor::finishFront (const Graph& g, int track) const noexcept
{
    std::array<float, 56> front {};
    if (track < 0 || track > 8)
        return front;
    for (size_t i = 0; i < front.size(); ++i)
    {
        const int p = kFrontParams[i];
        if (p < 0)
            continue;
        if (track == 8)
            front[i] = isRackParam (fxParam (p)) ? g.rackValues[(size_t) p] : 0.0f;
        else
            front[i] = fxValue (g, track, fxParam (p));
    }
    return front;
}

std::array<float, 10> Processor::finishSectionsIn (Graph& g, int track, float s) const noexcept
{
    std::array<float, 10> levels {};
    if (track < 0 || track > 8)
        return levels;
    const float step = s > 0.0f ? s / 0.06f : 1.0f;
    auto& stored = g.sectionLevels[track];
    const bool jump = s <= 0.0f || g.sectionsPrimed[(size_t) track] == 0;
    for (int i = 0; i < 10; ++i)
    {
        const auto p = fxParam (id::finOnHpf + i);
        float v = 0.0f;
        if (track == 8)
            v = isRackParam (p) ? g.rackValues[(size_t) fxIndex (p)] : 0.0f;
        else
            v = fxValue (g, track, p);
        const float target = switchOn (v) ? 1.0f : 0.0f;
        float level = stored[i];
        if (jump)
            level = target;
        else if (level < target)
            level = std::min (level + step, target);
        else if (level > target)
            level = std::max (level - step, target);
        stored[i] = level;
        levels[(size_t) i] = level;
    }
    g.sectionsPrimed[(size_t) track] = 1;
    return levels;
}

qv::fx::finish::Parameters Processor::finishParameters (const Graph& g, int track) const noexcept
{
    std::array<bool, 10> on {};
    for (int i = 0; i < 10; ++i)
    {
        const auto p = fxParam (id::finOnHpf + i);
        if (track == 8)
            on[(size_t) i] = isRackParam (p) && switchOn (g.rackValues[(size_t) fxIndex (p)]);
        else if (validTrack (track))
            on[(size_t) i] = switchOn (fxValue (g, track, p));
    }
    auto record = qv::fx::finish::engineOf (qv::fx::finish::effectiveFront (finishFront (g, track), on));
    for (size_t i = 0; i < 10; ++i)
        record.sections[i] = on[i] ? 1.0f : 0.0f;
    return record;
}

bool Processor::frontOfOldFinish (unsigned kind, const float* old, unsigned& position, float& value) noexcept
{
    if (kind > 23 || old == nullptr)
        return false;
    const float a = old[kind];
    switch (kind)
    {
        case 0: position = 9; value = a; return true;
        case 1: position = 6; value = a; return true;
        case 2: position = 10; value = a; return true;
        case 3: position = 11; value = std::min (a, 0.96f); return true;
        case 4: position = 12; value = a; return true;
        case 6: position = 8; value = a; return true;
        case 8:
        {
            const int m = std::clamp (static_cast<int> (std::nearbyint (a)), 0, 7);
            position = 2;
            value = qv::fx::finish::sweepPlaceOf (static_cast<qv::fx::finish::ColorModel> (m));
            return true;
        }
        case 9:
        {
            const float b = old[14];
            position = 1;
            if (b <= 0.0f)
                value = 0.0f;
            else if (b < 1.0f)
                value = b * 0.25f;
            else
            {
                const float r = (a - 0.12f) / 0.88f;
                value = r < 0.0f ? 0.25f : 0.25f + 0.75f * std::clamp (r, 0.0f, 1.0f);
            }
            return true;
        }
        case 17:
        {
            const float f = qv::fx::finish::frequencyOf (a);
            position = 4;
            value = std::clamp (std::log (std::max (f, 30.0f) / 30.0f) / 6.2791467f, 0.0f, 1.0f);
            return true;
        }
        case 18:
        {
            const float e = std::clamp ((a - 0.5f) * 2.0f, -1.0f, 1.0f);
            position = 3;
            value = std::abs (e) < 0.0001f ? 0.5f : 0.5f + (e > 0.0f ? 1.0f : -1.0f) * (0.02f + 0.48f * std::abs (e));
            return true;
        }
        case 19: position = 5; value = a; return true;
        case 20:
            position = 0;
            value = a < 0.02f ? 0.0f
                              : std::clamp (0.02f + 0.98f * std::log (qv::fx::finish::cutFrequencyOf (a) / 20.0f) / 3.912023f,
                                            0.0f, 1.0f);
            return true;
        case 22: position = 13; value = a; return true;
        case 23:
        {
            const float d = qv::fx::finish::volumeDbOf (a);
            position = 7;
            value = d <= 0.0f ? 0.8f * std::pow (10.0f, d / 40.0f) : std::min (0.8f + 0.2f * d / 6.0f, 1.0f);
            return true;
        }
        default: return false;
    }
}

bool Processor::stageSlotOf (FxParam p, unsigned& page, unsigned& slot) noexcept
{
    int pageIndex = 0, slotIndex = 0;
    if (! stageSlotOf (p, pageIndex, slotIndex) || pageIndex < 0 || slotIndex < 0)
        return false;
    page = static_cast<unsigned> (pageIndex);
    slot = static_cast<unsigned> (slotIndex);
    return true;
}
