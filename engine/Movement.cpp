#include "engine/Movement.h"

#include "engine/ParamInfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

namespace engine::movement
{
namespace
{
constexpr double kPi = std::numbers::pi;

std::uint32_t lowbias32 (std::uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

double frac (double v) noexcept
{
    return v - std::floor (v);
}

// Signed value -1..1 in `bits` bits, and back.
std::uint64_t packSigned (float v, unsigned bits) noexcept
{
    const int half = (1 << (bits - 1)) - 1; // 511 for 10 bits
    const float c = std::isfinite (v) ? std::clamp (v, -1.0f, 1.0f) : 0.0f;
    return (std::uint64_t) (std::lround (c * (float) half) + half + 1);
}

float unpackSigned (std::uint64_t code, unsigned bits) noexcept
{
    const int half = (1 << (bits - 1)) - 1;
    const int v = (int) code - half - 1;
    return std::clamp ((float) v / (float) half, -1.0f, 1.0f);
}

std::uint64_t packPhase (float phase, unsigned bits) noexcept
{
    const double f = std::isfinite (phase) ? frac (phase) : 0.0;
    return (std::uint64_t) std::lround (f * (1 << bits)) % (1u << bits);
}

float unpackPhase (std::uint64_t code, unsigned bits) noexcept
{
    return (float) code / (float) (1 << bits);
}

std::uint64_t field (std::uint64_t word, unsigned at, unsigned bits) noexcept
{
    return (word >> at) & ((std::uint64_t { 1 } << bits) - 1);
}

std::uint64_t put (std::uint64_t value, unsigned at, unsigned bits) noexcept
{
    return (value & ((std::uint64_t { 1 } << bits) - 1)) << at;
}

// The bank handle (generation x 65536 + index) a curve word holds, 0 for none.
std::uint32_t curveIdOf (std::uint64_t word) noexcept
{
    return (std::uint32_t) (field (word, 42, 16) * 65536u + field (word, 32, 10));
}

// The lowest decay the envelope uses, and the quantisation of the stored decay:
// a third of an octave per code.
constexpr float kShortestDecay = 0.0625f;

float smoothStep (double t) noexcept
{
    return (float) (0.5 - 0.5 * std::cos (kPi * t));
}

// A random level -1..1 for one half-cycle of the random shape.
float randomLevel (std::uint32_t seed, std::int64_t half) noexcept
{
    const auto k = (std::uint32_t) (std::uint64_t) half;
    const std::uint32_t h = lowbias32 (seed ^ lowbias32 (k * 0x9E3779B1u + 0x632BE5ABu));
    return (float) ((double) h / 4294967295.0 * 2.0 - 1.0);
}
} // namespace

unsigned rowOf (unsigned wide) noexcept
{
    if (wide < 8)
        return 0;
    if (wide < 104)
        return wide / 8 + 7;
    return std::min (wide / 8 + 91, kRows - 1);
}

int wideOf (unsigned row, unsigned slot) noexcept
{
    if (slot >= kSlots)
        return -1;
    if (row == 0)
        return (int) slot;
    if (row >= 8 && row <= 19)
        return (int) ((row - 7) * 8 + slot);
    if (row >= 104 && row <= 131)
        return (int) ((row - 91) * 8 + slot);
    return -1;
}

std::uint32_t entrySeed (unsigned owner, unsigned row, unsigned slot) noexcept
{
    const std::uint32_t u = ((std::uint32_t) (owner + 1) * 0x9E3779B1u) ^ ((std::uint32_t) (row + 1) * 0x85EBCA77u)
                            ^ ((std::uint32_t) (slot + 1) * 0xC2B2AE3Du);
    return lowbias32 (u);
}

double periodBars (std::uint8_t length) noexcept
{
    constexpr double bars[8] = { 2, 4, 6, 8, 12, 16, 24, 32 };
    return length < 8 ? bars[length] : 8.0;
}

double curveBeats (std::uint8_t curveLength, double barBeats) noexcept
{
    const unsigned i = std::min<unsigned> (curveLength, (unsigned) g_syncedNinetySixths.size() - 1);
    return g_syncedNinetySixths[i] / 96.0 * std::max (barBeats, 0.25);
}

Spec specFor (const ParamInfo& info) noexcept
{
    Spec s;
    switch (info.unit)
    {
        case ParamUnit::Hertz: s = { 3, 2.0f, 1.0f }; break;
        case ParamUnit::Millis:
        case ParamUnit::Seconds: s = { 5, 2.0f, 1.0f }; break;
        case ParamUnit::Decibels: s = { 4, 12.0f, 1.0f }; break;
        case ParamUnit::Semitones: s = { 2, 12.0f, 1.0f }; break;
        default: return { 0, 0.5f, 1.0f };
    }
    if (info.min == info.max)
        s.range = 1.0f;
    else if (info.min > 0.0f && info.max > 0.0f && info.curve == ParamCurve::Exponential)
        s.range = std::log2 (info.max / info.min);
    else
        s.range = std::fabs (info.max - info.min);
    return s;
}

float randomShape (double position, float tilt, std::uint32_t seed) noexcept
{
    if (! std::isfinite (position))
        return 0.0f;
    const double halves = position * 2.0;
    const double k = std::floor (halves);
    const double f = halves - k;
    const auto half = (std::int64_t) k;
    const float prev = randomLevel (seed, half - 1);
    const float cur = randomLevel (seed, half);

    const float t = std::isfinite (tilt) ? std::clamp (tilt, -1.0f, 1.0f) : 0.0f;
    const double ease = t < 0.0f ? std::max (1.0 + t, 0.05) : 1.0;
    const float stepped = prev + (cur - prev) * smoothStep (std::min (f / ease, 1.0));
    if (t <= 0.0f)
        return std::clamp (stepped, -1.0f, 1.0f);

    // Catmull-Rom through the levels, the step reaching `cur` at the half-cycle's end.
    const float y0 = randomLevel (seed, half - 2), y1 = prev, y2 = cur, y3 = randomLevel (seed, half + 1);
    const auto u = (float) f;
    const float spline = y1 + u * (0.5f * (y2 - y0) + u * ((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) + u * (1.5f * (y1 - y2) + 0.5f * (y3 - y0))));
    return std::clamp (stepped + (spline - stepped) * t, -1.0f, 1.0f);
}

float lfoShape (double position, float tilt, float shape, std::uint32_t seed) noexcept
{
    const double w = frac (position);
    const double d = std::clamp ((double) tilt, -0.95, 0.95);
    double r = std::sin (2.0 * kPi * w + d * std::sin (2.0 * kPi * w));
    const double e = std::clamp ((double) shape, -1.0, 1.0);
    if (e != 0.0)
    {
        double f;
        if (e > 0.0)
        {
            constexpr double top = 511.0 / 512.0;
            if (w >= top)
            {
                f = std::cos ((w - top) * kPi * 512.0);
            }
            else
            {
                const double wp = w / top;
                const double g = std::fabs (d) * 6.0 / 0.95;
                if (g < 0.0001)
                    f = 2.0 * wp - 1.0;
                else
                {
                    const double h = d > 0.0 ? (1.0 - std::exp (-g * wp)) / (1.0 - std::exp (-g))
                                             : (std::exp (g * wp) - 1.0) / (std::exp (g) - 1.0);
                    f = 2.0 * h - 1.0;
                }
            }
        }
        else
        {
            f = randomShape (position, tilt, seed);
        }
        const double a = std::fabs (e);
        r = a >= 1.0 ? f : r + (f - r) * a;
    }
    return (float) r;
}

float envelopeShape (double since, float decay, float tilt) noexcept
{
    if (! (since >= 0.0))
        return 0.0f;
    const double t = std::clamp ((double) tilt, -1.0, 1.0);
    const double u = std::min (since / std::max ((double) decay, (double) kShortestDecay), 1.0);
    const double a = std::pow (1.0 - u, std::fabs (t) * 6.0 + 1.0);
    return (float) (t > 0.0 ? 1.0 - a : a);
}

float offset (const Movement& m, const Spec& s, double position, float scale, float value) noexcept
{
    if (! m.live() || s.kind == 6)
        return 0.0f;

    const float r = m.kind == 1 ? envelopeShape (position, m.decay, m.tilt) : lfoShape (position, m.tilt, m.shape, m.seed);
    const float range = std::max (s.range, 0.000001f);
    if (scale > 0.0f)
    {
        float b = s.amount * m.amount;
        if (s.kind >= 2)
            b /= range;
        if (m.amount != 0.0f)
        {
            const float v = std::clamp (value, 0.0f, 1.0f);
            const float t = m.amount > 0.0f ? 1.0f - v : -v;
            b += (t - b) * std::min (scale, 1.0f);
        }
        return r * b;
    }
    const float depth = scale < 0.0f ? m.amount * (1.0f + scale) : m.amount;
    float out = r * depth * s.amount;
    if (s.kind >= 2)
        out /= range;
    return out;
}

float curveValue (const Movement& m, double position, float sinceTrig, double barBeats, double tempo, float releaseAt) noexcept
{
    if (m.active != 1 || m.curveId == 0)
        return 0.0f;
    const curve::Play play { (std::uint8_t) (m.curveMode == 1 ? 1 : 0), m.curveLoop, m.curveReleaseOn, m.curvePhase };
    const double length = curveBeats (m.curveLength, barBeats);
    double x, releaseX;
    if (play.mode == 1)
    {
        x = sinceTrig < 0.0f ? -1.0 : sinceTrig / length;
        releaseX = releaseAt >= 0.0f ? releaseAt / length : -1.0;
    }
    else
    {
        x = position / length;
        releaseX = -1.0;
    }
    const auto smooth = (float) (std::max (tempo, 1.0) * 0.002 / 60.0 / length);
    float result = 0.0f;
    curve::Bank::instance().read (m.curveId, [&] (const curve::Shape& shape) { result = curve::valueAt (shape, play, x, releaseX, smooth); });
    return result;
}

// --- the store

Store::Store() = default;

Store::~Store()
{
    auto& bank = curve::Bank::instance();
    for (const std::uint64_t word : curves)
        if (const std::uint32_t id = curveIdOf (word); id != 0)
            bank.letGo (id);
}

unsigned Store::at (unsigned owner, unsigned row, unsigned slot) noexcept
{
    return (owner * kRows + row) * kSlots + slot;
}

bool Store::inRange (unsigned owner, unsigned row, unsigned slot) noexcept
{
    return owner < kOwners && row < kRows && slot < kSlots;
}

// LFO and envelope word: active 0, amount 1..10, tilt 11..17, shape 18..24,
// phase 25..31, length 32..34, decay 35..39, trigger 40..43, stopMuted 44,
// fast 45, rate form 46, rate 47..62, retrig 63.
std::uint64_t Store::pack (const Movement& m) noexcept
{
    std::uint64_t w = m.active != 0 ? 1u : 0u;
    w |= put (packSigned (m.amount, 10), 1, 10);
    w |= put (packSigned (m.tilt, 7), 11, 7);
    w |= put (packSigned (m.shape, 7), 18, 7);
    w |= put (packPhase (m.phase, 7), 25, 7);
    w |= put (std::min<unsigned> (m.length, 7), 32, 3);
    const double decay = std::isfinite (m.decay) ? std::max (m.decay, kShortestDecay) : 1.0;
    w |= put ((std::uint64_t) std::clamp (std::lround (3.0 * std::log2 (decay / kShortestDecay)), 0l, 31l), 35, 5);
    w |= put (std::min<unsigned> (m.trigger, 15), 40, 4);
    w |= put (m.stopMuted != 0 ? 1 : 0, 44, 1);
    w |= put (m.fast != 0 ? 1 : 0, 45, 1);
    const float rate = std::isfinite (m.rate) ? m.rate : 0.0f;
    const bool ratioForm = rate >= 2.0f;
    const float dial = std::clamp (ratioForm ? rate - 2.0f : rate, 0.0f, 1.0f);
    w |= put (ratioForm ? 1 : 0, 46, 1);
    w |= put ((std::uint64_t) std::lround (dial * 65535.0f), 47, 16);
    w |= put (m.retrig != 0 ? 1 : 0, 63, 1);
    return w;
}

Movement Store::unpack (std::uint64_t w) noexcept
{
    Movement m;
    m.active = (std::uint8_t) field (w, 0, 1);
    m.amount = unpackSigned (field (w, 1, 10), 10);
    m.tilt = unpackSigned (field (w, 11, 7), 7);
    m.shape = unpackSigned (field (w, 18, 7), 7);
    m.phase = unpackPhase (field (w, 25, 7), 7);
    m.length = (std::uint8_t) field (w, 32, 3);
    m.decay = (float) (kShortestDecay * std::exp2 ((double) field (w, 35, 5) / 3.0));
    m.trigger = (std::uint8_t) field (w, 40, 4);
    m.stopMuted = (std::uint8_t) field (w, 44, 1);
    m.fast = (std::uint8_t) field (w, 45, 1);
    const float dial = (float) field (w, 47, 16) / 65535.0f;
    m.rate = field (w, 46, 1) != 0 ? 2.0f + dial : dial;
    m.retrig = (std::uint8_t) field (w, 63, 1);
    return m;
}

// Curve word: active 0, amount 1..10, mode 11, loop 12, releaseOn 13, phase
// 14..20, length 21..25; bank index 32..41 and generation 42..57.
std::uint64_t Store::packCurve (const Movement& m) noexcept
{
    std::uint64_t w = m.active != 0 ? 1u : 0u;
    w |= put (packSigned (m.amount, 10), 1, 10);
    w |= put (m.curveMode == 1 ? 1 : 0, 11, 1);
    w |= put (m.curveLoop != 0 ? 1 : 0, 12, 1);
    w |= put (m.curveReleaseOn != 0 ? 1 : 0, 13, 1);
    w |= put (packPhase (m.curvePhase, 7), 14, 7);
    w |= put (std::min<unsigned> (m.curveLength, 21), 21, 5);
    w |= (std::uint64_t) (m.curveId % curve::Bank::kEntries) << 32;
    w |= (std::uint64_t) ((m.curveId / 65536u) & 0xFFFFu) << 42;
    return w;
}

Movement Store::unpackCurve (std::uint64_t w) noexcept
{
    Movement m;
    m.active = (std::uint8_t) field (w, 0, 1);
    m.amount = unpackSigned (field (w, 1, 10), 10);
    m.curveMode = (std::uint8_t) field (w, 11, 1);
    m.curveLoop = (std::uint8_t) field (w, 12, 1);
    m.curveReleaseOn = (std::uint8_t) field (w, 13, 1);
    m.curvePhase = unpackPhase (field (w, 14, 7), 7);
    m.curveLength = (std::uint8_t) field (w, 21, 5);
    m.curveId = curveIdOf (w);
    return m;
}

Both Store::both (unsigned owner, unsigned row, unsigned slot) const noexcept
{
    Both b;
    b.envelope.kind = 1;
    if (! inRange (owner, row, slot))
        return b;
    const unsigned i = at (owner, row, slot);
    const std::uint32_t seed = entrySeed (owner, row, slot);
    b.lfo = unpack (lfos[i]);
    b.lfo.kind = 0;
    b.envelope = unpack (envelopes[i]);
    b.envelope.kind = 1;
    b.envelope.fast = 0;
    for (Movement* m : { &b.lfo, &b.envelope })
    {
        m->seed = seed;
        m->metaRow = (std::uint16_t) row;
        m->metaSlot = (std::uint8_t) slot;
    }
    b.curve = unpackCurve (curves[i]);
    return b;
}

Both Store::metaBoth (unsigned owner, unsigned row, unsigned slot, Target target) const noexcept
{
    Both b;
    b.envelope.kind = 1;
    if (! inRange (owner, row, slot))
        return b;
    const unsigned area = target == Target::speed ? kEntries : 0u;
    const unsigned i = area + at (owner, row, slot);
    const std::uint32_t u = entrySeed (owner, row, slot);
    b.lfo = unpack (metaLfos[i]);
    b.lfo.kind = 0;
    b.lfo.fast = 0;
    b.lfo.seed = u ^ (target == Target::speed ? 0xF5C775u : 0x51ED27u);
    b.envelope = unpack (metaEnvelopes[i]);
    b.envelope.kind = 1;
    b.envelope.fast = 0;
    b.envelope.seed = u ^ (target == Target::speed ? 0x147B49Cu : 0xA3DA4Eu);
    return b;
}

std::uint64_t Store::lfoWord (unsigned owner, unsigned row, unsigned slot) const noexcept
{
    return inRange (owner, row, slot) ? lfos[at (owner, row, slot)] : 0;
}

std::uint64_t Store::envelopeWord (unsigned owner, unsigned row, unsigned slot) const noexcept
{
    return inRange (owner, row, slot) ? envelopes[at (owner, row, slot)] : 0;
}

std::uint64_t Store::curveWord (unsigned owner, unsigned row, unsigned slot) const noexcept
{
    return inRange (owner, row, slot) ? curves[at (owner, row, slot)] : 0;
}

void Store::setLfo (unsigned owner, unsigned row, unsigned slot, const Movement& m)
{
    if (! inRange (owner, row, slot))
        return;
    lfos[at (owner, row, slot)] = pack (m);
    recount();
}

void Store::setEnvelope (unsigned owner, unsigned row, unsigned slot, const Movement& m)
{
    if (! inRange (owner, row, slot))
        return;
    envelopes[at (owner, row, slot)] = pack (m);
    recount();
}

void Store::setCurveWord (unsigned index, std::uint64_t word)
{
    auto& bank = curve::Bank::instance();
    const std::uint32_t old = curveIdOf (curves[index]);
    const std::uint32_t fresh = curveIdOf (word);
    if (fresh != 0 && bank.current (fresh))
        bank.retain (fresh);
    if (old != 0)
        bank.letGo (old);
    curves[index] = word;
}

void Store::setCurve (unsigned owner, unsigned row, unsigned slot, const Movement& m)
{
    if (! inRange (owner, row, slot))
        return;
    setCurveWord (at (owner, row, slot), packCurve (m));
    recount();
}

void Store::setMetaLfo (Target target, unsigned owner, unsigned row, unsigned slot, const Movement& m)
{
    if (! inRange (owner, row, slot))
        return;
    metaLfos[(target == Target::speed ? kEntries : 0u) + at (owner, row, slot)] = pack (m);
    recount();
}

void Store::setMetaEnvelope (Target target, unsigned owner, unsigned row, unsigned slot, const Movement& m)
{
    if (! inRange (owner, row, slot))
        return;
    metaEnvelopes[(target == Target::speed ? kEntries : 0u) + at (owner, row, slot)] = pack (m);
    recount();
}

void Store::clear()
{
    for (unsigned i = 0; i < kEntries; ++i)
        setCurveWord (i, 0);
    lfos.fill (0);
    envelopes.fill (0);
    metaLfos.fill (0);
    metaEnvelopes.fill (0);
    recount();
}

void Store::recount() noexcept
{
    std::uint32_t active = 0, meta = 0;
    for (unsigned i = 0; i < kEntries; ++i)
        active += (std::uint32_t) ((lfos[i] & 1u) + (envelopes[i] & 1u) + (curves[i] & 1u));
    for (unsigned i = 0; i < 2 * kEntries; ++i)
        meta += (std::uint32_t) ((metaLfos[i] & 1u) + (metaEnvelopes[i] & 1u));
    activeCount = active;
    metaCount = meta;
}

void Store::setMachineKind (unsigned track, std::uint16_t kind) noexcept
{
    if (track < kTracks)
        machineKinds[track] = kind;
}

// --- drawn curves

namespace curve
{
namespace
{
    unsigned lastNode (const Shape& shape) noexcept
    {
        return (unsigned) std::clamp<int> ((int) shape.count - 1, 0, (int) kMaxNodes - 1);
    }

    float nodeX (const Shape& shape, unsigned index) noexcept
    {
        return shape.nodes[std::min (index, lastNode (shape))].x;
    }

    // Where a curve stands at x while it plays without a release: looped,
    // wrapped (FREE), held at the release node, or held at its end.
    double heldPosition (const Shape& shape, const Play& play, double x) noexcept
    {
        x = std::max (x, 0.0);
        if (play.loop == 1)
        {
            const double xs = nodeX (shape, shape.loopStart), xe = nodeX (shape, shape.loopEnd);
            if (x >= xe)
                x = xe - xs < 0.0001 ? xe : xs + std::fmod (x - xe, xe - xs);
        }
        else if (play.mode != 1)
        {
            x = frac (x);
        }
        else if (play.releaseOn == 1)
        {
            x = std::min (x, (double) nodeX (shape, shape.releaseNode));
        }
        else
        {
            x = std::min (x, 1.0);
        }
        return x;
    }
} // namespace

float lineAt (const Shape& shape, float x, float smooth) noexcept
{
    if (shape.count == 0)
        return 0.0f;
    const unsigned n = lastNode (shape);
    x = std::isfinite (x) ? std::clamp (x, 0.0f, 1.0f) : 0.0f;
    if (n == 0 || x <= shape.nodes[0].x)
        return shape.nodes[0].y;
    if (x >= shape.nodes[n].x)
        return shape.nodes[n].y;

    unsigned i = 0;
    while (i + 1 < n && shape.nodes[i + 1].x <= x)
        ++i;
    const Node& a = shape.nodes[i];
    const Node& b = shape.nodes[i + 1];
    const float span = b.x - a.x;
    const float t = span > 0.0f ? std::clamp ((x - a.x) / span, 0.0f, 1.0f) : 1.0f;
    switch (a.kind)
    {
        case bent:
        {
            const float p = std::exp2 (std::clamp (a.bend, -1.0f, 1.0f) * 3.0f);
            return a.y + (b.y - a.y) * std::pow (t, p);
        }
        case stepped:
        {
            const float ease = std::min (std::max (smooth, 0.0f), span);
            if (ease > 0.0f && x > b.x - ease)
                return a.y + (b.y - a.y) * smoothStep ((x - (b.x - ease)) / ease);
            return a.y;
        }
        default:
            return a.y + (b.y - a.y) * t;
    }
}

double xAt (const Shape& shape, const Play& play, double x, double releaseX) noexcept
{
    if (x < 0.0)
        return -1.0;
    if (releaseX < 0.0 || x < releaseX)
        return heldPosition (shape, play, x);
    const double from = play.loop != 0 && play.releaseOn != 0 ? (double) nodeX (shape, shape.releaseNode)
                                                              : heldPosition (shape, play, releaseX);
    return std::min (from + (x - releaseX), 1.0);
}

float heldValue (const Shape& shape, const Play& play, double x, float smooth) noexcept
{
    x = heldPosition (shape, play, x);
    float v = lineAt (shape, (float) x, smooth);
    if (smooth <= 0.0f)
        return v;

    double xs = -1.0, xe = -1.0;
    if (play.loop == 1)
    {
        xs = nodeX (shape, shape.loopStart);
        xe = nodeX (shape, shape.loopEnd);
        if (! (xe >= 0.0 && xe - xs >= 0.0001))
            return v;
    }
    else if (play.mode != 1)
    {
        xs = 0.0;
        xe = 1.0;
    }
    else
    {
        return v; // NOTE mode without a loop has no wrap
    }
    const double a = std::min ((xe - xs) / 2.0, (double) smooth);
    if (a > 0.0 && x > xe - a)
    {
        const double t = std::clamp ((x - (xe - a)) / a, 0.0, 1.0);
        v += (lineAt (shape, (float) xs, smooth) - v) * smoothStep (t);
    }
    return v;
}

float valueAt (const Shape& shape, const Play& play, double x, double releaseX, float smooth) noexcept
{
    if (x < 0.0)
        return 0.0f;
    const float s = std::max (std::min (smooth, 0.25f), 0.0f);
    if (play.mode != 1)
        return heldValue (shape, play, x + play.phase, s);
    if (releaseX < 0.0 || releaseX > x || (play.loop == 0 && play.releaseOn == 0))
        return heldValue (shape, play, x, s);

    const float v = lineAt (shape, (float) xAt (shape, play, x, releaseX), s);
    if (std::min (smooth, 0.25f) > 0.0f && play.loop != 0 && x - releaseX < s)
    {
        const float h = heldValue (shape, play, x, s);
        const double t = std::clamp ((x - releaseX) / s, 0.0, 1.0);
        return h + (v - h) * smoothStep (t);
    }
    return v;
}

Bank& Bank::instance()
{
    static Bank bank;
    return bank;
}

std::uint32_t Bank::replace (unsigned index, const Shape& shape)
{
    Entry& e = entries[index % kEntries];
    e.valid.store (0);
    while (e.readers.load() != 0)
        std::this_thread::yield();
    e.shape = shape;
    std::uint16_t generation = (std::uint16_t) (e.generation.load() + 1);
    if (generation == 0)
        generation = 1; // generation 0 with index 0 would be the empty handle
    e.generation.store (generation);
    e.refs.store (0);
    e.valid.store (1);
    return (std::uint32_t) generation * 65536u + index % kEntries;
}

bool Bank::current (std::uint32_t handle) const noexcept
{
    const Entry& e = entries[handle % kEntries];
    return e.valid.load() != 0 && e.generation.load() == (std::uint16_t) (handle / 65536u);
}

void Bank::retain (std::uint32_t handle) noexcept
{
    entries[handle % kEntries].refs.fetch_add (1);
}

void Bank::letGo (std::uint32_t handle) noexcept
{
    Entry& e = entries[handle % kEntries];
    if (e.generation.load() != (std::uint16_t) (handle / 65536u))
        return;
    std::uint32_t refs = e.refs.load();
    while (refs > 0 && ! e.refs.compare_exchange_weak (refs, refs - 1))
    {
    }
}
} // namespace curve
} // namespace engine::movement

// ---- editing access -----------------------------------------------------------

namespace engine::movement
{
Movement inactive (std::uint8_t kind) noexcept
{
    Movement m;
    m.kind = kind;
    return m;
}

std::uint32_t metaSeed (std::uint32_t entry, Target target, std::uint8_t kind) noexcept
{
    const std::uint32_t n = (kind == envelopeKind ? 1u : 0u) + (target == Target::speed ? 2u : 0u) + 1u;
    return entry ^ (n * 0x51ED27u);
}

Movement Store::get (unsigned owner, unsigned row, unsigned slot, std::uint8_t kind) const noexcept
{
    if (! inRange (owner, row, slot))
        return inactive (kind);
    const Both b = both (owner, row, slot);
    Movement m = kind == curveKind ? b.curve : (kind == envelopeKind ? b.envelope : b.lfo);
    // An inactive word is no movement: it reads as the default record.
    if (m.active == 0)
        m = inactive (kind);
    m.kind = kind;
    m.seed = entrySeed (owner, row, slot);
    m.metaRow = (std::uint16_t) row;
    m.metaSlot = (std::uint8_t) slot;
    return m;
}

void Store::set (unsigned owner, unsigned row, unsigned slot, const Movement& m)
{
    if (! inRange (owner, row, slot))
        return;
    if (m.kind == curveKind)
    {
        setCurve (owner, row, slot, m);
        return;
    }
    Movement w = m;
    if (w.kind == envelopeKind)
    {
        w.fast = 0;
        setEnvelope (owner, row, slot, w);
    }
    else
        setLfo (owner, row, slot, w);
}

Movement Store::meta (unsigned owner, unsigned row, unsigned slot, Target target, std::uint8_t kind) const noexcept
{
    if (! inRange (owner, row, slot) || kind == curveKind)
        return inactive (kind);
    const unsigned i = (target == Target::speed ? kEntries : 0u) + at (owner, row, slot);
    Movement m = unpack (kind == envelopeKind ? metaEnvelopes[i] : metaLfos[i]);
    if (m.active == 0)
        m = inactive (kind);
    m.kind = kind;
    m.fast = 0;
    m.seed = metaSeed (entrySeed (owner, row, slot), target, kind);
    m.metaRow = (std::uint16_t) row;
    m.metaSlot = (std::uint8_t) slot;
    return m;
}

void Store::setMeta (unsigned owner, unsigned row, unsigned slot, Target target, const Movement& m)
{
    if (! inRange (owner, row, slot) || m.kind == curveKind)
        return;
    Movement w = m;
    w.fast = 0;
    const unsigned i = (target == Target::speed ? kEntries : 0u) + at (owner, row, slot);
    (w.kind == envelopeKind ? metaEnvelopes[i] : metaLfos[i]) = pack (w);
    recountMeta();
}

void Store::detachMeta (unsigned owner, unsigned row, unsigned slot, Target target, std::uint8_t kind)
{
    setMeta (owner, row, slot, target, inactive (kind));
}

void Store::clearMeta (unsigned owner, unsigned row, unsigned slot)
{
    if (! inRange (owner, row, slot))
        return;
    const unsigned i = at (owner, row, slot);
    for (const unsigned area : { 0u, kEntries })
    {
        metaLfos[area + i] = pack (inactive (lfoKind));
        metaEnvelopes[area + i] = pack (inactive (envelopeKind));
    }
    recountMeta();
}

void Store::detachAt (unsigned owner, unsigned row, unsigned slot, std::uint8_t kind)
{
    if (! inRange (owner, row, slot))
        return;
    if (kind == curveKind)
    {
        setCurve (owner, row, slot, inactive (curveKind));
        return;
    }
    set (owner, row, slot, inactive (kind));
    if (kind != lfoKind || metaCount == 0)
        return;
    const unsigned i = at (owner, row, slot);
    bool any = false;
    for (const unsigned area : { 0u, kEntries })
        any = any || (metaLfos[area + i] & 1u) != 0 || (metaEnvelopes[area + i] & 1u) != 0;
    if (any)
        clearMeta (owner, row, slot);
}

void Store::recountMeta() noexcept
{
    std::uint32_t meta = 0;
    for (unsigned i = 0; i < 2 * kEntries; ++i)
        meta += (std::uint32_t) ((metaLfos[i] & 1u) + (metaEnvelopes[i] & 1u));
    metaCount = meta;
}
} // namespace engine::movement
