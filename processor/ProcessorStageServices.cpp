// What the stage pushes need of the macros, the mask rack and the stage
// modules: the macro leans on an effect value, the rack's parameters and
// values, the harmony the drone-following modules hear, and the module
// blocks (MB DRIVE, CONVOLVE, the flagship reverb pages, the filter desk).

#include "fx/convolve/Parameters.h"
#include "fx/delay/Harmony.h"
#include "fx/dual/DualFilter.h"
#include "fx/multishape/Parameters.h"
#include "processor/ProcessorEffects.h"

#include <algorithm>
#include <cmath>

using namespace fxvalues;
using Graph = Processor::Graph;

float Processor::leanFx (const Graph& g, int track, FxParam p, float value) const noexcept
{
    if (track < 0 || track > 7 || ! fxValid (p))
        return value;
    const float energy = g.macroState.energy;
    const float colour = g.macroState.colour;
    if (energy == 0.0f && colour == 0.0f)
        return value;
    if (isSourceKnob (g, track, p))
        return value;
    const auto* h = fxHostParam ((unsigned) track, p);
    if (h == nullptr)
        return value;
    const int i = fxIndex (p);
    float a = std::clamp (h->convertTo0to1 (value), 0.0f, 1.0f);
    a = applyLean (a, g.energyLeans.records[track][i], std::clamp (energy, -1.0f, 1.0f));
    a = applyLean (a, g.colourLeans.records[track][i], std::clamp (colour, -1.0f, 1.0f));
    return h->convertFrom0to1 (std::clamp (a, 0.0f, 1.0f));
}

bool Processor::isRackParam (FxParam p) noexcept
{
    // The rack carries the SHAPE, FILTER, DELAY, REVERB and FINISH modules.
    static const std::array<bool, 507> table = [] {
        std::array<bool, 507> t {};
        auto range = [&t] (int a, int b) {
            for (int i = a; i <= b; ++i)
                t[(size_t) i] = true;
        };
        range (0, 17);    // delay and reverb main panels
        range (26, 135);  // SHAPE, FILTER main page, FINISH front
        range (148, 171); // delay B, reverb B, FINISH second page
        range (180, 195);
        range (200, 207);
        range (212, 219);
        range (305, 399); // filter and finish pages, delay and reverb pages, bleeds
        range (410, 419);
        range (420, 506);
        for (int i = 136; i <= 147; ++i)
            t[(size_t) i] = false;
        for (int i : { 196, 197, 198, 199, 400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 498 })
            t[(size_t) i] = false;
        return t;
    }();
    return fxValid (p) && table[(size_t) fxIndex (p)];
}

float Processor::rackValue (FxParam p) const noexcept
{
    if (! fxValid (p))
        return 0.0f;
    const auto* h = rackParams[(size_t) fxIndex (p)];
    return h != nullptr ? h->convertFrom0to1 (h->getValue()) : 0.0f;
}

void Processor::pushRackParameters (Graph& g, float)
{
    // The rack's movements are its own business; without them its values are its image.
    for (size_t i = 0; i < g.rackValues.size(); ++i)
        g.rackValues[i] = g.image.rack[i];
}

bool Processor::isConvolvePrepared (FxParam p) noexcept
{
    const int i = fxIndex (p);
    // The responses' choice and their start, length, decay and direction shape the prepared response.
    return i == 288 || i == 289 || (i >= 295 && i <= 300) || i == 303 || i == 304;
}

void Processor::unpackMacroTarget (std::uint32_t word, int& slot, int& knob, int& type, float& depth) noexcept
{
    if ((word & 0x80000000u) == 0)
    {
        slot = -1;
        knob = 0;
        type = 0;
        depth = 0.0f;
        return;
    }
    slot = static_cast<int> (word & 3u);
    knob = static_cast<int> ((word >> 2) & 7u);
    type = static_cast<int> ((word >> 8) & 31u);
    depth = (static_cast<float> ((word >> 16) & 0xFFFu) - 1000.0f) / 1000.0f;
}

qv::fx::drone::Harmony Processor::droneHarmony (const Graph& g) const noexcept
{
    qv::fx::drone::Harmony h;
    const int shift = ((globalTranspose % 12) + 12) % 12;
    const std::uint16_t set = projectScale & 0x0FFF;
    h.scale = set == 0 ? std::uint16_t (0x0FFF)
                       : static_cast<std::uint16_t> (((set << shift) | (set >> (12 - shift))) & 0x0FFF);
    h.root = shift;
    for (size_t t = 0; t < 8; ++t)
    {
        const auto& tr = g.shell.tracks[t];
        if (tr.lastNote != 0)
            h.notes[t][0] = tr.lastNote & 0x7F;
    }
    return h;
}

qv::fx::multishape::Parameters Processor::multiShapeParameters (const Graph& g, unsigned track) const noexcept
{
    qv::fx::multishape::Parameters m;
    if (track > 7)
        return m;
    auto v = [&] (int i) { return fxValue (g, (int) track, fxParam (i)); };
    for (unsigned b = 0; b < 3; ++b)
    {
        const int base = 220 + 21 * (int) b;
        auto& band = m.bands[b];
        band.model = static_cast<qv::fx::multishape::Model> (choice (v (base + 1), 0, 9));
        band.driveDb = 36.0f * std::clamp (v (base + 2), 0.0f, 1.0f);
        band.character = std::clamp (v (base + 3), 0.0f, 1.0f);
        band.bias = 2.0f * std::clamp (v (base + 4), 0.0f, 1.0f) - 1.0f;
        band.tone = 2.0f * std::clamp (v (base + 5), 0.0f, 1.0f) - 1.0f;
        band.engage = std::clamp (v (base + 6), 0.0f, 1.0f);
        band.levelDb = -24.0f + 36.0f * std::clamp (v (base + 7), 0.0f, 1.0f);
        band.width = 2.0f * std::clamp (v (base + 15), 0.0f, 1.0f);
    }
    m.mix = std::clamp (v (283), 0.0f, 1.0f);
    m.outputDb = -24.0f + 36.0f * std::clamp (v (286), 0.0f, 1.0f);
    return m;
}

qv::fx::convolve::Parameters Processor::convolveParameters (const Graph& g, unsigned track) const noexcept
{
    qv::fx::convolve::Parameters c;
    if (track > 7)
        return c;
    auto v = [&] (int i) { return fxValue (g, (int) track, fxParam (i)); };
    c.mix = v (287);
    for (size_t k = 0; k < c.values.size(); ++k)
        c.values[k] = v (288 + (int) k);
    return c;
}

void Processor::reverbFlagshipInto (const Graph& g, unsigned track, qv::fx::reverb::Parameters& out) const noexcept
{
    if (track > 7)
        return;
    auto v = [&] (int i) { return fxValue (g, (int) track, fxParam (i)); };
    // The flagship's pages in value order: send panel, second engine and
    // blend, modulation, hold (reverb_highcut .. reverb_d8).
    const std::size_t n = std::min<std::size_t> (out.flagship.values.size(), 462 - 420);
    for (std::size_t k = 0; k < n; ++k)
        out.flagship.values[k] = v (420 + (int) k);
    out.flagship.sendOn = switchOn (v (462));
    out.flagship.modOn = switchOn (v (463));
    out.flagship.holdOn = switchOn (v (464));
    out.lowDecay = v (465);
}

void Processor::giveFilterDesk (const Graph&, unsigned, qv::fx::dual::Parameters& out) const noexcept
{
    // The FILTER desk's mutes and solo are the filter editor's; without one nothing is muted or soloed.
    out.deskMutes = {};
    out.deskSolo = -1;
}

void Processor::colorTilt (const Graph&, unsigned, float*, float*, unsigned) noexcept
{
    // The colour macro's tilt belongs to the performance macros; with no colour it leaves the sound alone.
}
