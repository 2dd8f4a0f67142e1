// Movements on the track's clock: where an LFO, an envelope or a curve stands,
// how meta movements shift them, and the moved value of a knob.

#include "engine/Track.h"

#include <algorithm>
#include <cmath>

namespace engine
{
double Track::sinceTrigger (const movement::Movement& m) const noexcept
{
    double since;
    const unsigned t = m.trigger;
    if (t >= 1 && t <= 8 && t - 1 != index && trigBoard != nullptr)
    {
        const unsigned source = t - 1;
        const TrigBoard& board = *trigBoard;
        if (board.historyOn != 0)
        {
            const TrigBoard::History& h = board.history[m.stopMuted != 0 ? 1 : 0];
            const unsigned count = std::min<unsigned> (h.count[source], TrigBoard::kHistory);
            bool found = false;
            for (unsigned i = count; i-- > 0;)
                if (position + 1e-9 >= h.times[source][i])
                {
                    since = position - h.times[source][i];
                    found = true;
                    break;
                }
            if (! found)
            {
                if (h.beforeMarked[source] != 1)
                    return -1.0;
                since = position - h.beforeAt[source];
            }
        }
        else if (m.stopMuted != 0)
        {
            if (board.noteTrigMarked[source] == 0)
                return -1.0;
            since = position - board.noteTrigAt[source];
        }
        else
        {
            if (board.trigMarked[source] != 1)
                return -1.0;
            since = position - board.trigAt[source];
        }
    }
    else
    {
        if (triggered != 1)
            return -1.0;
        since = position - trigPosition;
    }
    return std::max (since, 0.0);
}

double Track::movementPositionFor (const movement::Movement& m) const noexcept
{
    if (m.kind == 1)
    {
        const double since = sinceTrigger (m);
        return since < 0.0 ? -1.0 : (double) (float) since;
    }
    double p = position / (std::max (barBeats, 0.25) * movement::periodBars (m.length));
    if (m.phase != 0.0f)
        p += m.phase;
    if (metaPhasesLive == 1 && m.metaRow < movement::kRows && m.metaSlot < movement::kSlots)
        p += metaPhases[m.metaRow][m.metaSlot];
    return p;
}

float Track::movementPhaseFor (const movement::Movement& m) const noexcept
{
    const double p = movementPositionFor (m);
    if (m.kind == 1)
        return (float) p;
    return (float) (p - std::floor (p));
}

float Track::animateMoved (float value, const movement::Both& both, const movement::Spec& s) const noexcept
{
    const bool lfo = both.lfo.live();
    const bool envelope = both.envelope.live();
    const bool curve = both.curve.live();
    float w = 0.0f;
    if (lfo)
        w += movement::offset (both.lfo, s, movementPositionFor (both.lfo), lfoScale, value);
    if (envelope)
        w += movement::offset (both.envelope, s, movementPhaseFor (both.envelope), envScale, value);
    if (curve && s.kind != 6)
    {
        float term = std::clamp (curveValueFor (both.curve), -1.0f, 1.0f) * both.curve.amount * s.amount;
        if (s.kind >= 2)
            term /= std::max (s.range, 0.000001f);
        w += term;
    }
    return std::clamp (value + w, 0.0f, 1.0f);
}

float Track::metaOffsetOf (const movement::Both& meta) const noexcept
{
    float sum = 0.0f;
    if (meta.lfo.live())
    {
        double p = position / (std::max (barBeats, 0.25) * movement::periodBars (meta.lfo.length));
        if (meta.lfo.phase != 0.0f)
            p += meta.lfo.phase;
        sum += meta.lfo.amount * movement::lfoShape (p, meta.lfo.tilt, meta.lfo.shape, meta.lfo.seed);
    }
    if (meta.envelope.live())
    {
        const double since = sinceTrigger (meta.envelope);
        if (since >= 0.0)
            sum += meta.envelope.amount * movement::envelopeShape (since, meta.envelope.decay, meta.envelope.tilt);
    }
    return sum;
}

float Track::releaseOfSource (const movement::Movement& m, double since) const noexcept
{
    const unsigned t = m.trigger;
    if (t >= 1 && t <= 8 && t - 1 != index && trigBoard != nullptr)
    {
        const unsigned source = t - 1;
        // The gate belongs to that trig only when it started where the trig was.
        if (std::fabs (trigBoard->gateFrom[source] - (position - since)) < 0.000001)
            return trigBoard->gateBeats[source];
        return -1.0f;
    }
    return gateEnd;
}

float Track::curveValueFor (const movement::Movement& m) const noexcept
{
    if (m.curveMode != 1)
        return movement::curveValue (m, position, -1.0f, barBeats, tempo, -1.0f);
    const double since = sinceTrigger (m);
    const float sinceTrig = since < 0.0 ? -1.0f : (float) since;
    const float releaseAt = since < 0.0 ? -1.0f : releaseOfSource (m, since);
    return movement::curveValue (m, position, sinceTrig, barBeats, tempo, releaseAt);
}
} // namespace engine
