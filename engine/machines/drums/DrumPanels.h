#pragma once

// The knob descriptions of the drum machines' fixed panels: the KICK's BODY and
// ATTACK panels, both panels of ULTRA HH, ULTRA CLAP, ULTRA SNARE and ULTRA
// CYMBAL, and the LEVEL knob that every DAZIVAVIV model carries. Each panel is
// eight records built once, on first use, and only read afterwards; any thread
// may ask first.

#include "engine/ParamInfo.h"

namespace engine
{
namespace kick
{
extern const char* const g_bodyNames[9];   // "CIRCUIT" .. "MONO", by choice step
extern const char* const g_attackNames[7]; // "IMPULS" .. "RING"

const ParamInfo* bodyPanel();   // "BODY": MODEL PITCH CURVE LENGTH BODY COLOR DRIVE TONE
const ParamInfo* attackPanel(); // "ATTACK": MODEL PUNCH TONE DECAY KNOCK BITE COHERE SHAPE
} // namespace kick

namespace ultrahat
{
const ParamInfo* voicePanel();  // "VOICE": MODEL CHAR TONE DECAY COLOR FOCUS RING OPEN
const ParamInfo* detailPanel(); // "DETAIL": STICK BLEND TILT SPREAD DIRT WIDTH RATTLE CHOKE
} // namespace ultrahat

namespace ultraclap
{
const ParamInfo* clapPanel();   // "CLAP": MODEL TUNE SPREAD HANDS DECAY TONE ROOM SNAP
const ParamInfo* detailPanel(); // "DETAIL": HUMAN WIDTH BODY CUP DRIVE GATE DIST VEL
} // namespace ultraclap

namespace ultrasnare
{
const ParamInfo* snarePanel();  // "SNARE": MODEL TUNE DECAY SNAPPY HEAD WIRES TONE ROOM
const ParamInfo* detailPanel(); // "DETAIL": STICK POS DAMP FLAM DRIVE WIDTH GATE VEL
} // namespace ultrasnare

namespace ultracymbal
{
const ParamInfo* voicePanel();  // "VOICE": KIND CHAR TONE DECAY COLOR BLOOM BELL SIZZLE
const ParamInfo* detailPanel(); // "DETAIL": STICK BLEND EDGE SHIMMR SPREAD DIRT WIDTH GRAB
} // namespace ultracymbal

namespace dazivaviv
{
// The hit's level in dB, -24 to +6 with 0 dB at the centre: the eighth knob of
// every model's first panel.
const ParamInfo& levelKnob();
} // namespace dazivaviv
} // namespace engine
