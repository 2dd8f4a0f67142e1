// Stand-ins for the places of the project document that their own topics fill
// later (the arrangement, the sample pool, the filter desk, zuradovura assets).
// Until then an element read from a document is kept as it came and written back
// unchanged, so nothing a document carries is lost by a load and a save.

#include "processor/PluginProcessor.h"

namespace
{
void keep (std::unique_ptr<juce::XmlElement>& kept, const juce::XmlElement& root, const char* tag)
{
    const auto* element = root.getChildByName (tag);
    kept = element != nullptr ? std::make_unique<juce::XmlElement> (*element) : nullptr;
}
} // namespace

void Processor::writeComposeXml (juce::XmlElement& root) const
{
    root.addChildElement (keptCompose != nullptr ? new juce::XmlElement (*keptCompose) : new juce::XmlElement ("COMPOSE"));
}

void Processor::readComposeXml (const juce::XmlElement& root) { keep (keptCompose, root, "COMPOSE"); }
void Processor::dropArrangerRuntime() {}
bool Processor::arrangementUnsaved() const { return false; }

void Processor::writePoolXml (juce::XmlElement& root, bool) const
{
    if (keptPool != nullptr && keptPool->getNumChildElements() > 0)
        root.addChildElement (new juce::XmlElement (*keptPool));
}

void Processor::readPoolXml (const juce::XmlElement& root) { keep (keptPool, root, "pool"); }

void Processor::writeFilterDesk (juce::XmlElement& root) const
{
    if (keptFilterDesk != nullptr)
        root.addChildElement (new juce::XmlElement (*keptFilterDesk));
}

void Processor::readFilterDesk (const juce::XmlElement& root) { keep (keptFilterDesk, root, "FILTERDESK"); }
void Processor::loadZuradovuraAsset (std::uint64_t) {}
