#include "common/TestSupport.h"
#include "support/Log.h"

#include <gtest/gtest.h>

#include <regex>

using kavrotest::ScopedEnv;
using kavrotest::ScratchFolder;

namespace
{
const char* const kStamp = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}";

juce::StringArray linesOf (const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

bool matches (const juce::String& line, const std::string& pattern)
{
    return std::regex_match (line.toStdString(), std::regex (pattern));
}
} // namespace

// These first tests use the real environment switches, so they run before any test
// redirects the folders (ctest runs every test in a process of its own anyway).
TEST (LogEnvironment, WritesFormattedLinesIntoLogDir)
{
    ScratchFolder scratch;
    ScopedEnv noLog ("KAVRO_NO_LOG", nullptr);
    ScopedEnv dir ("KAVRO_LOG_DIR", scratch.folder().getFullPathName().toRawUTF8());

    EXPECT_FALSE (report::disabled());
    EXPECT_EQ (report::logFile(), scratch.file ("KAVRO.log"));

    report::log ("early", "held until the session starts");
    report::startSession ("Standalone", {});
    EXPECT_TRUE (report::sessionActive());
    EXPECT_EQ (scratch.folder().findChildFiles (juce::File::findFiles, false, "*.running").size(), 1);

    report::log ("project", "saved " + juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("song.kavro").getFullPathName());
    report::endSession();
    EXPECT_FALSE (report::sessionActive());
    EXPECT_TRUE (scratch.folder().findChildFiles (juce::File::findFiles, false, "*.running").isEmpty());

    const auto lines = linesOf (scratch.file ("KAVRO.log"));
    ASSERT_GE (lines.size(), 7);
    EXPECT_TRUE (matches (lines[0], std::string (kStamp) + "  launch    -{81}")) << lines[0];
    EXPECT_TRUE (matches (lines[1], std::string (kStamp) + "  launch    KAVRO [0-9.]+ beta [0-9]+, build .+")) << lines[1];
    EXPECT_TRUE (matches (lines[3], std::string (kStamp) + "  launch    Standalone")) << lines[3];
    EXPECT_TRUE (matches (lines[4], std::string (kStamp) + "  early     held until the session starts")) << lines[4];
    EXPECT_TRUE (matches (lines[5], std::string (kStamp) + "  project   saved ~/song\\.kavro")) << lines[5];
    EXPECT_TRUE (matches (lines[6], std::string (kStamp) + "  quit      clean")) << lines[6];
}

TEST (LogEnvironment, NoLogSwitchesOffOnlyForMeaningfulValues)
{
    struct Case
    {
        const char* value;
        bool off;
    };
    const Case cases[] = { { nullptr, false }, { "", false }, { "0", false }, { "0ff", false }, { "1", true }, { "yes", true } };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        const auto logDir = scratch.file ("logs");
        ScopedEnv noLog ("KAVRO_NO_LOG", c.value);
        ScopedEnv dir ("KAVRO_LOG_DIR", logDir.getFullPathName().toRawUTF8());

        EXPECT_EQ (report::disabled(), c.off) << (c.value ? c.value : "(unset)");
        report::startSession ("Standalone", {});
        report::log ("test", "a line");
        report::endSession();
        EXPECT_EQ (logDir.getChildFile ("KAVRO.log").existsAsFile(), ! c.off) << (c.value ? c.value : "(unset)");
    }
}

class Log : public ::testing::Test
{
protected:
    void SetUp() override
    {
        report::setFoldersForTest (scratch.file ("logs"), scratch.file ("crashes"), "/home/ann");
        report::setRotateBytesForTest (0);
    }

    void TearDown() override
    {
        while (report::sessionActive())
            report::endSession();
    }

    juce::StringArray logLines() const { return linesOf (scratch.file ("logs/KAVRO.log")); }

    ScratchFolder scratch;
};

TEST_F (Log, TagIsPaddedToEightAndLongerTagsStandWhole)
{
    report::startSession ("Standalone", {});
    report::log ("ab", "short");
    report::log ("longertag", "long");
    const auto lines = logLines();
    EXPECT_TRUE (lines[lines.size() - 2].contains ("  ab        short"));
    EXPECT_TRUE (lines[lines.size() - 1].contains ("  longertag  long"));
}

TEST_F (Log, AudioThreadLinesAreRefusedAndCounted)
{
    report::startSession ("Standalone", {});
    const auto written = report::linesWritten();
    const auto refused = report::refusedFromAudioThread();
    {
        report::AudioThread outer;
        {
            report::AudioThread inner;
            report::log ("audio", "never written");
        }
        EXPECT_TRUE (report::onAudioThread());
        report::log ("audio", "never written either");
    }
    EXPECT_FALSE (report::onAudioThread());
    EXPECT_EQ (report::refusedFromAudioThread(), refused + 2);
    EXPECT_EQ (report::linesWritten(), written);

    report::log ("audio", "from the message thread");
    EXPECT_EQ (report::refusedFromAudioThread(), refused + 2);
    EXPECT_EQ (report::linesWritten(), written + 1);
}

TEST_F (Log, PendingLinesAreCappedAndFollowTheHeader)
{
    for (int i = 0; i < 250; ++i)
        report::log ("early", "line " + juce::String (i));
    report::startSession ("Standalone", "");
    const auto lines = logLines();
    ASSERT_EQ (lines.size(), 4 + 200);
    EXPECT_TRUE (lines[4].endsWith ("early     line 0"));
    EXPECT_TRUE (lines[203].endsWith ("early     line 199"));
}

TEST_F (Log, RotationKeepsTwoOlderFiles)
{
    report::setRotateBytesForTest (1000);
    report::startSession ("Standalone", {});
    const auto filler = juce::String::repeatedString ("x", 100);
    for (int i = 0; i < 40; ++i)
        report::log ("fill", juce::String (i) + " " + filler);

    const auto dir = scratch.file ("logs");
    EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, false, "*.log").size(), 3);
    EXPECT_TRUE (dir.getChildFile ("KAVRO.1.log").existsAsFile());
    EXPECT_TRUE (dir.getChildFile ("KAVRO.2.log").existsAsFile());
    for (auto name : { "KAVRO.log", "KAVRO.1.log", "KAVRO.2.log" })
        EXPECT_LT (dir.getChildFile (name).getSize(), 1000 + 200) << name;
    // The launch header went out with the oldest rotation.
    for (auto name : { "KAVRO.log", "KAVRO.1.log", "KAVRO.2.log" })
        EXPECT_FALSE (dir.getChildFile (name).loadFileAsString().contains ("launch")) << name;
    EXPECT_TRUE (dir.getChildFile ("KAVRO.log").loadFileAsString().contains ("39 x"));
}

TEST_F (Log, ScrubReplacesOnlyWholeHomePaths)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        { "/home/ann/Music/x.wav", "~/Music/x.wav" },
        { "/home/anna/x", "/home/anna/x" },
        { "/home/ann.bak and /home/ann_2 and /home/ann-b", "/home/ann.bak and /home/ann_2 and /home/ann-b" },
        { "in /home/ann", "in ~" },
        { "/home/ann/a /home/ann/b", "~/a ~/b" },
        { "nothing private", "nothing private" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (report::scrub (c.in), juce::String (c.out)) << c.in;

    report::setFoldersForTest (scratch.file ("logs"), scratch.file ("crashes"), "/");
    EXPECT_EQ (report::scrub ("/etc/x"), juce::String ("/etc/x"));
}

TEST_F (Log, DeadMarkersAreReportedAsCrashesOnce)
{
    const auto dir = scratch.file ("logs");
    dir.createDirectory();
    dir.getChildFile ("notapid.running").replaceWithText ("  2026-01-01 10:00:00.000  0.1.0 beta 1  Standalone \n");
    dir.getChildFile ("2147483000.running").replaceWithText ("");

    report::startSession ("Standalone", {});
    EXPECT_TRUE (report::uncleanLastTime());
    EXPECT_TRUE (report::takeCrashOffer());
    EXPECT_FALSE (report::takeCrashOffer());

    const auto text = scratch.file ("logs/KAVRO.log").loadFileAsString();
    EXPECT_TRUE (text.contains ("crash     the last session did not quit cleanly (2026-01-01 10:00:00.000  0.1.0 beta 1  Standalone)"));
    EXPECT_TRUE (text.contains ("crash     the last session did not quit cleanly (no details)"));
    EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, false, "*.running").size(), 1);
}

TEST (LogFormat, MillisecondsHaveThreeDigits)
{
    const juce::Time t (2026, 11, 17, 9, 5, 3, 7, true);
    EXPECT_EQ (report::timeStamp (t), juce::String ("2026-12-17 09:05:03.007"));
}
