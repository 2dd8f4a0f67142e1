#pragma once

// The delay stage's catalogue: model names, panel and knob names, defaults,
// value texts, and the small tables the slot and the delay engine read (send
// law and calibration, feedback governor tuning, the SPACE heads). Pure
// functions over constant tables, callable from any thread. The hosted models
// (spectral delay, reservoir, drone, live kinds) keep their own catalogues;
// this one places their knobs in the delay numbering and adds the knobs every
// model shares (SEND, DLY BLEED, SIDE).

#include "fx/delay/Parameters.h"

#include <cstddef>

namespace qv::fx::delay
{
// The table's name; the live kinds' names for 12..15; "ECHO" for anything unknown.
const char* modelName (Model model) noexcept;
// "" for a panel the model does not have.
const char* panelName (Model model, unsigned panel) noexcept;
// "" and 0 for a knob the model does not have.
const char* knobName (Model model, unsigned knob) noexcept;
float knobDefault (Model model, unsigned knob) noexcept;
// The display text of a knob value, snprintf semantics (an empty text when
// the knob has none); returns the snprintf result. tempo reaches the hosted
// catalogues; tailAudible (the slot's) reaches sendwet::text.
int valueText (Model model, unsigned knob, float value, float tempo, bool tailAudible, char* buffer,
               std::size_t size) noexcept;

// The wet send level of the SEND knob: full at a third of its travel.
float sendGain (float send) noexcept;

// A model's loudness calibration: dB at low and full SEND, the FEEDBK knee
// and the dB dropped above it.
struct Calibration
{
    float a = 0.0f;
    float b = 0.0f;
    float knee = 1.0f;
    float drop = 0.0f;
};
Calibration sendCalibration (Model model) noexcept;
// The calibrated wet level (linear) of a model at a SEND and FEEDBK value.
float wetTrim (Model model, float send, float feedback) noexcept;

// The feedback governor's scale and reference RMS level of a model.
struct GovernorTune
{
    float scale = 1.0f;
    float level = 1.0f;
};
GovernorTune governorTune (Model model) noexcept;

// SPACE: the head combination 0..6 of a HEADS value, its mask (bit 0 head 1
// at a third of the time, bit 1 head 2 at two thirds, bit 2 head 3 at the
// full time) and its name; indices are limited to 6.
int spaceHeadCombo (float value) noexcept;
unsigned spaceHeadMask (int index) noexcept;
const char* spaceHeadName (int index) noexcept;
float spaceNoiseGain (float value) noexcept;

// Where a flagship knob sits in the spectral delay's numbering, -1 for none.
int flagshipSpectralPlace (unsigned knob) noexcept;
} // namespace qv::fx::delay

namespace qv::fx::sendwet
{
// The SEND knob's text: "0", "SEND n%", "SEND FULL", "DRY n%" or "WET ONLY".
int text (float value, bool tailAudible, char* buffer, std::size_t size) noexcept;
} // namespace qv::fx::sendwet
