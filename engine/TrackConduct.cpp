// A track's conduct and gesture passes: what it hands to its conduct engine
// and to the gesture evaluation once per pass of its loop, and how it writes
// their result into conductSteps and conductMask. The pattern itself is never
// touched; the sequencer plays conductSteps in place of the live steps.

#include "engine/Gesture.h"
#include "engine/Track.h"

#include <algorithm>

namespace engine
{
namespace
{
bool silenced (const Track& t) noexcept { return t.muted != 0 || t.soloOut != 0; }
} // namespace

conductpattern::Role Track::conductRole() const noexcept
{
    const Machine* m = currentMachine();
    return conductpattern::roleFromMachine (m != nullptr ? m->name() : "--", m != nullptr && m->pitched(), base);
}

void Track::resetConduct() noexcept
{
    conduct.clear();
    conductMask = 0;
    conductHeld = 0;
}

conductpattern::Line Track::conductLine() const noexcept
{
    conductpattern::Line line {};
    const pattern::Loop l = loop();
    const unsigned L = pattern::loopLength (l);
    for (unsigned j = 0; j < L && j < kPatternSteps; ++j)
    {
        const unsigned s = pattern::stepOfPosition (l, j);
        const Step& v = liveStep (s);
        line[j].hit = (std::uint8_t) ((v.trig != 0 ? 1u : 0u) ^ ((gestureMask >> s) & 1u));
        line[j].velocity = v.velocity;
        line[j].ratchet = v.ratchet;
    }
    return line;
}

namespace
{
// The amount and signed depth a drive gives the track.
struct Driven
{
    float amount = 0.0f;
    float signedDepth = 0.0f;
};

Driven drivenAmount (const conductpattern::Drive& d, float reach) noexcept
{
    Driven r;
    r.amount = d.absolute != 0 ? d.amount : std::clamp (d.amount + reach, 0.0f, 1.0f);
    r.signedDepth = d.drive < 0.0f ? -r.amount : r.amount;
    return r;
}

bool driveOn (const conductpattern::Drive* d) noexcept { return d != nullptr && d->on != 0; }
} // namespace

void Track::conductPass (std::uint64_t pass, float energy, std::uint32_t seed, const conductpattern::Plan* plan,
                         std::uint32_t track, const conductpattern::Drive* drive) noexcept
{
    if (seed != conductSeed)
    {
        conductSeed = seed;
        conduct.reset (seed);
    }
    if (silenced (*this))
    {
        conduct.clear();
        conductMask = 0;
        conductHeld = 0;
        conductChanges = 0;
        return;
    }
    if (conductHeld != 0)
        return;

    const conductpattern::Line line = conductLine();
    const pattern::Loop l = loop();
    const unsigned L = pattern::loopLength (l);
    const conductpattern::Role role = conductRole();

    const conductpattern::Output* out = nullptr;
    if (plan != nullptr && driveOn (drive))
    {
        const Driven d = drivenAmount (*drive, conductReach);
        out = &conduct.pass (line, L, role, d.amount, energy, pass, *plan, track, drive->drive);
        conductLastDepth = d.signedDepth;
    }
    else if (plan != nullptr)
    {
        out = &conduct.pass (line, L, role, conductDepth, energy, pass, *plan, track);
        conductLastDepth = conductDepth;
    }
    else
    {
        out = &conduct.pass (line, L, role, conductDepth, energy, pass);
        conductLastDepth = conductDepth;
        conductKinds = 0;
    }
    if (plan != nullptr)
    {
        conductKinds = 0;
        if (plan->move != conductpattern::Move::None)
            for (const auto& m : conduct.slots)
                if (m.kind != conductpattern::Kind::None)
                    conductKinds = (std::uint16_t) (conductKinds | (1u << (unsigned) m.kind));
    }

    std::uint16_t mask = 0;
    conductChanges = 0;
    for (unsigned j = 0; j < L && j < kPatternSteps; ++j)
    {
        if (((out->touched >> j) & 1u) == 0)
            continue;
        const conductpattern::OutStep& o = out->steps[j];
        const unsigned s = pattern::stepOfPosition (l, j);
        const bool own = o.origin == 0xFF;
        const Step& source = liveStep (own ? s : pattern::stepOfPosition (l, o.origin % L));
        Step w = source;
        w.trig = o.hit != 0 ? 1 : 0;
        w.velocity = o.velocity;
        w.ratchet = o.ratchet;
        if (! own)
        {
            w.micro = 0;
            w.cond = condition::Condition { 0, 50, 4, 4 };
            w.rspan = 1;
        }
        if (o.pushed != 0)
            w.micro = (std::int8_t) o.micro;
        if (w.ratchet != source.ratchet)
            w.rspan = 1;
        conductSteps[s] = w;
        mask = (std::uint16_t) (mask | (1u << s));
        if ((o.hit != 0) != (line[j].hit != 0))
            ++conductChanges;
    }
    conductMask = mask;
}

const conductpattern::Output* Track::conductPreviewPass (conductpattern::Engine& engine, std::uint32_t& seedState,
                                                         std::uint64_t pass, float energy, std::uint32_t seed,
                                                         const conductpattern::Plan& plan, std::uint32_t track,
                                                         const conductpattern::Drive* drive) const noexcept
{
    if (seed != seedState)
    {
        seedState = seed;
        engine.reset (seed);
    }
    if (silenced (*this) || conductHeld != 0)
        return nullptr;
    const conductpattern::Line line = conductLine();
    const unsigned L = pattern::loopLength (loop());
    const conductpattern::Role role = conductRole();
    if (driveOn (drive))
    {
        const Driven d = drivenAmount (*drive, conductReach);
        return &engine.pass (line, L, role, d.amount, energy, pass, plan, track, drive->drive);
    }
    return &engine.pass (line, L, role, conductDepth, energy, pass, plan, track);
}

void Track::gestureInput (gesture::TrackInput& out) const noexcept
{
    const pattern::Loop l = loop();
    const unsigned L = pattern::loopLength (l);
    const Machine* m = currentMachine();
    out.length = (std::uint8_t) L;
    out.speed = (std::uint8_t) std::min<std::uint32_t> (speed, 255u);
    out.ticksPerStep = (std::uint16_t) pattern::ticksPerStep (speed);
    out.position = (std::uint8_t) (((start + phase) % kPatternSteps) % L);
    out.rootNote = base;
    out.noteLength = noteDefaults.length;
    out.pitched = m != nullptr && m->pitched() ? 1 : 0;

    // The steps as the track plays them; a track takes part when any sounds.
    int sounding = 0;
    int harmonic = 0;
    for (unsigned j = 0; j < kPatternSteps; ++j)
        out.steps[j] = Step {};
    for (unsigned j = 0; j < L; ++j)
    {
        const unsigned s = pattern::stepOfPosition (l, j);
        Step v = liveStep (s);
        if (((gestureMask >> s) & 1u) != 0)
            v.trig = v.trig != 0 ? 0 : 1;
        out.steps[j] = v;
        if (v.trig != 0)
        {
            ++sounding;
            if (v.arp == 1 || v.chord[0] != 0 || v.chord[1] != 0 || v.chord[2] != 0)
                ++harmonic;
        }
    }
    std::uint8_t flag = 0;
    out.gestureClass = gesture::classOf (m != nullptr ? (int) m->roleHint() : 7, out.pitched != 0,
                                         m != nullptr ? m->name() : "--", harmonic, sounding, flag);
    out.classFlag = flag;
    out.classFive = out.gestureClass == 5 ? 1 : 0;
    out.eligible = sounding != 0 && ! silenced (*this) && out.gestureClass != 0 ? 1 : 0;
}

bool Track::gesturePass (const gesture::Snapshot& snapshot, std::uint32_t track, std::uint64_t ticks) noexcept
{
    const int slot = gesture::effectiveSlot (snapshot, track);
    if (slot < 0 || silenced (*this))
    {
        releaseGesture();
        return slot >= 0;
    }
    if (conductHeld != 0)
        return true;

    const pattern::Loop l = loop();
    const unsigned L = pattern::loopLength (l);
    std::array<Step, kPatternSteps> input {};
    for (unsigned j = 0; j < L; ++j)
    {
        const unsigned s = pattern::stepOfPosition (l, j);
        input[j] = liveStep (s);
        if (((gestureMask >> s) & 1u) != 0)
            input[j].trig = input[j].trig != 0 ? 0 : 1;
    }
    gesture::Result result;
    if (! gesture::evaluatePass (snapshot, track, ticks, pattern::ticksPerStep (speed), (std::uint8_t) L, input, result))
    {
        releaseGesture();
        return true;
    }
    std::fill (std::begin (conductLeans), std::end (conductLeans), 0.0f);
    std::uint16_t mask = 0;
    for (unsigned j = 0; j < L; ++j)
    {
        const unsigned s = pattern::stepOfPosition (l, j);
        conductLeans[s] = result.leans[j];
        if (((result.mask >> j) & 1u) == 0)
            continue;
        const gesture::Edit& e = result.edits[j];
        Step w = (e.source & 0x80u) != 0 ? input[j] : input[(e.source & 0x7Fu) % L];
        gesture::applyEdit (e, w);
        conductSteps[s] = w;
        mask = (std::uint16_t) (mask | (1u << s));
    }
    conductMask = mask;
    gestureActive = 1;
    return true;
}

void Track::releaseGesture() noexcept
{
    if (gestureActive == 0)
        return;
    gestureActive = 0;
    conductMask = 0;
    std::fill (std::begin (conductLeans), std::end (conductLeans), 0.0f);
}
} // namespace engine
