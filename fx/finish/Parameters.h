#pragma once

// One finish stage's settings (Parameters), rebuilt every block, and the front
// panel the user sees: 56 values on seven pages of eight, grouped into ten
// sections that can be switched or faded. The older 24-knob layout lives on at
// the head of Parameters; engineOf turns the front panel into the record.
//
// Every function here is pure and allocation-free apart from returned strings,
// and may be called from any thread. Values that are not finite count as 0 and
// every value read is clamped to its range.

#include "fx/finish/BandTools.h"
#include "fx/finish/Color.h"
#include "fx/finish/Duck.h"
#include "fx/finish/GainSection.h"
#include "fx/finish/SecondBand.h"
#include "fx/width/Engine.h"

#include <array>
#include <cstdint>
#include <string>

namespace qv::fx::finish
{
constexpr unsigned kKnobs = 24;
constexpr unsigned kFront = 56;
constexpr unsigned kSections = 10;

using Front = std::array<float, kFront>;

// The sections in running order (indexes of Parameters::sections).
namespace section
{
constexpr unsigned HPF = 0, GAIN = 1, TRANS = 2, COMP = 3, DRIVE = 4, EQ = 5, WIDTH = 6, LIMIT = 7, OUT = 8, DUCK = 9;
}

// The older layout's defaults.
std::array<float, kKnobs> defaultKnobs() noexcept;

struct Parameters
{
    std::array<float, kKnobs> knobs = defaultKnobs();
    bool fromFront = false;
    float hpfHz = 0.0f;          // 0 = out of the path
    float sweep = 0.0f;          // colour sweep place 0..7
    bool sweepOn = false;
    float transient = 0.0f;      // -1..1
    float sustain = 0.0f;        // -1..1
    bool autoRelease = false;
    bool spaceOn = false;
    float spaceDepth = 0.0f;
    float spaceAttackMs = 10.0f;
    float spaceReleaseMs = 150.0f;
    float spaceKeep = 0.25f;
    float volumeDb = 0.0f;
    bool muted = false;
    float tempo = 120.0f;        // written by the caller after engineOf
    width::Settings width {};
    SecondBandControls secondBand { 200.0f, 0.0f, 0.3f, BandType::BELL };
    std::uint8_t hpfSlope = 0;   // 0 "12 DB", 1 "24 DB", 2 "48 DB"
    DuckControls duck {};
    SecondBandControls thirdBand { 200.0f, 0.0f, 0.3f, BandType::BELL };
    std::array<BandToolControls, 3> bandTools { BandToolControls { 0.0f, BandMode::STEREO, 1000.0f, 0.7f, BandType::BELL },
                                                BandToolControls { 0.0f, BandMode::STEREO, 1000.0f, 0.7f, BandType::BELL },
                                                BandToolControls { 0.0f, BandMode::STEREO, 1000.0f, 0.7f, BandType::BELL } };
    GainControls gain {};
    std::array<float, kSections> sections { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
};

// Older layout: three panels of eight knobs.
const char* panelName (unsigned panel) noexcept;
const char* knobName (unsigned knob) noexcept;
const char* knobDetail (unsigned knob) noexcept;
float knobDefault (unsigned knob) noexcept;
unsigned choiceCount (unsigned knob) noexcept;
unsigned choiceOf (float value, unsigned count) noexcept;
float valueOfChoice (unsigned index, unsigned count) noexcept;
std::string valueText (const Parameters& parameters, unsigned knob);
float gainDbOf (float x) noexcept;
float tiltDbOf (float x) noexcept;
float trimDbOf (float x) noexcept;
float frequencyOf (float x) noexcept;
float volumeDbOf (float x) noexcept;
float cutFrequencyOf (float x) noexcept;

// Front panel.
const char* frontPanelName (unsigned page) noexcept;
const char* sectionName (unsigned section) noexcept;
unsigned sectionPanel (unsigned section) noexcept;
const char* frontName (unsigned index) noexcept;
const char* frontDetail (unsigned index) noexcept;
float frontDefault (unsigned index) noexcept;
unsigned frontChoiceCount (unsigned index) noexcept;
Front defaultFront() noexcept;
Front composeFront() noexcept;
Front effectiveFront (const Front& front, const std::array<float, kSections>& mixes) noexcept;
Front effectiveFront (const Front& front, const std::array<bool, kSections>& on) noexcept;
bool frontNeutral (const Front& front) noexcept;
Parameters engineOf (const Front& front) noexcept;
std::string frontValueText (const Front& front, unsigned index);
ColorModel sweepModel (unsigned place) noexcept;
float sweepPlaceOf (ColorModel model) noexcept;
float frontHpfHz (float x) noexcept;
float frontVolumeDb (float x) noexcept;
float frontFrequencyHz (float x) noexcept;
float frontEqGainDb (float x) noexcept;
float frontQ (float x) noexcept;
// The centre mapping: -1..1 with a dead zone of +-0.02 around the middle.
float centred (float x) noexcept;
} // namespace qv::fx::finish
