// Stand-ins for services of neighbouring topics that the transport, the
// pattern launch and MIDI input call (arranger, performance macros, the timed
// morph, stage modules). Each does the least the callers need; this file goes
// away when the real ones arrive.

#include "processor/PluginProcessor.h"
#include "processor/ProcessorGraph.h"
#include "engine/Gravity.h"

#include <algorithm>

namespace qv::fx::live
{
// The fourth MOTION knob in its triggered mode.
bool triggeredOf (float value) noexcept { return value >= 0.5f; }
} // namespace qv::fx::live

// The arranger's play state, settable by tests until the arranger arrives.
namespace standinlink
{
bool arrangerPlays = false;
int arrangerStops = 0;
} // namespace standinlink

bool Processor::arrangerPlaying() const { return standinlink::arrangerPlays; }
double Processor::arrangerTempo() const { return 0.0; }
double Processor::arrangerBeatsPerBar() const { return 0.0; }
bool Processor::countInPending() const { return false; }
void Processor::clearCountIn() {}
void Processor::stopArranger()
{
    standinlink::arrangerPlays = false;
    ++standinlink::arrangerStops;
}

const engine::gravity::State& Processor::gravityState() const
{
    static const engine::gravity::State none {};
    return none;
}

Processor::Graph* Processor::timedMorphGraph (int) const { return nullptr; }
bool Processor::timedMorphWanted() const { return false; }
void Processor::adoptTimedGraphs (const engine::patternfade::Transition&, double) {}
void Processor::setTrackEnergy (int, float) {}
bool Processor::composeMidiEvent (const juce::MidiMessage&, std::uint32_t, int) { return false; }

void Processor::metamorphFire (int track)
{
    if (graph != nullptr && track >= 0 && track < 8)
        ++graph->metamorphFires[static_cast<std::size_t> (track)];
}
