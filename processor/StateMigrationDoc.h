#pragma once

// The small document operations the version steps of the state migration are
// built from: PARAM lookups, lock-list tokens and the document walks. Used by
// the migration's own files only.

#include "processor/FxParam.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace migration
{
inline constexpr int kCurrentVersion = 45;

// Nearest integer, halves to even.
int roundEven (double v) noexcept;
// A value written into a lock list: six decimals.
juce::String sixDecimals (double v);

// ---- PARAM elements ("PARAMS" holds one "PARAM" per host parameter)
juce::XmlElement* paramsOf (juce::XmlElement& root);
juce::XmlElement* firstParam (juce::XmlElement* params, const juce::String& id);
juce::XmlElement* lastParam (juce::XmlElement* params, const juce::String& id);
// The first (or last) PARAM of the id, or a new one appended with that id.
juce::XmlElement& firstOrNewParam (juce::XmlElement& params, const juce::String& id);
juce::XmlElement& lastOrNewParam (juce::XmlElement& params, const juce::String& id);
void setFirst (juce::XmlElement& params, const juce::String& id, double value);
void setLast (juce::XmlElement& params, const juce::String& id, double value);
// "value" of the first PARAM of the id; the fallback when there is none or it has no "value".
double readFirst (juce::XmlElement* params, const juce::String& id, double fallback);
bool hasValue (const juce::XmlElement* param) noexcept;

juce::String stageId (int track, int fx);
juce::String knobId (int track, int knob);
juce::String machineId (int track);

// ---- lock lists
struct Token
{
    juce::String text; // as written
    int fx = -1;       // -1: no number (no ":" after the first character)
    bool numbered = false;
    float value = 0.0f;
};
std::vector<Token> splitTokens (const juce::String& list);
juce::String joinTokens (const std::vector<Token>& tokens);
Token madeToken (int fx, double value);

// Ordered map form of a "stageLocks" list: later tokens of a number win,
// tokens without a number are skipped; writing removes the attribute when empty.
std::map<int, float> readLockMap (const juce::XmlElement& e);
void writeLockMap (juce::XmlElement& e, const std::map<int, float>& map);

// ---- walks: the root and its descendants in document order, never entering
// a "KAVRO" element below the root. The track comes from the nearest enclosing
// "track" element with an "index" attribute, -1 outside any. Without dormant,
// "dormant" elements are not entered and an element's own "track" attribute
// names its track (for that element only).
enum class Walk
{
    plain,
    noDormant
};
void walk (juce::XmlElement& root, Walk how, const std::function<void (juce::XmlElement&, int track)>& visit);
// Rewrites every "stageLocks" list: edit gets the tokens and returns whether it changed them.
void rewriteStageLocks (juce::XmlElement& root, const std::function<bool (std::vector<Token>&, int track)>& edit);

// Machine kinds of the "machineIds" tokens.
std::vector<int> machineIdsOf (const juce::XmlElement& root);
void writeMachineIds (juce::XmlElement& root, const std::vector<int>& ids);

// The wide defaults of a machine kind; false when the factory cannot make it.
bool wideDefaultsOf (std::uint16_t kind, std::array<std::uint8_t, 328>& out);
bool knobDefaultsOf (std::uint16_t kind, std::array<std::uint8_t, 8>& out, unsigned& panels);

// Machine list position of a kind; -1 when the kind is not listed.
int listedPosition (int kind);

// ---- the chain
struct Doc
{
    juce::XmlElement& root;
    juce::XmlElement* params;  // may be null
    std::array<std::uint16_t, 8> kinds {}; // filled by the machine-choice repair
};

// The steps up to the machine-choice repair and from it to version 27, and the rest.
void runEarlySteps (Doc& doc);
void repairMachineChoices (Doc& doc);
void runMiddleSteps (Doc& doc);
void runLateSteps (Doc& doc);

// Frame of one step: runs work when the version is at most limit, then
// records "migratedFrom" and raises the version to target.
void step (Doc& doc, int limit, int target, const std::function<void()>& work, bool firstStep = false);
} // namespace migration
