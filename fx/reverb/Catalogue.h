#pragma once

// The reverb stage's catalogue: model names and the order they are offered
// in, panel and knob names, defaults, the conversion of the retired model,
// the flagship's B engine choice, the send law with each model's loudness
// calibration, the time maps and the value texts. Pure functions over
// constant tables, callable from any thread. The hosted models (spectral,
// nimbus, convolution and room reverbs) keep their own catalogues; this one
// places their knobs in the reverb numbering and adds the knobs every model
// shares (SEND, LOWCUT, REV BLEED). Every function that takes a model reads
// the retired value 3 as VELVET and a value above 11 as FLUX, unless it says
// otherwise.

#include "fx/reverb/Parameters.h"

#include <array>
#include <cstddef>

namespace qv::fx::reverb
{
// The model a stored value plays: 3 becomes VELVET, an unknown value FLUX.
Model normalised (Model model) noexcept;
// FLUX to ABYSS (after normalising).
bool algorithmic (Model model) noexcept;
// The model's own knobs (16 for SPECTRAL, NIMBUS and CONVOLVE, else 8) and panels (2 or 1).
unsigned ownKnobs (Model model) noexcept;
unsigned ownPanels (Model model) noexcept;

const char* modelName (Model model) noexcept;
// The own panels, "SEND" behind them, "" beyond.
const char* panelName (Model model, unsigned panel) noexcept;
// The own knobs, then "LOWCUT" and "REV BLEED"; "" and 0 beyond.
const char* knobName (Model model, unsigned knob) noexcept;
float knobDefault (Model model, unsigned knob) noexcept;

// A retired model's eight knobs converted in place to VELVET's; any other
// model is left alone.
void migrateRetired (Model& model, std::array<float, 8>& knobs) noexcept;

// The knob that acts as the model's tone control (the raw value: 3 gives 5).
unsigned toneKnob (Model model) noexcept;

// The model chooser: positions 0..10; above 10 ROOM.
Model offeredModel (unsigned position) noexcept;
// Its inverse; the retired value gives VELVET's position, anything else without one 0.
unsigned offeredIndex (Model model) noexcept;

// The B ENGINE knob: false (and VELVET) at its lowest position, else the model.
bool bEngine (float knob, Model& out) noexcept;
float bEngineKnob (bool present, Model model) noexcept;

// The send knob: the level into the reverb (full from a third of its travel)
// and the dry level (fading out on a quarter cosine above a third).
float sendGain (float knob) noexcept;
float dryGain (float knob) noexcept;

struct SendCalibration
{
    float sendDb = 0.0f;    // wet level while the send knob is in its send range
    float wetDb = 0.0f;     // wet level at WET ONLY
    float decayKnee = 1.0f; // the decay knob value above which the level is lowered
    float decayDrop = 0.0f; // dB removed at decay 1
};
const SendCalibration& sendCalibration (Model model) noexcept;
// The model's wet trim (linear) at a send knob and a decay knob value.
float wetTrim (Model model, float send, float decay) noexcept;

// LOWCUT: 0 when off (below 0.02), else its corner in Hz (30 to 800).
float lowCutHz (float knob) noexcept;
// REV BLEED: the linear bleed gain, 0 when off (below 0.02).
float bleedGain (float knob) noexcept;

float sizeSeconds (Model model, float knob) noexcept;
float decaySeconds (float knob) noexcept;
float lineGain (double lineSeconds, double decaySeconds) noexcept;
float shimmerSemitones (float knob) noexcept;

// The display text of a knob value, snprintf semantics (an empty text for a
// knob out of range); returns the snprintf result. The bool is not used;
// tempo reaches the hosted catalogues.
int valueText (Model model, unsigned knob, float value, bool, char* buffer, std::size_t size,
               float tempo) noexcept;
} // namespace qv::fx::reverb
