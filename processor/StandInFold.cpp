// Stand-in for the pattern fold: the take is folded at normal speed into
// passes of 16 steps. Each step plays the first pass that holds a note; passes
// with another note become note-cycle passes, passes without one rests.

#include "processor/StandInFold.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace standinfold
{
Fold replacement = nullptr;
} // namespace standinfold

namespace compose::patternfold
{
namespace
{
// What one pass plays on one step.
struct Slot
{
    bool set = false;
    int pitch = 0;
    int velocity = 100;
    int micro = 0;
    int length = 6;
    std::array<std::int8_t, 3> chord {};
};
} // namespace

Result fold (const std::vector<Note>& notes, std::int64_t spanStart, std::int64_t spanEnd, const Receiver& receiver, int option)
{
    if (standinfold::replacement != nullptr)
        return standinfold::replacement (notes, spanStart, spanEnd, receiver, option);
    Result result;
    const std::int64_t passTicks = 16 * kTicksPerStep;
    const std::int64_t span = std::max<std::int64_t> (spanEnd - spanStart, 1);
    const auto passes = static_cast<unsigned> ((span + passTicks - 1) / passTicks);
    if (passes > engine::notecycle::kPasses)
        return result;

    std::array<std::array<Slot, 16>, engine::notecycle::kPasses> slots {};
    for (const auto& note : notes)
    {
        const std::int64_t at = note.start - spanStart;
        if (at < 0 || at >= span)
            continue;
        const auto step = static_cast<std::int64_t> (std::floor (static_cast<double> (at) / kTicksPerStep + 0.5));
        const auto pass = static_cast<std::size_t> (std::min<std::int64_t> (step / 16, passes - 1));
        auto& slot = slots[pass][static_cast<std::size_t> (step % 16)];
        const int rel = std::clamp (note.pitch - receiver.baseNote, -127, 127);
        if (! slot.set)
        {
            slot.set = true;
            slot.pitch = rel;
            slot.velocity = std::clamp<int> (note.velocity, 1, 127);
            slot.micro = std::clamp (static_cast<int> ((at - step * kTicksPerStep) * 128 / kTicksPerStep), -64, 63);
            slot.length = Processor::nearestLengthIndex (static_cast<double> (note.length) / kTicksPerStep);
            continue;
        }
        // A further note on the same step of the same pass joins its chord.
        const int interval = rel - slot.pitch;
        if (interval == 0 || interval < -48 || interval > 48
            || std::find (slot.chord.begin(), slot.chord.end(), interval) != slot.chord.end())
            continue;
        for (auto& entry : slot.chord)
            if (entry == 0)
            {
                entry = static_cast<std::int8_t> (interval);
                break;
            }
    }

    for (std::size_t s = 0; s < 16; ++s)
    {
        engine::Step& step = result.steps[s];
        step = engine::Step {};
        std::size_t first = passes;
        for (std::size_t p = 0; p < passes && first == passes; ++p)
            if (slots[p][s].set)
                first = p;
        if (first == passes)
            continue;
        const Slot& own = slots[first][s];
        step.trig = 1;
        step.pitch = static_cast<std::int8_t> (own.pitch);
        step.velocity = static_cast<std::uint8_t> (own.velocity);
        step.micro = static_cast<std::int8_t> (own.micro);
        step.len = own.length == receiver.defaultLength ? std::uint8_t (0xFF) : static_cast<std::uint8_t> (own.length);
        step.chord = own.chord;
        if (passes == 1)
            continue;
        auto& cycle = step.cycle;
        cycle.count = static_cast<std::uint8_t> (passes);
        unsigned used = 0;
        for (std::size_t p = 0; p < passes; ++p)
        {
            const Slot& slot = slots[p][s];
            if (! slot.set)
                cycle.order[p] = 0;
            else if (slot.pitch == own.pitch && slot.velocity == own.velocity && slot.chord == own.chord)
                cycle.order[p] = 1;
            else
            {
                auto& pass = cycle.passes[used];
                pass = engine::notecycle::Pass {};
                pass.note = static_cast<std::int8_t> (std::clamp (slot.pitch, -24, 24));
                pass.velocity = static_cast<std::uint8_t> (slot.velocity);
                pass.flags = engine::notecycle::Field::velocity;
                if (slot.chord != own.chord)
                {
                    pass.chord = slot.chord;
                    pass.flags = static_cast<std::uint16_t> (pass.flags | engine::notecycle::Field::chord);
                }
                cycle.order[p] = static_cast<std::uint8_t> (2 + used++);
            }
        }
        // A cycle that plays the step on every pass is no cycle.
        if (std::all_of (cycle.order.begin(), cycle.order.begin() + passes, [] (std::uint8_t o) { return o == 1; }))
            cycle = engine::notecycle::Cycle {};
    }
    result.ok = true;
    result.speed = 1;
    result.length = 16;
    result.passes = passes;
    return result;
}
} // namespace compose::patternfold
