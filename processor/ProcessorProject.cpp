#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

bool Processor::noteEdit()
{
    const bool was = edited.exchange (true);
    editCount.fetch_add (1);
    return was;
}

bool Processor::isProjectParameter (const juce::String& id)
{
    for (const char* macro : { "sphere_", "stutter_", "bend_", "throw_", "field_", "ghost_", "gravity_", "collapse_" })
        if (id.startsWith (macro))
            return false;
    for (const char* global : { "tempo", "gain", "midiMode", "energy", "color", "envScale", "lfoScale", "globalTranspose" })
        if (id == global)
            return true;
    if (id.startsWith ("master_finish_") || id.startsWith ("master_fin_"))
        return true;
    return id.startsWith ("mst_");
}

Processor::ProjectParamWatch::~ProjectParamWatch() = default;

void Processor::ProjectParamWatch::reset (const juce::Array<juce::AudioProcessorParameter*>& params)
{
    count = params.size();
    values = std::make_unique<std::atomic<float>[]> (static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t> (i)].store (params[i]->getValue());
}

void Processor::ProjectParamWatch::parameterValueChanged (int index, float value)
{
    // Any thread may land here (host automation on the audio thread): atomics only.
    if (index >= 0 && index < count && values[static_cast<std::size_t> (index)].exchange (value) == value)
        return;
    processor.projectDirty.store (true);
    processor.projectChanges.fetch_add (1);
}

void Processor::watchProjectParameters()
{
    unwatchProjectParameters();
    const auto& params = getParameters();
    projectParamWatch.reset (params);
    for (auto* param : params)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
            if (isProjectParameter (withId->paramID))
                param->addListener (&projectParamWatch);
}

void Processor::unwatchProjectParameters()
{
    for (auto* param : getParameters())
        param->removeListener (&projectParamWatch);
}

void Processor::setProjectSaver (const void* owner, ProjectSaver saver)
{
    projectSaverOwner = owner;
    projectSaver = std::move (saver);
}

void Processor::clearProjectSaver (const void* owner)
{
    if (owner != projectSaverOwner)
        return;
    projectSaverOwner = nullptr;
    projectSaver = nullptr;
}

Processor::QuestionLauncher Processor::defaultQuestionLauncher()
{
    return [] (const juce::String& title, const juce::String& message, const juce::StringArray& buttons,
               std::function<void (int)> answer) {
        juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, buttons[0], buttons[1],
                                               buttons[2], nullptr,
                                               juce::ModalCallbackFunction::create ([answer = std::move (answer)] (int result) {
                                                   answer (result);
                                               }));
    };
}

void Processor::askBeforeReplacing (std::function<void()> proceed, std::function<void()> cancelled)
{
    // A request made while the question is open waits for its turn rather than
    // being dropped: its caller may be holding something (a launch) until it runs.
    if (askingToReplace)
    {
        waitingToReplace.push_back ({ std::move (proceed), std::move (cancelled) });
        return;
    }

    // With no saver the question is still asked: proceeding at once would throw the edits away unseen.
    if (! projectDirty.load())
    {
        if (proceed)
            proceed();
        return;
    }

    askingToReplace = true;
    const auto name = projectName.isEmpty() ? juce::String ("UNTITLED") : projectName;
    std::weak_ptr<int> alive = aliveToken;

    auto answer = [this, alive, proceed = std::move (proceed), cancelled = std::move (cancelled)] (int result) {
        if (alive.expired())
            return;
        if (result == 1 && projectSaver)
        {
            auto saver = projectSaver;
            saver ([this, alive, proceed, cancelled] (bool saved) {
                if (alive.expired())
                    return;
                askingToReplace = false;
                if (saved)
                    proceed();
                else if (cancelled)
                    cancelled();
                finishQuestion();
            });
            return;
        }
        askingToReplace = false;
        if (result == 2)
            proceed();
        else if (cancelled)
            cancelled();
        finishQuestion();
    };

    questionLauncher ("Unsaved changes", "Save changes to " + name + "?", { "Save", "Don't Save", "Cancel" }, std::move (answer));
}

void Processor::finishQuestion()
{
    // The next waiting request is asked in its turn: it proceeds without a
    // question when the first answer left nothing unsaved.
    if (askingToReplace || waitingToReplace.empty())
        return;
    auto next = std::move (waitingToReplace.front());
    waitingToReplace.pop_front();
    askBeforeReplacing (std::move (next.proceed), std::move (next.cancelled));
}
