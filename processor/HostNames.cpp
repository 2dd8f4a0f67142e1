#include "processor/HostNames.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using Words = std::vector<juce::String>;

bool isNumberWord (const juce::String& word)
{
    return word.isNotEmpty() && word.containsOnly ("0123456789.");
}

bool isVowel (juce::juce_wchar c)
{
    return juce::String ("aeiouAEIOU").containsChar (c);
}

juce::String joined (const Words& words)
{
    juce::String out;
    for (const auto& w : words)
    {
        if (out.isNotEmpty())
            out << ' ';
        out << w;
    }
    return out;
}

int joinedLength (const Words& words)
{
    int n = words.empty() ? 0 : static_cast<int> (words.size()) - 1;
    for (const auto& w : words)
        n += w.length();
    return n;
}

// "Track 1" -> "T1", "Panel 12" -> "P12", "Knob 3" -> "K3", "Page 2" -> "P2".
const char* codeOf (const juce::String& word)
{
    const auto lower = word.toLowerCase();
    if (lower == "track")
        return "T";
    if (lower == "panel" || lower == "page")
        return "P";
    if (lower == "knob")
        return "K";
    return nullptr;
}

void mergeCodes (Words& words)
{
    std::size_t i = 0;
    while (i + 1 < words.size())
    {
        if (const char* code = codeOf (words[i]); code != nullptr && isNumberWord (words[i + 1]))
        {
            words[i] = juce::String (code) + words[i + 1];
            words.erase (words.begin() + static_cast<std::ptrdiff_t> (i) + 1);
            continue; // the merged word meets its new neighbour
        }
        ++i;
    }
}

// "MFX", or "T" followed by a number ("T1", "T12"): the part of the name that
// tells parameters apart and must survive shortening.
bool isProtected (const juce::String& word)
{
    return word == "MFX" || (word.startsWithChar ('T') && isNumberWord (word.substring (1)));
}

// Drops one letter of the longest word (the last of equally long ones):
// its last vowel after the first letter, or else its last letter. False when
// no word may be shortened.
bool shortenOnce (Words& words, std::size_t firstFree)
{
    std::size_t chosen = words.size();
    int longest = 0;
    for (std::size_t i = firstFree; i < words.size(); ++i)
    {
        const auto& w = words[i];
        if (w.length() >= 4 && ! isNumberWord (w) && w.length() >= longest)
        {
            longest = w.length();
            chosen = i;
        }
    }
    if (chosen == words.size())
        return false;

    auto& w = words[chosen];
    for (int i = w.length() - 1; i >= 1; --i)
    {
        if (isVowel (w[i]))
        {
            w = w.substring (0, i) + w.substring (i + 1);
            return true;
        }
    }
    w = w.dropLastCharacters (1);
    return true;
}

int decimalDigits (int n)
{
    int d = 1;
    while (n >= 10)
    {
        n /= 10;
        ++d;
    }
    return d;
}
} // namespace

std::set<juce::String>& HostNames::taken()
{
    thread_local std::set<juce::String> names;
    return names;
}

const char* HostNames::abbreviation (const juce::String& word)
{
    // Built once; magic statics make the first use safe from any thread.
    static const std::unordered_map<std::string, const char*> table {
        { "delay", "Dly" },        { "reverb", "Rev" },       { "filter", "Flt" },     { "finish", "Fin" },
        { "flagship", "Flag" },    { "feedback", "Fdbk" },    { "diffusion", "Diff" }, { "diffuse", "Diff" },
        { "sample", "Smp" },       { "synth", "Syn" },        { "balance", "Bal" },    { "handoff", "Hand" },
        { "interact", "Intr" },    { "motion", "Mot" },       { "module", "Mod" },     { "parallel", "Par" },
        { "switch", "Sw" },        { "dynamics", "Dyn" },     { "sound", "Snd" },      { "character", "Char" },
        { "release", "Rel" },      { "attack", "Atk" },       { "transient", "Trn" },  { "sustain", "Sus" },
        { "threshold", "Thr" },    { "ratio", "Ratio" },      { "makeup", "Mkup" },    { "ceiling", "Ceil" },
        { "volume", "Vol" },       { "macro", "Mc" },         { "master", "Mst" },     { "intensity", "Inten" },
        { "inertia", "Inert" },    { "capture", "Capt" },     { "height", "Hgt" },     { "sweep", "Swp" },
        { "custom", "Cust" },      { "retired", "Old" },      { "(unused)", "Unused" }, { "stereo", "Ster" },
        { "track", "T" },          { "mixer", "Mix" },        { "compressor", "Cmp" }, { "limiter", "Lim" },
        { "width", "Wid" },        { "depth", "Dep" },        { "engine", "Eng" },     { "offset", "Ofs" },
        { "highcut", "HiCut" },    { "lowcut", "LoCut" },     { "decay", "Decay" },    { "cutoff", "Cutoff" },
        { "resonance", "Res" },    { "gesture", "Gest" },     { "transpose", "Transp" }, { "sensitivity", "Sens" },
        { "locked", "Lckd" },      { "auto", "Auto" },        { "gate", "Gate" },      { "shape", "Shp" },
    };
    const auto found = table.find (word.toLowerCase().toStdString());
    return found == table.end() ? nullptr : found->second;
}

void HostNames::begin()
{
    taken().clear();
}

juce::String HostNames::make (const juce::String& longName)
{
    auto text = longName.trim()
                    .replace ("MULTISHAPE band ", "Old B")
                    .replace (": ", " ")
                    .replace ("Mask FX ", "MFX ")
                    .replace ("(retired)", "Old");

    Words words;
    for (const auto& w : juce::StringArray::fromTokens (text, " ", ""))
        if (w.trim().isNotEmpty())
            words.push_back (w);

    mergeCodes (words);

    const std::size_t firstFree = (! words.empty() && isProtected (words.front())) ? 1 : 0;

    if (joinedLength (words) > kLength)
        for (std::size_t i = firstFree; i < words.size(); ++i)
            if (const char* a = abbreviation (words[i]))
                words[i] = a;

    auto result = joined (words);
    while (result.length() > kLength)
    {
        if (! shortenOnce (words, firstFree))
        {
            result = result.substring (0, kLength);
            break;
        }
        result = joined (words);
    }
    result = result.trim();

    auto& names = taken();
    if (names.count (result) != 0)
    {
        for (int n = 2;; ++n)
        {
            const auto candidate = result.substring (0, kLength - decimalDigits (n)).trimEnd() + juce::String (n);
            if (names.count (candidate) == 0)
            {
                result = candidate;
                break;
            }
        }
    }
    names.insert (result);
    return result;
}
