// The stage push: one track's effective effect values turned into whole
// settings records of its SHAPE, MOTION, FILTER, DELAY, REVERB and FINISH
// stages, with their bypass flags; and the parameters carried into a graph.

#include "fx/convolve/Parameters.h"
#include "fx/delay/Time.h"
#include "fx/dual/DualFilter.h"
#include "fx/ffilter/Flagship.h"
#include "fx/multishape/Parameters.h"
#include "fx/throwhaze/ThrowHaze.h"
#include "fx/timbre/TypeNames.h"
#include "processor/ProcessorEffects.h"

#include <algorithm>
#include <cmath>

using namespace fxvalues;
using Graph = Processor::Graph;

namespace fxvalues
{
float throwLevelAfter (float level, float target, float seconds) noexcept
{
    const float c = std::clamp (seconds / 0.06f, 0.0f, 1.0f);
    const float next = level + c * (target - level);
    return next < 0.0001f ? 0.0f : next;
}

int throwDelayDivision (float division) noexcept
{
    return qv::visual::pictures::throwFamilyDivision (qv::visual::pictures::throwDivisionOf (division));
}

float throwTimeKnob (float division) noexcept
{
    return 0.4f + 0.6f * (static_cast<float> (throwDelayDivision (division)) + 0.5f) / 26.0f;
}
} // namespace fxvalues

namespace
{
// The first effect parameter of each of the delay's ten panels.
constexpr int kDelayPanels[10] = { id::delaySend, id::delayB1, id::delayC1, id::delayD1, id::delayE1,
                                   id::delayF1,   id::delayG1, id::delayH1, id::delayI1, id::delayJ1 };

// The parameter of knob k on page p (A to D) of the dual model.
int dualPageParam (unsigned p, unsigned k) noexcept
{
    switch (p)
    {
        case 0: return id::filter1 + (int) k;
        case 1: return id::filterB1 + (int) k;
        case 2: return id::filterC1 + (int) k;
        default:
            if (k == 4)
                return id::filterAcid;
            if (k == 5)
                return id::filterLfoShift;
            if (k == 6)
                return id::filterLfoDepth;
            return id::filterD1 + (int) k;
    }
}

// The raw page parameter the dual model's default test compares (D's fifth
// to seventh places are "filter_d5" to "filter_d7").
int dualRawParam (unsigned p, unsigned k) noexcept
{
    static constexpr int bases[4] = { id::filter1, id::filterB1, id::filterC1, id::filterD1 };
    return bases[p] + (int) k;
}

float hzOfNote (float n) noexcept
{
    return 440.0f * std::pow (2.0f, (n - 69.0f) / 12.0f);
}
} // namespace

void Processor::pushTrackStageParameters (Graph& g, unsigned track, float glide, float blockSeconds)
{
    if (track > 7)
        return;
    const int t = static_cast<int> (track);
    auto& chain = g.chains[track];
    const auto v = [&] (int i) { return fxValue (g, t, fxParam (i)); };
    const auto raw = [&] (int i) { return g.fxImage[track][i]; };

    // 1. Returning locks glide toward the host value before anything is read.
    for (int p = 0; p < kFxParams; ++p)
    {
        auto& r = g.liveLocks[track][p];
        if (r.on == 1 && r.returning == 1)
            glideReturning (r, g.fxImage[track][p], glide);
    }

    // 2. The back half goes into a snapshot while a chain job captures it for later.
    BleedLane* lane = nullptr;
    if (g.bleedCapture[track] == 1 && bleedLaneState != nullptr)
    {
        auto& l = bleedLaneState.get()[track];
        if (l.snapshotCount < BleedLane::kSnapshots)
            lane = &l;
    }

    const float tempo = g.shell.sequencer.tempo;

    // 3. The sample/synth combine.
    for (unsigned i = 0; i < 8; ++i)
        chain.combine[i] = v (id::mixSample + (int) i);
    chain.combineSeed = combineSeedOf (track);

    // Shared by SHAPE and MOTION.
    const auto& tr = g.shell.tracks[track];
    const float noteHz = hzOfNote (static_cast<float> (tr.lastNote != 0 ? tr.lastNote : tr.base));
    const auto fires = static_cast<std::int32_t> (g.metamorphFires[track]);
    auto fill = [&] (qv::fx::timbre::Parameters& p) {
        p.noteHz = noteHz;
        p.track = t;
        p.fires = fires;
        p.projectScale = projectScale;
    };

    // 4. SHAPE.
    {
        qv::fx::shape::Settings s;
        s.order = static_cast<std::uint32_t> (choice (v (id::shapeOrder), 0, 23));
        s.inDb = (v (id::shapeIn) - 0.5f) * 48.0f;
        s.outDb = (v (id::shapeOut) - 0.5f) * 48.0f;
        s.mix = v (id::shapeMix);
        s.autoLevel = v (id::shapeAuto);
        bool multishapeGiven = false, convolveGiven = false;
        for (unsigned slot = 0; slot < 4; ++slot)
        {
            const int b = id::shapeAType + 21 * (int) slot;
            auto& rec = s.slots[slot];
            rec.type = choice (v (b), 0, 21);
            rec.enabled = switchOn (v (b + 1)) ? 1 : 0;
            rec.joint = switchOn (v (b + 2)) ? 1 : 0;
            auto& p = rec.parameters;
            for (int k = 0; k < 7; ++k)
                p.knobs[(size_t) k] = v (b + 3 + k);
            p.mix = v (b + 10);
            fill (p);
            if (rec.type == 11 || rec.type == 13 || rec.type == 18)
                p.harmony = droneHarmony (g);
            if (rec.type == 16 && ! multishapeGiven)
            {
                p.multishape = multiShapeParameters (g, track);
                multishapeGiven = true;
            }
            if (rec.type == 17 && ! convolveGiven)
            {
                p.convolve = convolveParameters (g, track);
                convolveGiven = true;
            }
        }
        for (unsigned m = 0; m < 4; ++m)
        {
            const float w = v (id::shapeM1 + (int) m);
            if (! (w > 0.0f))
                continue;
            for (auto word : shapeMacroTargets[track][m])
            {
                int slot = -1, knob = 0, type = 0;
                float depth = 0.0f;
                unpackMacroTarget (word, slot, knob, type, depth);
                if (slot < 0)
                    continue;
                auto& rec = s.slots[(size_t) slot];
                if (rec.type != type || rec.type == 21)
                    continue;
                float& field = knob == 0 ? rec.parameters.mix : rec.parameters.knobs[(size_t) (knob - 1)];
                field = std::clamp (field + depth * w, 0.0f, 1.0f);
            }
        }
        chain.shape.setSettings (s);
        chain.setBypassed (qv::instrument::SHAPE, v (id::stageShape) < 0.5f);
    }

    // 5. MOTION.
    {
        const int c = choice (v (id::motionType), -1000000, 1000000);
        const int i = c >= 1 && c <= 3 ? c : 0;
        chain.motion.requestType (qv::fx::timbre::g_motionTypes[(size_t) i]);
        qv::fx::timbre::Parameters p;
        for (int k = 0; k < 7; ++k)
            p.knobs[(size_t) k] = v (id::motion1 + 1 + k);
        p.mix = v (id::motion1);
        fill (p);
        if (i == 3)
            p.harmony = droneHarmony (g);
        chain.motion.setParameters (p);
        chain.setBypassed (qv::instrument::MOTION, v (id::stageMotion) < 0.5f);
    }

    // 6. FILTER.
    {
        const int r = choice (v (id::filterModel), -1000000, 1000000);
        const int m = std::clamp (r, 0, 10);
        chain.useDual = r >= 9;
        qv::fx::dual::Parameters dp;
        if (m >= 10)
        {
            dp.beatsPerBar = beatsPerBar;
            std::array<float, qv::fx::ffilter::kValues> values {};
            for (unsigned i = 0; i < qv::fx::ffilter::kValues; ++i)
                values[i] = dualKnobValue (g, t, filterFlagshipParam (i), dp.lfos[i]);
            qv::fx::ffilter::toDual (values, dp);
            for (unsigned i = 0; i < 4; ++i)
                dp.filterOn[i] = switchOn (v (id::filterOnF1 + (int) i)) ? 1 : 0;
            giveFilterDesk (g, track, dp);
            chain.dual.setParameters (dp);
        }
        else if (m == 9)
        {
            dp.beatsPerBar = beatsPerBar;
            for (unsigned p = 0; p < 4; ++p)
                for (unsigned k = 0; k < 8; ++k)
                    dp.pages[p][k] = dualKnobValue (g, t, fxParam (dualPageParam (p, k)), dp.lfos[8 * p + k]);
            const float sp = std::min (dp.pages[3][5], 1.0f);
            const float a = sp > 0.0f ? 2.0f * (sp - 0.5f) : -1.0f;
            dp.lfoShift = std::abs (48.0f * a) < 0.005f ? 0.0f : 4.0f * a;
            const float d = std::min (dp.pages[3][6], 1.0f);
            const float bd = d > 0.0f ? d : 0.0f;
            dp.lfoDepth = std::abs (bd - 0.5f) < 0.000001f ? 1.0f : 2.0f * bd;
            dp.lfoOverride = 1;
            chain.dual.setParameters (dp);
        }

        qv::fx::filters::Parameters knobs {};
        std::array<qv::fx::dual::LfoSetting, 8> lfos {};
        for (unsigned k = 0; k < 8; ++k)
        {
            const auto p = fxParam (id::filter1 + (int) k);
            if (r <= 8 && fastFilterLfo (g, t, p))
                knobs[k] = dualKnobValue (g, t, p, lfos[k]);
            else
                knobs[k] = v (id::filter1 + (int) k);
        }
        chain.filterSlotLfos = lfos;
        if (m >= 1 && m <= 8)
            chain.filterSlot.set (static_cast<qv::fx::filters::Machine> (m - 1), knobs, tempo / 60.0f / 32.0f);

        bool bypass = false;
        if (m == 0)
            bypass = true;
        else if (m >= 9 && raw (id::stageFilter) < 0.5f)
        {
            bypass = true;
            if (m >= 10)
            {
                for (unsigned i = 0; i < qv::fx::ffilter::kValues && bypass; ++i)
                {
                    const float x = raw (fxIndex (filterFlagshipParam (i)));
                    if (dp.lfos[i].on != 0
                        || (std::abs (x - qv::fx::ffilter::defaultSlot (i)) >= 0.0006f
                            && std::abs (x - qv::fx::ffilter::legacyDefaultSlot (i)) >= 0.0006f))
                        bypass = false;
                }
                if (bypass)
                {
                    std::array<bool, 4> on {};
                    for (unsigned i = 0; i < 4; ++i)
                        on[i] = switchOn (raw (id::filterOnF1 + (int) i));
                    bypass = (on[0] && on[1] && on[2] && on[3]) || (! on[0] && ! on[1] && on[2] && on[3]);
                }
            }
            else
            {
                for (unsigned p = 0; p < 4 && bypass; ++p)
                    for (unsigned k = 0; k < 8 && bypass; ++k)
                    {
                        const float x = raw (dualRawParam (p, k));
                        bool near = std::abs (x - qv::fx::dual::defaultKnob (p, k)) < 0.0006f;
                        const int pid = dualRawParam (p, k);
                        if (pid == id::filter1 + 5)
                            near = near || std::abs (x - 0.65f) < 0.0006f;
                        else if (pid == id::filterD1)
                            near = near || std::abs (x - 0.7840909f) < 0.0006f;
                        else if (pid == id::filterB1 + 7)
                            near = near || std::abs (x - qv::fx::ffilter::defaultSlot (15)) < 0.0006f;
                        else if (pid == id::filterD1 + 1)
                            near = near || std::abs (x - qv::fx::ffilter::defaultSlot (25)) < 0.0006f;
                        bypass = near;
                    }
                bypass = bypass && raw (id::filterAcid) < 0.0006f && std::abs (raw (id::filterLfoShift) - 0.5f) < 0.0006f
                         && std::abs (raw (id::filterLfoDepth) - 0.5f) < 0.0006f;
            }
        }
        chain.setBypassed (qv::instrument::FILTER, bypass);
    }

    // 7. DELAY, with the conduct delay throw.
    {
        qv::fx::delay::Parameters dp;
        dp.model = static_cast<qv::fx::delay::Model> (choice (v (id::delayType), 0, 16));
        for (unsigned panel = 0; panel < 10; ++panel)
            for (unsigned k = 0; k < 8; ++k)
                dp.knobs[8 * panel + k] = v (kDelayPanels[panel] + (int) k);
        dp.side = v (id::delaySide);
        for (unsigned i = 0; i < 6; ++i)
            dp.stages[i] = switchOn (v (id::delayOnLine + (int) i));
        const int model = static_cast<int> (dp.model);
        if (model == 11 || model == 14 || model == 15 || (model == 16 && v (id::delayH1) >= 2.0f / 3.0f))
            dp.harmony = droneHarmony (g);

        ReplayConduct* replay = g.replayConduct;
        if (replay != nullptr || &g == graph)
        {
            float level = 0.0f, lean = 0.0f, division = 0.0f, feedback = 0.0f, haze = 0.0f;
            bool locked = false, v3 = false;
            if (replay != nullptr)
            {
                level = replay->levels[track];
                lean = replay->leans[track];
                locked = replay->divisionLocked[track] != 0;
                division = replay->divisions[track];
                feedback = replay->feedbacks[track];
                haze = replay->hazes[track];
                v3 = replay->conductV3;
            }
            else
            {
                const bool wanted = (delayThrowHeld[track] != 0 || delayThrowLatched[track] == 1)
                                    && conductBypassLatch == conductBypassKey;
                level = throwLevels[track];
                if (blockSeconds > 0.0f)
                    level = throwLevelAfter (level, wanted ? 1.0f : 0.0f, blockSeconds);
                throwLevels[track] = level;
                lean = throwLeans[track];
                locked = throwDivisionLocked[track] != 0;
                division = throwDivisions[track];
                feedback = throwFeedbacks[track];
                haze = throwHazes[track];
                v3 = conductV3;

                // Staged, not appended: this push may run in a chain job beside other tracks'.
                auto& history = performanceHistory;
                if (history.tapping != 0)
                {
                    const float x = level + (locked && level > 0.0f ? 2.0f : 0.0f);
                    if (x != history.lastThrowLogged[track] || history.tapAll != 0)
                    {
                        history.lastThrowLogged[track] = x;
                        auto& staged = stagedThrows[track];
                        if (staged.count < StagedThrowEvents::kCapacity)
                            staged.events[staged.count++] = { history.clock, static_cast<std::uint16_t> (track),
                                                              historycode::delayThrow, x };
                        else
                            ++staged.lost;
                    }
                }
            }

            if (level > 0.0f)
            {
                float& send = dp.knobs[0];
                const float target = v3 ? 0.5f : (0.35f + 0.65f * std::abs (lean)) / 3.0f;
                send += level * (std::max (target, send) - send);

                const float q = 0.8f * lean;
                for (unsigned panel = 0; panel < 10; ++panel)
                    for (unsigned k = 1; k < 8; ++k)
                    {
                        const int p = kDelayPanels[panel] + (int) k;
                        const auto& lr = g.energyLeans.records[track][p];
                        if (lr.depthDown == 0.0f && lr.depthUp == 0.0f)
                            continue;
                        const auto* h = fxHostParam (track, fxParam (p));
                        if (h == nullptr)
                            continue;
                        float& x = dp.knobs[8 * panel + k];
                        const float a = applyLean (std::clamp (h->convertTo0to1 (x), 0.0f, 1.0f), lr, q);
                        const float y = h->convertFrom0to1 (std::clamp (a, 0.0f, 1.0f));
                        x += level * (y - x);
                    }

                float& time = dp.knobs[1];
                float& fb = dp.knobs[2];
                float f = 0.0f;
                if (locked)
                {
                    time = throwTimeKnob (division);
                    f = qv::visual::pictures::throwFeedbackKnob (feedback);
                }
                else
                {
                    f = std::clamp (fb + 0.3f * lean, 0.0f, 0.88f);
                }
                fb += level * (f - fb);
            }

            auto& hs = replay != nullptr ? replay->throwHazeStates[track] : throwHazeStates[track];
            hs.level = level;
            hs.haze = haze;
            if (level > 0.0f && haze > 0.0f)
            {
                int div = -1;
                float& fb = dp.knobs[2];
                hs.loopSeconds = qv::fx::delay::timeSeconds (dp.knobs[1], tempo, div);
                hs.loopFeedback = qv::fx::throwhaze::loopOfFeedbackKnob (fb);
                fb += level * (qv::fx::throwhaze::plainFeedback (fb, haze) - fb);
            }
        }

        dp.bleed = v (id::delayBleed);
        dp.tempo = tempo;
        if (lane != nullptr)
        {
            lane->snapshots[lane->snapshotCount].delay = dp;
            chain.delay.setSendParameters (dp);
        }
        else
        {
            chain.delay.setParameters (dp);
        }
    }

    // 8. REVERB.
    {
        qv::fx::reverb::Parameters rp;
        rp.model = static_cast<qv::fx::reverb::Model> (choice (v (id::reverbType), 0, 11));
        for (unsigned k = 0; k < 8; ++k)
        {
            rp.knobs[k] = v (id::reverbSend + (int) k);
            rp.knobs[8 + k] = v (id::reverbB1 + (int) k);
        }
        rp.lowCut = v (id::reverbLowcut);
        rp.bleed = v (id::reverbBleed);
        rp.tempo = tempo;
        rp.flagship = qv::fx::reverb::flagship::Knobs {};
        reverbFlagshipInto (g, track, rp);
        if (lane != nullptr)
            lane->snapshots[lane->snapshotCount].reverb = rp;
        else
            chain.reverb.setParameters (rp, true);
        chain.finishWatched = finishViews[track].load (std::memory_order_relaxed) > 0;
    }

    // 9. FINISH.
    {
        const auto sections = finishSectionsIn (g, t, blockSeconds);
        const auto effective = qv::fx::finish::effectiveFront (finishFront (g, t), sections);
        auto record = qv::fx::finish::engineOf (effective);
        record.sections = sections;
        record.tempo = tempo;
        const bool neutral = qv::fx::finish::frontNeutral (effective);
        if (lane != nullptr)
        {
            auto& snap = lane->snapshots[lane->snapshotCount];
            snap.finish = record;
            snap.finishNeutral = neutral;
            ++lane->snapshotCount;
        }
        else
        {
            chain.finish.setParameters (record);
            chain.setBypassed (qv::instrument::FINISH, neutral);
        }
    }
}

void Processor::flushThrowEvents() noexcept
{
    for (auto& staged : stagedThrows)
    {
        for (std::uint32_t i = 0; i < staged.count; ++i)
            performanceHistory.append (staged.events[i]);
        if (staged.lost > 0)
            performanceHistory.dropped.fetch_add (staged.lost, std::memory_order_relaxed);
        staged.count = 0;
        staged.lost = 0;
    }
}

// ---- parameters into a graph ------------------------------------------------------

void Processor::refreshImage (Graph& g) const
{
    auto rawOf = [] (const juce::RangedAudioParameter* h) { return h->convertFrom0to1 (h->getValue()); };
    const bool effectsOnly = landingHold && &g == graph;
    for (unsigned t = 0; t < 8; ++t)
    {
        if (! effectsOnly)
            for (unsigned k = 0; k < Graph::kWide; ++k)
            {
                if (const auto* h = machineKnobParams[t][k])
                    g.knobImage[t][k] = rawOf (h);
                if (const auto* h = layerKnobParams[t][k])
                    g.layerKnobImage[t][k] = rawOf (h);
            }
        for (int i = 0; i < kFxParams; ++i)
            if (const auto* h = fxParams[t][(size_t) i])
                g.fxImage[t][i] = rawOf (h);
    }
    for (int i = 0; i < kFxParams; ++i)
        if (const auto* h = rackParams[(size_t) i])
            g.image.rack[i] = h->convertFrom0to1 (h->getValue());
}

namespace
{
// A knob's host value as the 0..127 the machines take: nearest, halves to even.
std::uint8_t knobByte (float v) noexcept
{
    return static_cast<std::uint8_t> (choice (v, 0, 127));
}

// Hands the changed knobs of one image row to a track; true when any changed.
bool pushKnobs (engine::Track& track, const float (&image)[Graph::kWide], std::array<std::uint8_t, Graph::kWide>& applied)
{
    bool changed = false;
    for (unsigned k = 0; k < Graph::kWide; ++k)
    {
        const auto v = knobByte (image[k]);
        if (v != applied[k])
        {
            track.setParam (k, v);
            applied[k] = v;
            changed = true;
        }
    }
    if (changed && (track.sustains() || track.oneInstance()))
        track.pushParamsToSoundingMachines();
    return changed;
}
} // namespace

void Processor::pushParameters (Graph& g)
{
    for (unsigned t = 0; t < 8; ++t)
    {
        pushKnobs (g.shell.tracks[t], g.knobImage[t], g.pushedParams[t]);
        auto& layer = g.layerShell.tracks[t];
        if (layer.machineKind != 0)
            pushKnobs (layer, g.layerKnobImage[t], g.layerImages[t]);
    }
}

void Processor::pushStageParameters (Graph& g, unsigned frames, int track)
{
    const double n = frames != 0 ? static_cast<double> (frames) : static_cast<double> (bufferFrames);
    const float seconds = n > 0.0 && sampleRate > 0.0 ? static_cast<float> (n / sampleRate) : 0.0f;
    const float glide = seconds / 0.35f;
    if (track >= 0 && track < 8)
    {
        pushTrackStageParameters (g, static_cast<unsigned> (track), glide, seconds);
    }
    else
    {
        for (unsigned t = 0; t < 8; ++t)
            pushTrackStageParameters (g, t, glide, seconds);
        pushRackParameters (g, seconds);
    }
    if (&g == graph)
        flushThrowEvents();
}

void Processor::pushEffectParameters()
{
    if (graph != nullptr)
        pushStageParameters (*graph, 0, -1);
}
