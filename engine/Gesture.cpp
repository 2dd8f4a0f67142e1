#include "engine/Gesture.h"

#include <cstring>

namespace engine
{
namespace gesture
{
namespace
{
struct Fnv
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    void byte (std::uint8_t b) noexcept { h = (h ^ b) * 0x100000001B3ull; }
    void value (std::uint32_t v) noexcept
    {
        for (int i = 0; i < 4; ++i)
            byte ((std::uint8_t) (v >> (8 * i)));
    }
};

// Field by field, so padding never enters the hash.
void hashStep (Fnv& f, const Step& s) noexcept
{
    f.byte (s.trig);
    f.byte (s.velocity);
    f.byte ((std::uint8_t) s.micro);
    for (auto l : s.locks)
        f.value ((std::uint32_t) (std::int32_t) l);
    f.byte (s.cond.kind);
    f.byte (s.cond.a);
    f.byte (s.cond.n);
    f.byte (s.cond.k);
    f.byte (s.ratchet);
    f.byte (s.rspan);
    f.byte (s.accent);
    f.byte (s.slide);
    f.byte ((std::uint8_t) s.pitch);
    f.byte (s.len);
    f.byte ((std::uint8_t) s.arp);
    for (auto c : s.chord)
        f.byte ((std::uint8_t) c);
}
} // namespace

std::uint64_t hashInput (const Input& input) noexcept
{
    Fnv f;
    f.value (input.key.word);
    for (const auto& t : input.tracks)
    {
        if (t.eligible == 0)
        {
            f.byte (0);
            continue;
        }
        f.byte (1);
        f.byte (t.gestureClass);
        f.byte (t.classFlag);
        f.byte (t.pitched);
        f.byte (t.length);
        f.byte (t.speed);
        f.value (t.ticksPerStep);
        f.byte (t.position);
        f.value ((std::uint32_t) (std::int32_t) t.rootNote);
        f.byte (t.noteLength);
        f.byte (t.classFive);
        for (const auto& s : t.steps)
            hashStep (f, s);
    }
    return f.h;
}

std::shared_ptr<const Plan> buildPlan (const Input& input, const Layers& layers, const Masks& masks,
                                       const std::shared_ptr<const SavedLanes>&)
{
    auto plan = std::make_shared<Plan>();
    plan->inputHash = hashInput (input);
    plan->key = input.key;
    for (unsigned t = 0; t < 8; ++t)
    {
        plan->eligible[t] = input.tracks[t].eligible;
        plan->gestureClass[t] = input.tracks[t].gestureClass;
    }
    plan->layers = layers;
    plan->masks = masks;
    return plan;
}

namespace harmony
{
Key estimateKey (const Input& input) noexcept
{
    std::array<int, 12> weight {};
    bool any = false;
    for (const auto& t : input.tracks)
    {
        if (t.eligible == 0 || t.pitched == 0)
            continue;
        for (unsigned j = 0; j < t.length && j < kPatternSteps; ++j)
        {
            const Step& s = t.steps[j];
            if (s.trig == 0)
                continue;
            const int note = t.rootNote + s.pitch;
            weight[(std::size_t) (((note % 12) + 12) % 12)] += 2;
            for (auto c : s.chord)
                if (c != 0)
                    weight[(std::size_t) ((((note + c) % 12) + 12) % 12)] += 1;
            any = true;
        }
    }
    if (! any)
        return Key {};
    std::uint32_t set = 0;
    unsigned root = 0;
    for (unsigned pc = 0; pc < 12; ++pc)
    {
        if (weight[pc] > 0)
            set |= 1u << pc;
        if (weight[pc] > weight[root])
            root = pc;
    }
    return Key { set | (root << 12) | (1u << 16) };
}
} // namespace harmony

int effectiveSlot (const Layers& layers, unsigned track) noexcept
{
    if (track > 7)
        return -1;
    for (int j = 3; j >= 0; --j)
    {
        const Layer& l = layers[(std::size_t) j];
        if (l.state == 1 && l.tracks != 0 && ((l.tracks >> track) & 1u) != 0)
            return j;
    }
    for (int j = 3; j >= 0; --j)
    {
        const Layer& l = layers[(std::size_t) j];
        if (l.state == 1 && l.tracks == 0)
            return j;
    }
    return -1;
}

bool evaluatePass (const Snapshot& snapshot, unsigned track, std::uint64_t, std::uint32_t, std::uint8_t,
                   const std::array<Step, kPatternSteps>&, Result& result) noexcept
{
    result = Result {};
    // Edits come from the layers' shapes; a plan that does not name the track
    // as eligible gives it nothing.
    if (snapshot.plan == nullptr || track > 7 || snapshot.plan->eligible[track] == 0)
        return false;
    return false;
}

void applyEdit (const Edit& edit, Step& step) noexcept
{
    if (edit.trig != 0xFF)
        step.trig = edit.trig != 0 ? 1 : 0;
    if (edit.velocity != 0xFF)
        step.velocity = (std::uint8_t) (edit.velocity > 127 ? 127 : edit.velocity);
    if (edit.ratchet != 0xFF)
        step.ratchet = (std::uint8_t) (edit.ratchet < 1 ? 1 : (edit.ratchet > 32 ? 32 : edit.ratchet));
    if (edit.micro != -128)
        step.micro = edit.micro;
}

std::uint8_t classOf (int roleHint, bool pitched, const char* name, int harmonic, int changed,
                      std::uint8_t& flag) noexcept
{
    flag = (std::uint8_t) (changed > 0 && harmonic == changed ? 1 : 0);
    if (name == nullptr || std::strcmp (name, "--") == 0 || name[0] == 0)
        return 0;
    // 1 kick, 2 snare and clap, 3 hats and percussion, 4 pitched lines,
    // 5 pitched parts that play chords or arpeggios, 6 drones and effects.
    if (pitched)
    {
        if (harmonic > 0)
            return 5;
        return roleHint >= 8 ? 6 : 4;
    }
    switch (roleHint)
    {
        case 0: return 1;
        case 1:
        case 2: return 2;
        case 3:
        case 4:
        case 5: return 3;
        case 8:
        case 9: return 6;
        default: return 3;
    }
}
} // namespace gesture
} // namespace engine
