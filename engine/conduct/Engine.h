#pragma once

// The per-track half of the automatic conductor. Every pass of a track's loop
// the track hands its steps (as 16 Events), the loop length, its role, conduct
// depth and energy; the engine answers which steps it overrides and how. Between
// passes it remembers motifs, small sets of rewrites invented for a section
// letter, so that a returning A sounds like the earlier A, A' varies it and B
// may develop it. All randomness comes from the engine's own generator, so a
// reset with the same seed replays the same choices.
//
// Real time: every pass runs on the audio thread inside the track's pass; it
// allocates nothing and takes no locks. The object is plain data and may be
// copied for previews.

#include "engine/conduct/Conductor.h"
#include "engine/conduct/PatternIntelligence.h"
#include "engine/conduct/Plan.h"

#include <array>
#include <cstdint>

namespace engine::conductpattern
{
// One rewrite of the pattern.
struct Mutation
{
    Kind kind = Kind::None;       // None = an empty slot
    std::uint8_t from = 0;        // source step
    std::uint8_t to = 0;          // target step (from, for in-place kinds)
    std::int8_t shift = 0;        // CLUSTER: -1 or +1, where the hits move
    std::uint8_t velocity = 0;    // of an added or accented hit
    std::uint8_t ratchet = 1;     // RATCHET: the new count
    std::uint8_t micro = 0;       // PUSH: micro timing of the hit
    // Five bytes carried along unchanged; nothing reads them (the second is always 1).
    std::array<std::uint8_t, 5> reserved { 0, 1, 0, 0, 0 };
    float depth = 0.0f;           // the depth at which it was chosen

    bool operator== (const Mutation&) const = default;
};

constexpr unsigned kMotifMutations = 6;
constexpr unsigned kMotifSlots = 8;
constexpr unsigned kRewriteSlots = 8;

// Up to six rewrites that belong together, with the quarters of a phrase in
// which each applies (bit q for quarter q: 15 all, 8 only the last, ...).
struct Motif
{
    std::array<Mutation, kMotifMutations> mutations {};
    std::array<std::uint8_t, kMotifMutations> passes {};
    std::uint8_t count = 0;
    std::uint16_t id = 0;          // non-zero while the store slot is live
    std::uint64_t madeAt = 0;      // phrase in which it was stored
    std::uint64_t lastUsed = 0;    // last phrase that used it
    std::uint8_t uses = 0;         // saturates at 255
    std::uint64_t hash = 0;        // the pattern hash it was made for
};

struct OutStep
{
    std::uint8_t hit = 0;
    std::uint8_t velocity = 100;
    std::uint8_t ratchet = 1;
    std::uint8_t micro = 0;        // micro timing of a pushed hit
    std::uint8_t origin = 0xFF;    // loop position whose sound the hit takes; 0xFF its own
    std::uint8_t pushed = 0;       // 1 when micro applies

    bool operator== (const OutStep&) const = default;
};

struct Output
{
    std::uint16_t touched = 0;     // bit per loop position the output overrides
    std::array<OutStep, 16> steps {};

    void reset() noexcept { *this = Output {}; }
};

class Engine
{
public:
    Engine() noexcept;

    void reset (std::uint32_t seed) noexcept;
    // Forgets this pass's rewrites and the current motif; motifs and fatigue stay.
    void clear() noexcept;
    unsigned liveCount() const noexcept;

    float random() noexcept;
    unsigned pick (unsigned n) noexcept;

    // Copies into the first empty slot and claims its steps in `used`.
    bool add (const Mutation& m) noexcept;
    // Whether a rewrite can be made on these events with these steps claimed.
    bool fits (const Line& events, const Mutation& m, std::uint16_t claimed) const noexcept;
    // The quarters mask of a new mutation.
    std::uint8_t barsFor (Kind kind, bool fillPhrase) noexcept;

    // A pass without a plan: the engine's own conductor groups the passes into
    // phrases of about 64 steps.
    const Output& pass (const Line& events, unsigned length, Role role, float depth, float energy,
                        std::uint64_t pass) noexcept;
    // A pass that follows the shell's plan.
    const Output& pass (const Line& events, unsigned length, Role role, float depth, float energy,
                        std::uint64_t pass, const Plan& plan, unsigned track) noexcept;
    // A pass that follows the director's drive for the track (-1..1).
    const Output& pass (const Line& events, unsigned length, Role role, float depth, float energy,
                        std::uint64_t pass, const Plan& plan, unsigned track, float drive) noexcept;

    const Output& run (const Line& events, unsigned length, Role role, float depth, int sign, float energy,
                       std::uint64_t pass, const Plan& plan, unsigned track) noexcept;

    // Motif memory.
    void startPhrase (const Line& events, float depth, int sign, float energy, const Plan& plan, unsigned track,
                      bool restart) noexcept;
    int motifFor (const Line& events, int li, bool prime, float depth, int sign, float energy, bool lead) noexcept;
    int invent (const Line& events, float depth, int sign, float energy, bool lead, int li) noexcept;
    int vary (const Line& events, int base, float depth, int sign, float energy) noexcept;
    int develop (const Line& events, int base, float depth, int sign, float energy) noexcept;
    int restateCandidate (int li, float depth) noexcept;
    int store (const Motif& motif) noexcept;
    void ageOut() noexcept;

    // Invents up to `count` rewrites into the motif (six at most in all),
    // claiming their steps. `passes` >= 0 is the mask to give them, -1 a drawn
    // mask, -2 a drawn late mask.
    void choose (const Line& events, float depth, int sign, float energy, int count, bool fillPhrase, Motif& motif,
                 std::uint16_t& claimed, int passes) noexcept;

    // Rewrites per pass.
    void gather (const Line& events, const Plan& plan, float depth) noexcept;
    void device (const Line& events, const Plan& plan, float depth) noexcept;
    void moveDevice (const Line& events, const Plan& plan) noexcept;
    void build (const Line& events) noexcept;

    static std::uint64_t hashPattern (const Line& events, unsigned length, Role role) noexcept;

    std::uint32_t seed = 0x9E3779B9u;
    PatternIntelligence intelligence {};
    std::uint64_t patternHash = ~std::uint64_t {};
    std::array<Mutation, kRewriteSlots> slots {};
    std::array<float, kKinds> kindFatigue {};
    std::array<float, 16> stepFatigue {};
    Output output {};
    std::uint16_t used = 0;
    bool driven = false;
    float drive = 0.0f;
    std::array<Motif, kMotifSlots> motifs {};
    std::array<std::int8_t, 3> letterMotif { -1, -1, -1 };
    std::array<std::int8_t, 3> primeMotif { -1, -1, -1 };
    std::array<std::int8_t, 3> previousMotif { -1, -1, -1 };
    std::int32_t current = -1;
    Source source = Source::Home;
    std::uint16_t nextId = 1;
    std::uint64_t phrase = ~std::uint64_t {};
    std::uint32_t cycle = ~std::uint32_t {};
    bool freshStart = true;
    std::uint32_t track = 0;
    std::uint64_t lastPass = ~std::uint64_t {};
    Conductor conductor {};
    Plan plan {};

private:
    bool usable (int slot) const noexcept;
    bool isLetterEntry (int slot) const noexcept;
    void turnaround (const Line& events, const Plan& plan, float depth, unsigned variant) noexcept;
    bool tryAdd (const Line& events, const Mutation& m) noexcept;
    static std::uint16_t claimsOf (const Motif& motif) noexcept;
};
} // namespace engine::conductpattern
