// Project files: the state block compressed with gzip at level 9. A save writes a
// temporary file beside the target and renames it over the target, so a failed
// save never leaves half a project behind; an open inflates at most a fixed size
// and checks the stream's own length and checksum.

#include "processor/PluginProcessor.h"

#include "support/Log.h"

#include <array>

namespace
{
std::uint32_t crc32Of (const std::uint8_t* data, std::size_t size)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t littleEndianAt (const std::uint8_t* p)
{
    return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8)
         | (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
}
} // namespace

juce::String Processor::projectBlockOf (const juce::MemoryBlock& file, juce::MemoryBlock& block, std::size_t limit)
{
    const auto* bytes = static_cast<const std::uint8_t*> (file.getData());
    const auto size = file.getSize();
    if (size <= 15 || bytes[0] != 0x1F || bytes[1] != 0x8B)
    {
        block = file;
        return {};
    }

    juce::MemoryInputStream source (file, false);
    juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);
    juce::MemoryBlock out;
    std::size_t used = 0;
    constexpr int chunk = 1 << 16;
    for (;;)
    {
        out.ensureSize (used + chunk);
        const int n = inflater.read (static_cast<char*> (out.getData()) + used, chunk);
        if (n <= 0)
            break;
        used += static_cast<std::size_t> (n);
        if (used > limit)
            return "damaged"; // larger than any project may inflate to
    }
    out.setSize (used);

    // The stream ends with the checksum and length of what it holds: a broken or cut-off stream doesn't match them.
    const auto* trailer = bytes + size - 8;
    if (used < 16 || crc32Of (static_cast<const std::uint8_t*> (out.getData()), used) != littleEndianAt (trailer)
        || static_cast<std::uint32_t> (used) != littleEndianAt (trailer + 4))
        return "damaged";
    block = std::move (out);
    return {};
}

bool Processor::saveProject (const juce::File& file)
{
    if (demoRunning)
        return false;

    juce::MemoryBlock state;
    {
        savingProject = true;
        const juce::ScopeGuard done { [this] { savingProject = false; } };
        getStateInformation (state);
    }

    bool written = false;
    {
        juce::TemporaryFile temporary (file);
        if (auto stream = temporary.getFile().createOutputStream())
        {
            bool fine = false;
            {
                juce::GZIPCompressorOutputStream gzip (*stream, 9, juce::GZIPCompressorOutputStream::windowBitsGZIP);
                fine = gzip.write (state.getData(), state.getSize());
                gzip.flush();
            }
            stream->flush();
            fine = fine && stream->getStatus().wasOk();
            stream.reset();
            written = fine && temporary.overwriteTargetFileWithTemporary();
        }
    }

    if (! written)
    {
        report::log ("error", "could not save the project " + file.getFileName());
        return false;
    }
    report::log ("project", "saved " + file.getFileName());
    projectFile = file;
    projectName = file.getFileNameWithoutExtension().toUpperCase();
    projectDirty.store (false);
    savedRevision = projectChanges.load();
    return true;
}

bool Processor::loadProject (const juce::File& file)
{
    if (demoRunning)
        return false;
    report::log ("project", "open " + file.getFileName());
    const auto what = file.getFileNameWithoutExtension();
    if (! file.existsAsFile())
    {
        openFailed (what, "not found");
        return false;
    }
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        openFailed (what, "can't be read");
        return false;
    }
    juce::MemoryBlock block;
    if (const auto problem = projectBlockOf (bytes, block); problem.isNotEmpty())
    {
        openFailed (what, problem);
        return false;
    }
    if (const auto problem = stateProblem (block.getData(), static_cast<int> (block.getSize())); problem.isNotEmpty())
    {
        openFailed (what, problem);
        return false;
    }

    const auto previousFile = projectFile;
    projectFile = file;
    {
        openingProjectFile = true;
        const juce::ScopeGuard done { [this] { openingProjectFile = false; } };
        if (! restoreState (block.getData(), static_cast<int> (block.getSize())))
        {
            projectFile = previousFile;
            return false;
        }
    }
    projectName = file.getFileNameWithoutExtension().toUpperCase();
    projectDirty.store (false);
    savedRevision = projectChanges.load();
    return true;
}
