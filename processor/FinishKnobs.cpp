#include "processor/FinishKnobs.h"

#include "fx/finish/Parameters.h"
#include "processor/FxParam.h"
#include "processor/HostParams.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr unsigned kSc = 8;
constexpr unsigned kCompType = 9;
constexpr int kFirstTrackListened = 1; // SC on "T1"
constexpr int kPump = 7;
} // namespace

void addFinishKnob (juce::AudioProcessorValueTreeState::ParameterLayout& layout, unsigned track, unsigned knob)
{
    const FxParam p = Processor::finishParam (knob);
    const auto id = Processor::stageParamId (static_cast<int> (track), p);
    const auto prefix = "T" + juce::String (track + 1);

    int choiceDefault = -1;
    if (knob == kSc && track != 0)
        choiceDefault = kFirstTrackListened;
    else if (knob == kCompType)
        choiceDefault = kPump;

    addFinishKnobNamed (layout, id, prefix, knob, false, choiceDefault);
}

void addFinishKnobNamed (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                         const juce::String& prefix, unsigned knob, bool maskDefaults, int choiceDefault)
{
    namespace finish = qv::fx::finish;

    const auto name = prefix + " Finish " + finish::frontPanelName (knob / 8) + " " + finish::frontName (knob);
    const juce::ParameterID pid { id, 1 };

    if (const unsigned n = finish::frontChoiceCount (knob); n > 0)
    {
        auto front = finish::defaultFront();
        juce::StringArray choices;
        for (unsigned j = 0; j < n; ++j)
        {
            front[knob] = static_cast<float> (j);
            choices.add (finish::frontValueText (front, knob));
        }
        const int index = choiceDefault >= 0 ? choiceDefault : static_cast<int> (finish::frontDefault (knob));
        layout.add (std::make_unique<HostChoice> (pid, name, choices, index));
        return;
    }

    // A mask rack's finish starts clean: no drive, compression or limiting.
    const bool zeroed = maskDefaults && (knob == 1 || knob == 6 || knob == 13);
    layout.add (std::make_unique<HostFloat> (pid, name, juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f),
                                             zeroed ? 0.0f : finish::frontDefault (knob),
                                             juce::AudioParameterFloatAttributes()));
}
