#include "engine/core_factorypresets.h"

#include <cstring>
#include <string_view>

namespace engine
{
namespace factory
{
namespace
{
// Presets whose settings list is empty load the machine's wide defaults.

// VOD-B2
std::vector<Preset> presets28()
{
    return {
        { "LONG SUB BASS",
          {
              { "ENV", 110 },
              { "DROP", 10 },
              { "BODY", 20 },
              { "CUTOFF", 60 },
          } },
        { "DARK SUB BASS",
          {
              { "DROP", 70 },
              { "SNAP", 30 },
              { "BODY", 50 },
              { "DIRT", 10 },
              { "TICK", 40 },
          } },
        { "MOVING SUB BASS",
          {
              { "ENV", 22 },
              { "DROP", 40 },
              { "SNAP", 10 },
              { "BODY", 90 },
              { "DIRT", 30 },
              { "CUTOFF", 110 },
          } },
        { "PULSING SUB BASS",
          {
              { "ENV", 50 },
              { "BODY", 30 },
              { "DIRT", 90 },
              { "CUTOFF", 40 },
          } },
        { "MUDDY SUB BASS",
          {
              { "TUNE", 0 },
              { "ENV", 55 },
              { "BODY", 127 },
              { "DIRT", 45 },
              { "CUTOFF", 127 },
          } },
        { "SHORT SUB BASS",
          {
              { "ENV", 20 },
              { "BODY", 40 },
              { "TICK", 90 },
              { "CUTOFF", 110 },
          } },
        { "MONO SUB BASS",
          {
              { "ENV", 40 },
              { "DROP", 50 },
              { "SNAP", 20 },
              { "BODY", 80 },
              { "CUTOFF", 15 },
          } },
        { "ROUND SUB BASS",
          {
              { "TUNE", 64 },
              { "ENV", 25 },
              { "BODY", 70 },
              { "DIRT", 0 },
              { "CUTOFF", 100 },
          } },
        { "SOFT SUB BASS",
          {
              { "ENV", 88 },
              { "DROP", 0 },
              { "BODY", 25 },
              { "DIRT", 10 },
              { "CUTOFF", 127 },
          } },
        { "DARK MONO SUB BASS",
          {
              { "ENV", 40 },
              { "DROP", 110 },
              { "SNAP", 25 },
              { "BODY", 30 },
              { "TICK", 60 },
          } },
        { "SLOW SUB BASS",
          {
              { "ENV", 100 },
              { "DROP", 0 },
              { "BODY", 64 },
              { "DIRT", 0 },
              { "CUTOFF", 45 },
          } },
    };
}

// PULSE
std::vector<Preset> presets2007()
{
    return {
        { "THIN PING PLUCK",
          {
              { "SHAPE", 40 },
              { "LOGIC", 0 },
              { "DIVIDE", 0 },
              { "DECAY", 45 },
              { "COLOR", 100 },
              { "DRIVE", 10 },
          } },
        { "HOLLOW BLIP PLUCK",
          {
              { "TUNE", 80 },
              { "LOGIC", 110 },
              { "DIVIDE", 0 },
              { "DECAY", 39 },
              { "COLOR", 100 },
              { "DRIVE", 20 },
          } },
        { "DEEP RUBBER BASS",
          {
              { "TUNE", 25 },
              { "LOGIC", 30 },
              { "DIVIDE", 120 },
              { "DECAY", 60 },
              { "COLOR", 40 },
              { "DRIVE", 60 },
          } },
        { "HISSY TEXTURE",
          {
              { "TUNE", 70 },
              { "LOGIC", 60 },
              { "SWEEP", 127 },
              { "DECAY", 48 },
              { "COLOR", 110 },
          } },
        { "LIGHT PLUCK",
          {
              { "TUNE", 60 },
              { "LOGIC", 40 },
              { "SWEEP", 0 },
              { "DECAY", 65 },
              { "COLOR", 90 },
          } },
        { "WOOD PLUCK",
          {
              { "SHAPE", 120 },
              { "LOGIC", 70 },
              { "DIVIDE", 100 },
              { "DECAY", 50 },
              { "COLOR", 70 },
              { "DRIVE", 90 },
          } },
        { "ROUND RUBBER BASS",
          {
              { "TUNE", 30 },
              { "LOGIC", 90 },
              { "DIVIDE", 80 },
              { "DECAY", 70 },
              { "COLOR", 30 },
              { "DRIVE", 40 },
          } },
        { "MOVING PING PLUCK",
          {
              { "TUNE", 90 },
              { "SHAPE", 20 },
              { "LOGIC", 20 },
              { "DIVIDE", 0 },
              { "DECAY", 70 },
              { "COLOR", 127 },
              { "DRIVE", 10 },
          } },
        { "SOFT PLUCK",
          {
              { "TUNE", 35 },
              { "LOGIC", 50 },
              { "DIVIDE", 60 },
              { "DECAY", 81 },
              { "COLOR", 60 },
              { "DRIVE", 110 },
          } },
        { "SHARP BLIP PLUCK",
          {
              { "TUNE", 110 },
              { "LOGIC", 127 },
              { "SWEEP", 80 },
              { "DECAY", 35 },
              { "COLOR", 127 },
          } },
        { "CLEAN PLUCK",
          {
              { "TUNE", 55 },
              { "SHAPE", 0 },
              { "LOGIC", 10 },
              { "DIVIDE", 40 },
              { "DECAY", 90 },
              { "COLOR", 55 },
              { "DRIVE", 20 },
          } },
        { "METAL PLUCK",
          {
              { "TUNE", 50 },
              { "LOGIC", 35 },
              { "DIVIDE", 30 },
              { "SWEEP", 40 },
              { "DECAY", 73 },
              { "COLOR", 65 },
              { "DRIVE", 15 },
          } },
    };
}

// FIELD
std::vector<Preset> presets2101()
{
    return {
        { "EVOLVING SUB BASS", {} },
        { "THIN HUM DRONE", {} },
        { "MONO WASH DRONE", {} },
        { "MOVING HUM DRONE", {} },
        { "SLOW SINE SUB BASS", {} },
        { "LIGHT WASH DRONE", {} },
        { "NIGHT DRONE", {} },
        { "PULSING HUM DRONE", {} },
        { "DEEP WASH DRONE", {} },
        { "MOVING DARK SUB BASS", {} },
        { "ROUND SINE SUB BASS", {} },
        { "THIN DRONE", {} },
        { "SMOOTH SUB BASS", {} },
        { "CLEAN SUB BASS", {} },
    };
}

// PHASE
std::vector<Preset> presets2103()
{
    return {
        { "DARK EVOLVING SUB BASS", {} },
        { "LIGHT DRONE", {} },
        { "SOFT DRONE", {} },
        { "MONO DRONE", {} },
        { "MELLOW DRONE", {} },
        { "CLEAN DRONE", {} },
        { "SOFT HUM DRONE", {} },
        { "SMOKE PULSE", {} },
        { "LONG SINE SUB BASS", {} },
        { "MOVING ROUND SUB BASS", {} },
        { "DEEP DRONE", {} },
        { "SMOOTH DRONE", {} },
        { "DUSTY DRONE", {} },
        { "DULL SUB BASS", {} },
    };
}

// ORGANISM
std::vector<Preset> presets2104()
{
    return {
        { "FALLING KEYS", {} },
        { "THIN PLUCK", {} },
        { "LONG WIND TEXTURE", {} },
        { "EVOLVING WIND TEXTURE", {} },
        { "DARK PLUCK", {} },
        { "MONO WIND TEXTURE", {} },
        { "SHORT FX", {} },
        { "MOVING TEXTURE", {} },
        { "SOFT TEXTURE", {} },
        { "THIN KEYS", {} },
        { "LONG TEXTURE", {} },
        { "MONO TEXTURE", {} },
        { "DARK TEXTURE", {} },
        { "NIGHT BASS", {} },
    };
}

// GURGLE
std::vector<Preset> presets2402()
{
    return {
        { "SHORT BASS", {} },
        { "SWEEPING THUMP BASS", {} },
        { "MUDDY BASS", {} },
        { "DEEP BASS", {} },
        { "SOFT BASS", {} },
        { "DARK SOFT SUB BASS", {} },
        { "SWEEPING BASS", {} },
        { "MUDDY THUMP SUB BASS", {} },
        { "MELLOW BASS", {} },
        { "HEAVY BASS", {} },
        { "DARK BASS", {} },
        { "DUSTY SUB BASS", {} },
    };
}

// CHIRP
std::vector<Preset> presets2403()
{
    return {
        { "TIGHT BASS", {} },
        { "MONO BASS", {} },
        { "PUNCHY BASS", {} },
        { "DUSTY BASS", {} },
        { "MOVING BASS", {} },
        { "SLOW BASS", {} },
        { "SNAPPY BASS", {} },
        { "LIGHT BASS", {} },
        { "MOVING LIGHT BASS", {} },
        { "DULL BASS", {} },
        { "BRIGHT BASS", {} },
        { "DARK THUMP SUB BASS", {} },
    };
}

// SNARL
std::vector<Preset> presets2404()
{
    return {
        { "SOFT SHORT BASS", {} },
        { "METAL BASS", {} },
        { "DEEP THUMP BASS", {} },
        { "WARM BASS", {} },
        { "DARK SOFT BASS", {} },
        { "DARK SHORT BASS", {} },
        { "MOVING THUMP BASS", {} },
        { "SOFT SWEEPING BASS", {} },
        { "AIRY BASS", {} },
        { "SOFT MOVING BASS", {} },
        { "ROUND BASS", {} },
        { "SWEEPING SUB BASS", {} },
        { "SOFT MONO BASS", {} },
        { "DEEP SWEEPING BASS", {} },
    };
}

// DUB
std::vector<Preset> presets2501()
{
    return {
        { "MELLOW PLUCK", {} },
        { "LONG KEYS", {} },
        { "THIN FX", {} },
        { "MONO PLUCK", {} },
        { "SMOOTH PLUCK", {} },
        { "DULL PLUCK", {} },
        { "MOVING PLUCK", {} },
        { "RINGING PLUCK", {} },
        { "CLEAN KEYS", {} },
        { "FALLING PLUCK", {} },
        { "LIGHT FX", {} },
        { "PULSING PLUCK", {} },
        { "FALLING THIN PLUCK", {} },
        { "MELLOW KEYS", {} },
        { "DULL FX", {} },
        { "THIN MOVING PLUCK", {} },
    };
}

// PRISM
std::vector<Preset> presets2502()
{
    return {
        { "WOOD DARK PLUCK", {} },
        { "DARK KEYS", {} },
        { "DARK CLEAN PLUCK", {} },
        { "HOLLOW PLUCK", {} },
        { "DARK MONO PLUCK", {} },
        { "ROUND THUMP SUB BASS", {} },
        { "WOOD THIN PLUCK", {} },
        { "CLEAN DULL PLUCK", {} },
        { "THIN CLEAN PLUCK", {} },
        { "CLEAN MONO PLUCK", {} },
        { "LIGHT KEYS", {} },
        { "SOFT THIN PLUCK", {} },
        { "CLEAN LIGHT PLUCK", {} },
    };
}

// VEIL
std::vector<Preset> presets2504()
{
    return {
        { "METAL BELL", {} },
        { "SILK BRASS PAD", {} },
        { "VELVET PAD", {} },
        { "FAT SWELL", {} },
        { "DUSTY PLUCK", {} },
        { "GLASS WASH SWELL", {} },
        { "WIDE STRING SWELL", {} },
        { "EVOLVING SWELL", {} },
        { "LONG BRASS PAD", {} },
        { "MOVING WASH SWELL", {} },
        { "THIN MELLOW PLUCK", {} },
        { "VELVET STRING SWELL", {} },
        { "DRIFTING STRING PAD", {} },
        { "SLOW BELL", {} },
        { "NARROW SWELL", {} },
        { "BREATHY WASH SWELL", {} },
        { "AIRY SWELL", {} },
        { "SMOKE BELL", {} },
        { "SMOOTH SWELL", {} },
        { "PULSING SWELL", {} },
        { "WIDE SWELL", {} },
        { "STEADY SWELL", {} },
        { "CLEAN FX", {} },
        { "THIN SWELL", {} },
    };
}

// CHAOS BASS
std::vector<Preset> presets2701()
{
    return {
        { "DARK SINE SUB BASS",
          {
              { "WAVE", 5 },
              { "FOLD", 0 },
              { "B MIX", 0 },
              { "CROSS", 0 },
              { "SUB", 90 },
              { "DEPTH", 15 },
              { "PUNCH", 30 },
              { "CUTOFF", 50 },
              { "MODE", 112 },
              { "SUB OSC:WAVE", 12 },
          } },
        { "DARK ROUND SUB BASS", {} },
        { "SOFT SINE SUB BASS", {} },
        { "MOVING SOFT SUB BASS", {} },
        { "MUDDY SINE SUB BASS", {} },
        { "PULSING SINE SUB BASS", {} },
        { "DRIFTING SUB BASS", {} },
        { "SMOKE BASS", {} },
        { "CLEAN SINE SUB BASS", {} },
        { "PULSING SOFT SINE SUB BASS", {} },
        { "PULSING DARK SUB BASS", {} },
        { "ROUND SOFT SUB BASS", {} },
        { "PULSING LONG SUB BASS", {} },
    };
}

// ADDITIVE BASS
std::vector<Preset> presets2702()
{
    return {
        { "MONO SINE SUB BASS", {} },
        { "SMOOTH SINE SUB BASS", {} },
        { "HEAVY SUB BASS", {} },
        { "SHORT MELLOW BASS", {} },
        { "LIGHT SHORT BASS", {} },
        { "SLOW DARK SUB BASS", {} },
        { "DARK ROUND SINE SUB BASS", {} },
        { "FULL BASS", {} },
        { "MONO MELLOW BASS", {} },
        { "DARK CLEAN SUB BASS", {} },
        { "PULSING BASS", {} },
        { "LONG BASS", {} },
        { "DARK LONG SUB BASS", {} },
        { "SUSTAINED BASS", {} },
    };
}

// VOLQ
std::vector<Preset> presets2703()
{
    return {
        { "VELVET SWELL",
          {
              { "#79", 40 },
              { "#207", 43 },
              { "SOURCE", 0 },
              { "POS", 85 },
              { "UNISON", 24 },
              { "DETUNE", 22 },
              { "MODEL", 45 },
              { "CUTOFF", 64 },
              { "RESO", 30 },
              { "ENV", 87 },
              { "F DEC", 62 },
              { "F SUS", 20 },
              { "DECAY", 80 },
              { "SUSTN", 100 },
              { "RELEAS", 55 },
              { "SUB OSC:WAVE", 64 },
              { "SUB OSC:OCTAVE", 64 },
              { "SUB OSC:HEAT", 80 },
              { "SUB FILTER:CUTOFF", 48 },
              { "SUB FILTER:RESO", 55 },
              { "SUB FILTER:BASS", 115 },
              { "SUB FILTER:ENV", 92 },
              { "SUB FILTER:DRIVE", 60 },
              { "SUB ENV:F DEC", 62 },
              { "SUB ENV:F SUS", 15 },
              { "SUB ENV:RELEAS", 55 },
              { "SUB OSC:FADE", 127 },
              { "MIX:S LEV", 100 },
          } },
        { "MOVING SWELL", {} },
        { "ROUND SWELL", {} },
        { "EVOLVING BASS", {} },
        { "DRIFTING PAD", {} },
        { "WARM SWELL", {} },
        { "DULL SWELL", {} },
        { "CLEAN SWELL", {} },
        { "MELLOW SWELL", {} },
        { "EVOLVING SINE SUB BASS", {} },
        { "SILK FLUTE LEAD", {} },
        { "SMOKE WASH PAD", {} },
        { "PULSING WASH SWELL", {} },
        { "NARROW SUB BASS", {} },
        { "FAT SUB BASS", {} },
        { "SUSTAINED SUB BASS", {} },
        { "DULL SINE SUB BASS", {} },
        { "DARK SUSTAINED SUB BASS", {} },
        { "ROUND STEADY BASS", {} },
        { "DETUNED SINE SUB BASS", {} },
        { "PULSING VOX SWELL", {} },
        { "WIDE VOX SWELL", {} },
        { "WIDE PULSING WASH SWELL", {} },
        { "PULSING DULL SWELL", {} },
        { "DARK SLOW EVOLVING SUB BASS", {} },
        { "PULSING DARK SLOW SUB BASS", {} },
        { "ROUND DRIFTING SINE SUB BASS", {} },
        { "DARK SLOW LONG SUB BASS", {} },
        { "SUSTAINED SINE SUB BASS", {} },
        { "DARK STEADY SUB BASS", {} },
        { "SWEEPING MONO SUB BASS", {} },
        { "PULSING DARK SOFT SUB BASS", {} },
        { "DARK SLOW MONO SUB BASS", {} },
        { "DARK SLOW PULSING SUB BASS", {} },
        { "DARK PULSING SOFT SUB BASS", {} },
        { "PULSING NARROW SUB BASS", {} },
        { "DARK THICK SUB BASS", {} },
        { "MUDDY DRIFTING SINE SUB BASS", {} },
        { "MUDDY MONO SINE SUB BASS", {} },
        { "LONG SAW SUB BASS", {} },
        { "MUDDY THICK SUB BASS", {} },
        { "MUDDY CLEAN SINE SUB BASS", {} },
        { "LONG CLEAN SINE SUB BASS", {} },
        { "DARK MONO PULSING SUB BASS", {} },
        { "MUDDY NARROW SUB BASS", {} },
        { "ROUND SAW SUB BASS", {} },
        { "PULSING NARROW SINE SUB BASS", {} },
        { "MOVING FM SUB BASS", {} },
        { "DARK LONG PULSING SUB BASS", {} },
        { "SUSTAINED SAW SUB BASS", {} },
        { "DETUNED SUB BASS", {} },
        { "SOFT DARK BASS", {} },
        { "THICK LONG SUB BASS", {} },
        { "THICK EVOLVING SUB BASS", {} },
        { "CLEAN DRIFTING SUB BASS", {} },
        { "SLOW NARROW SUB BASS", {} },
        { "STEADY WASH SWELL", {} },
        { "SILK STRING SWELL", {} },
        { "STEADY DULL SWELL", {} },
        { "VELVET VOX SWELL", {} },
        { "THIN VOX SWELL", {} },
        { "PULSING SMOOTH SWELL", {} },
        { "DEEP REED SWELL", {} },
        { "WIDE BELL PAD", {} },
        { "EVOLVING STRING SWELL", {} },
        { "MELLOW BRASS PAD", {} },
        { "DEEP SWELL", {} },
        { "WIDE SAW PAD", {} },
        { "DETUNED SAW PAD", {} },
        { "WIDE LIGHT SWELL", {} },
        { "SUSTAINED WASH PAD", {} },
        { "THIN SMOOTH SWELL", {} },
        { "STEADY SMOOTH SWELL", {} },
        { "WIDE STEADY SWELL", {} },
        { "SILK SWELL", {} },
        { "LONG BELL PAD", {} },
        { "DARK BRASS SWELL", {} },
        { "WIDE DRIFTING SWELL", {} },
        { "LIGHT STRING SWELL", {} },
        { "THIN DRIFTING SWELL", {} },
        { "MOVING WARM SWELL", {} },
        { "CLEAN SAW SWELL", {} },
        { "WIDE STEADY WASH SWELL", {} },
        { "WIDE LIGHT WASH SWELL", {} },
        { "PULSING ROUND SWELL", {} },
        { "WIDE MELLOW WASH SWELL", {} },
        { "DEEP PAD", {} },
    };
}

// SPECTRAL
std::vector<Preset> presets2705()
{
    return {
        { "MELLOW CLEAN PLUCK", {} },
        { "THIN MONO PLUCK", {} },
        { "LIGHT SWELL", {} },
        { "PULSING KEYS", {} },
        { "EVOLVING THIN SWELL", {} },
        { "LONG PAD", {} },
        { "SMOOTH KEYS", {} },
        { "DARK SWELL", {} },
        { "VELVET HUM DRONE", {} },
        { "LONG LEAD", {} },
        { "MONO KEYS", {} },
        { "MONO SWELL", {} },
        { "MELLOW BELL", {} },
        { "DULL KEYS", {} },
        { "LONG DARK KEYS", {} },
    };
}

// RUMBLE
std::vector<Preset> presets2802()
{
    return {
        { "SLOW LONG SUB BASS", {} },
        { "RINGING SUB BASS", {} },
        { "MOVING LONG SUB BASS", {} },
        { "SLOW MOVING SUB BASS", {} },
        { "SOFT MUDDY SUB BASS", {} },
        { "SLOW MUDDY SUB BASS", {} },
        { "MOVING MUDDY SUB BASS", {} },
        { "SLOW SWEEPING SUB BASS", {} },
        { "SLOW SUSTAINED SUB BASS", {} },
        { "MOVING MONO SUB BASS", {} },
        { "SLOW MONO SUB BASS", {} },
        { "MONO MUDDY SUB BASS", {} },
        { "DARK RINGING SUB BASS", {} },
    };
}

// RURIVIZE
std::vector<Preset> presets2803()
{
    return {
        { "WIDE WASH SWELL", {} },
        { "THIN PAD", {} },
        { "SILK PAD", {} },
        { "DARK CLEAN SWELL", {} },
        { "WIDE PULSE", {} },
        { "EVOLVING WASH SWELL", {} },
        { "PULSING WASH PAD", {} },
        { "BREATHY SWELL", {} },
        { "DRIFTING SWELL", {} },
        { "VELVET WASH SWELL", {} },
        { "MELLOW WASH SWELL", {} },
        { "ROUND SINE BASS", {} },
        { "WIDE PAD", {} },
        { "SWEEPING SWELL", {} },
    };
}

// ZUZAZ UVAV
std::vector<Preset> presets2804()
{
    return {
        { "ROUND LONG BASS", {} },
        { "DARK LONG SINE SUB BASS", {} },
        { "LONG AIRY BASS", {} },
        { "DARK SMOOTH SUB BASS", {} },
        { "SOFT DARK SINE SUB BASS", {} },
        { "ROUND LONG SUB BASS", {} },
        { "VELVET SUB BASS", {} },
        { "DARK CLEAN SINE SUB BASS", {} },
        { "LONG SOFT SUB BASS", {} },
        { "SMOOTH BASS", {} },
        { "DARK MONO SINE SUB BASS", {} },
        { "ROUND LONG SINE SUB BASS", {} },
        { "DARK SMOOTH SINE SUB BASS", {} },
        { "THIN BASS", {} },
        { "DRIFTING BASS", {} },
        { "STEADY BASS", {} },
        { "ROUND MUDDY SUB BASS", {} },
        { "ROUND CLEAN SINE SUB BASS", {} },
    };
}

// VEDIZARU
std::vector<Preset> presets2805()
{
    return {
        { "MOVING WASH DRONE", {} },
        { "LONG MUDDY SUB BASS", {} },
        { "DUSTY WASH DRONE", {} },
        { "METAL WASH DRONE", {} },
        { "THICK SUB BASS", {} },
        { "LONG DULL SUB BASS", {} },
        { "LIGHT HUM DRONE", {} },
        { "MELLOW WASH DRONE", {} },
        { "PULSING ROUND SUB BASS", {} },
        { "NIGHT HUM DRONE", {} },
        { "MOVING DRONE", {} },
        { "WIDE DRONE", {} },
    };
}

// SUPER ENS
std::vector<Preset> presets2815()
{
    return {
        { "MOVING THIN SWELL", {} },
        { "LIGHT WASH SWELL", {} },
        { "PULSING WIDE SWELL", {} },
        { "PULSING DARK SWELL", {} },
        { "THIN CLEAN SWELL", {} },
        { "WIDE PLUCK", {} },
        { "MOVING WIDE SWELL", {} },
        { "ROUND NARROW SWELL", {} },
        { "SMOOTH WASH SWELL", {} },
        { "WIDE EVOLVING SWELL", {} },
        { "PULSING MELLOW SWELL", {} },
        { "MONO THIN SWELL", {} },
        { "MOVING MELLOW SWELL", {} },
        { "THIN WASH SWELL", {} },
    };
}

// FM
std::vector<Preset> presets2816()
{
    return {
        { "MELLOW PAD", {} },
        { "LONG CLEAN KEYS", {} },
        { "NIGHT LEAD", {} },
        { "DARK CLEAN KEYS", {} },
        { "STEADY MELLOW SWELL", {} },
        { "WOOD DULL PLUCK", {} },
        { "BRIGHT PING KEYS", {} },
        { "HOLLOW VOX SWELL", {} },
        { "DUSTY LIGHT PLUCK", {} },
        { "THIN MONO KEYS", {} },
        { "STEADY THIN SWELL", {} },
        { "SOFT BRASS PAD", {} },
        { "ROUND DULL SUB BASS", {} },
        { "CLEAN MELLOW SWELL", {} },
        { "SOFT STEADY SUB BASS", {} },
        { "LONG CLEAN LEAD", {} },
    };
}

// CHIMERA
std::vector<Preset> presets2819()
{
    return {
        { "SLOW MOVING BASS", {} },
        { "VELVET BASS", {} },
        { "SLOW LONG BASS", {} },
        { "MOVING DUSTY BASS", {} },
        { "SLOW EVOLVING BASS", {} },
        { "FALLING BASS", {} },
        { "DUSTY LONG BASS", {} },
        { "AMBER BASS", {} },
        { "FALLING METAL BASS", {} },
        { "DEEP SINE BASS", {} },
        { "SOFT CLEAN SUB BASS", {} },
        { "DARK SLOW SINE SUB BASS", {} },
        { "SLOW MONO BASS", {} },
        { "SLOW MELLOW BASS", {} },
        { "ROUND MOVING BASS", {} },
        { "CLEAN BASS", {} },
    };
}

// RUVER
std::vector<Preset> presets2838()
{
    return {
        { "SUSTAINED PAD", {} },
        { "DARK PLUCK 2", {} },
        { "EVOLVING BRASS LEAD", {} },
        { "MOVING DARK PLUCK", {} },
        { "THIN BRASS PAD", {} },
        { "SMOOTH PULSE", {} },
        { "PULSING PAD", {} },
        { "SMOOTH DARK PLUCK", {} },
        { "DULL PAD", {} },
        { "IRON SUB BASS", {} },
        { "DULL SMOOTH PLUCK", {} },
        { "SOFT PULSE", {} },
        { "MELLOW PULSE", {} },
        { "CLEAN PAD", {} },
        { "DARK PAD", {} },
        { "PULSING DARK KEYS", {} },
        { "ROUND THUMP SUB", {} },
        { "WARM WOOD KEYS", {} },
        { "HOLLOW WOOD DRUM", {} },
        { "RINGING BELL TONE", {} },
        { "HOLLOW REED KEYS", {} },
        { "RESONANT BAND PLUCK", {} },
        { "DRIFTING BLOOM PAD", {} },
        { "DRY WOOD KNOCK", {} },
        { "FM CLANG BELL", {} },
        { "WARM TAPE KEYS", {} },
        { "ENDLESS DRIFTING DRONE", {} },
        { "CRUSHED SNAP KEYS", {} },
        { "VOWEL BAND BELL", {} },
        { "HIGH SHIMMER TINE", {} },
        { "HOLLOW ORGAN PAD", {} },
        { "VOCAL VOWEL PAD", {} },
        { "SMOOTH RUBBER BASS", {} },
        { "HUGE RINGING WASH", {} },
        { "SLOW RISING SWELL", {} },
        { "LIGHT TINE PLUCK", {} },
        { "TUNED PING DRUM", {} },
    };
}

struct KindPresets
{
    std::uint16_t kind;
    std::vector<Preset> presets;
};

const std::vector<KindPresets>& allPresets()
{
    static const std::vector<KindPresets> all {
        { 28, presets28() }, // VOD-B2
        { 2007, presets2007() }, // PULSE
        { 2101, presets2101() }, // FIELD
        { 2103, presets2103() }, // PHASE
        { 2104, presets2104() }, // ORGANISM
        { 2402, presets2402() }, // GURGLE
        { 2403, presets2403() }, // CHIRP
        { 2404, presets2404() }, // SNARL
        { 2501, presets2501() }, // DUB
        { 2502, presets2502() }, // PRISM
        { 2504, presets2504() }, // VEIL
        { 2701, presets2701() }, // CHAOS BASS
        { 2702, presets2702() }, // ADDITIVE BASS
        { 2703, presets2703() }, // VOLQ
        { 2705, presets2705() }, // SPECTRAL
        { 2802, presets2802() }, // RUMBLE
        { 2803, presets2803() }, // RURIVIZE
        { 2804, presets2804() }, // ZUZAZ UVAV
        { 2805, presets2805() }, // VEDIZARU
        { 2815, presets2815() }, // SUPER ENS
        { 2816, presets2816() }, // FM
        { 2819, presets2819() }, // CHIMERA
        { 2838, presets2838() }, // RUVER
    };
    return all;
}

// Built during static initialisation, before any machine exists.
[[maybe_unused]] const std::vector<KindPresets>& builtAtStart = allPresets();
} // namespace

const std::vector<Preset>* presetsFor (std::uint16_t kind)
{
    for (const KindPresets& entry : allPresets())
        if (entry.kind == kind)
            return &entry.presets;
    return nullptr;
}

namespace
{
std::string_view textOf (const char* text)
{
    return text != nullptr ? std::string_view (text) : std::string_view();
}

// "#" and a decimal number below 328; false for anything else.
bool wideIndexOf (const char* digits, unsigned& index)
{
    if (*digits == 0)
        return false;
    unsigned n = 0;
    for (; *digits != 0; ++digits)
    {
        if (*digits < '0' || *digits > '9')
            return false;
        n = n * 10 + (unsigned) (*digits - '0');
        if (n >= kWideParams)
            return false;
    }
    index = n;
    return true;
}

// Writes the value into the first knob of that name, visiting the panels in
// order; with a panel name only the panels of that name take part.
bool placeByName (const Machine& machine, unsigned panels, const std::string_view* panelName, std::string_view knob,
                  std::uint8_t value, Wide& wide)
{
    for (unsigned panel = 0; panel < panels; ++panel)
    {
        if (panelName != nullptr && textOf (machine.panelName (panel)) != *panelName)
            continue;
        const ParamInfo* infos = machine.panelInfos (panel);
        if (infos == nullptr)
            continue;
        for (unsigned j = 0; j < kKnobsPerPanel; ++j)
        {
            if (infos[j].name != nullptr && knob == infos[j].name)
            {
                wide[kKnobsPerPanel * panel + j] = value;
                return true;
            }
        }
    }
    return false;
}
} // namespace

Wide resolve (const Machine& machine, const Preset& preset, std::string* unknown)
{
    Wide wide = machine.wideDefaults();
    unsigned panels = machine.panelCount();
    if (panels == 0)
        panels = 1;
    if (panels > kMaxPanels)
        panels = kMaxPanels;

    for (const Setting& setting : preset.settings)
    {
        const char* key = setting.key != nullptr ? setting.key : "";
        const std::uint8_t value = setting.value > 127 ? 127 : setting.value;
        bool placed = false;

        if (key[0] == '#')
        {
            unsigned index = 0;
            if (wideIndexOf (key + 1, index))
            {
                wide[index] = value;
                placed = true;
            }
        }
        else if (const char* colon = std::strchr (key, ':'))
        {
            const std::string_view panelName (key, (std::size_t) (colon - key));
            placed = placeByName (machine, panels, &panelName, colon + 1, value, wide);
        }
        else
        {
            placed = placeByName (machine, panels, nullptr, key, value, wide);
        }

        if (! placed && unknown != nullptr)
        {
            if (! unknown->empty())
                *unknown += ' ';
            *unknown += key;
        }
    }
    return wide;
}
} // namespace factory
} // namespace engine
