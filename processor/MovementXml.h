#pragma once

// Movements (LFOs, envelopes, drawn curves) and the movement store as XML
// attributes and elements of a pattern document.

#include "engine/Movement.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qv::plugin
{
void writeEntry (juce::XmlElement& element, int page, int param, const engine::movement::Movement& m);
engine::movement::Movement readEntry (const juce::XmlElement& element, bool requireTrigger);
void writeCurveEntry (juce::XmlElement& element, int page, int param, const engine::movement::Movement& m);
// Enters the shape into the curve bank; the answer's curveId holds one reference.
engine::movement::Movement readCurveEntry (const juce::XmlElement& element, bool requireTrigger);

void writeLayerTarget (juce::XmlElement& element, std::uint8_t mask);
std::uint8_t readLayerTarget (const juce::XmlElement& element);

// Nine "track" elements (owners 0 to 8) into the container.
void writeMovement (const engine::movement::Store& store, const std::uint16_t* machineIds, juce::XmlElement& container);
// Clears the store, then reads the container's entries (none: the store stays empty).
void readMovement (engine::movement::Store& store, const juce::XmlElement* container);

// Fast-rate ratios: the ratio code of a rate of 2 or more, the ratio of a code,
// and the rate of a ratio as a reader takes it.
int ratioCodeOfRate (float rate) noexcept;
double ratioOfCode (int code) noexcept;
int ratioCodeOf (double ratio) noexcept;
} // namespace qv::plugin
