#include "support/Log.h"

#include "KavroBuildInfo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <exception>
#include <fstream>
#include <mutex>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace report
{
namespace
{
constexpr int kMaxPending = 200;
constexpr std::int64_t kDefaultRotateBytes = 2 * 1024 * 1024;

struct State
{
    std::mutex lock;
    juce::String logFolderOverride;
    juce::String crashFolderOverride;
    juce::String homeOverride;
    bool foldersRedirected = false;
    std::int64_t rotateBytes = 0;
    int sessions = 0;
    bool active = false;
    bool uncleanLastTime = false;
    bool crashOfferTaken = false;
    std::vector<juce::String> pending;
    std::terminate_handler previousTerminate = nullptr;
};

State& state()
{
    static State s;
    return s;
}

std::atomic<std::int64_t> g_written { 0 };
std::atomic<std::int64_t> g_refused { 0 };
thread_local bool t_audio = false;

juce::File defaultHome()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// Callers hold the lock.
juce::File logFolderLocked (const State& s)
{
    if (s.foldersRedirected)
        return juce::File (s.logFolderOverride);
    auto dir = juce::SystemStats::getEnvironmentVariable ("KAVRO_LOG_DIR", {});
    if (dir.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (dir);
    return defaultHome().getChildFile ("Library/Logs/KAVRO");
}

juce::String homePathLocked (const State& s)
{
    if (s.foldersRedirected && s.homeOverride.isNotEmpty())
        return s.homeOverride;
    return defaultHome().getFullPathName();
}

bool disabledLocked (const State& s)
{
    if (s.foldersRedirected)
        return false;
    auto v = juce::SystemStats::getEnvironmentVariable ("KAVRO_NO_LOG", {});
    return v.isNotEmpty() && ! v.startsWithChar ('0');
}

// Writes one finished line to KAVRO.log, rotating first when the file is full.
// The lock is held by the caller (or deliberately not, from the terminate handler).
void writeLine (State& s, const juce::String& line)
{
    const auto folder = logFolderLocked (s);
    const auto file = folder.getChildFile ("KAVRO.log");
    const auto threshold = s.rotateBytes > 0 ? s.rotateBytes : kDefaultRotateBytes;

    if (file.existsAsFile() && file.getSize() >= threshold)
    {
        auto older1 = folder.getChildFile ("KAVRO.1.log");
        auto older2 = folder.getChildFile ("KAVRO.2.log");
        older2.deleteFile();
        if (older1.existsAsFile())
            older1.moveFileTo (older2);
        file.moveFileTo (older1);
    }

    std::ofstream out (file.getFullPathName().toStdString(), std::ios::out | std::ios::app | std::ios::binary);
    if (! out.is_open())
        return;
    auto text = line.removeCharacters ("\r") + "\n";
    out << text.toStdString();
    out.flush();
    if (! out.good())
        return;
    out.close();
    g_written.fetch_add (1, std::memory_order_relaxed);
}

juce::String scrubWithHome (const juce::String& text, const juce::String& home);

juce::String makeLine (const juce::String& home, const juce::String& tag, const juce::String& text, juce::Time when)
{
    return scrubWithHome (timeStamp (when) + "  " + tag.paddedRight (' ', 8) + "  " + text, home);
}

juce::File markerFileLocked (const State& s)
{
    return logFolderLocked (s).getChildFile (juce::String ((int) ::getpid()) + ".running");
}

void logLocked (State& s, const juce::String& tag, const juce::String& text)
{
    writeLine (s, makeLine (homePathLocked (s), tag, text, juce::Time::getCurrentTime()));
}

void onTerminate()
{
    juce::String what = "unknown";
    if (auto current = std::current_exception())
    {
        try
        {
            std::rethrow_exception (current);
        }
        catch (const std::exception& e)
        {
            what = e.what();
        }
        catch (...)
        {
            what = "not a std::exception";
        }
    }

    auto& s = state();
    if (s.active && ! t_audio)
        writeLine (s, makeLine (homePathLocked (s), "error", "uncaught exception: " + what, juce::Time::getCurrentTime()));
    if (s.previousTerminate != nullptr)
        s.previousTerminate();
    std::abort();
}

bool processExists (int pid)
{
    if (pid <= 0)
        return false;
    if (::kill (pid, 0) == 0)
        return true;
    return errno == EPERM;
}
} // namespace

juce::String timeStamp (juce::Time when)
{
    return when.formatted ("%Y-%m-%d %H:%M:%S") + "." + juce::String (when.getMilliseconds()).paddedLeft ('0', 3);
}

void log (const juce::String& tag, const juce::String& text)
{
    if (t_audio)
    {
        g_refused.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    const auto when = juce::Time::getCurrentTime();
    const auto line = makeLine (homePath(), tag, text, when);
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    if (s.active)
        writeLine (s, line);
    else if ((int) s.pending.size() < kMaxPending)
        s.pending.push_back (line);
}

juce::File logFolder()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    return logFolderLocked (s);
}

juce::File logFile()
{
    return logFolder().getChildFile ("KAVRO.log");
}

juce::File crashFolder()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    if (s.foldersRedirected)
        return juce::File (s.crashFolderOverride);
    return defaultHome().getChildFile ("Library/Logs/DiagnosticReports");
}

juce::String homePath()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    return homePathLocked (s);
}

juce::String scrub (const juce::String& text)
{
    return scrubWithHome (text, homePath());
}

namespace
{
juce::String scrubWithHome (const juce::String& text, const juce::String& home)
{
    juce::StringArray paths;
    auto add = [&paths] (const juce::String& p) {
        if (p.length() >= 2 && ! paths.contains (p))
            paths.add (p);
    };
    add (home);
    add (defaultHome().getFullPathName());
    const auto login = juce::SystemStats::getLogonName();
    if (login.isNotEmpty())
        add ("/Users/" + login);

    std::sort (paths.begin(), paths.end(), [] (const juce::String& a, const juce::String& b) { return a.length() > b.length(); });

    auto result = text;
    for (const auto& path : paths)
    {
        juce::String out;
        int from = 0;
        for (;;)
        {
            const int at = result.indexOf (from, path);
            if (at < 0)
                break;
            const int after = at + path.length();
            const auto next = result[after];
            const bool longerName = juce::CharacterFunctions::isLetterOrDigit (next) || next == '-' || next == '.' || next == '_';
            out += result.substring (from, at);
            out += longerName ? path : juce::String ("~");
            from = after;
        }
        out += result.substring (from);
        result = out;
    }
    return result;
}
} // namespace

AudioThread::AudioThread() noexcept : previous (t_audio)
{
    t_audio = true;
}

AudioThread::~AudioThread()
{
    t_audio = previous;
}

bool onAudioThread() noexcept { return t_audio; }
std::int64_t linesWritten() noexcept { return g_written.load (std::memory_order_relaxed); }
std::int64_t refusedFromAudioThread() noexcept { return g_refused.load (std::memory_order_relaxed); }

bool disabled()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    return disabledLocked (s);
}

void setFoldersForTest (const juce::File& logDir, const juce::File& crashDir, const juce::String& home)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    s.logFolderOverride = logDir.getFullPathName();
    s.crashFolderOverride = crashDir.getFullPathName();
    s.homeOverride = home;
    s.foldersRedirected = true;
    s.uncleanLastTime = false;
    s.crashOfferTaken = false;
    s.pending.clear();
}

void setRotateBytesForTest (std::int64_t bytes)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    s.rotateBytes = bytes;
}

juce::String versionText()
{
    return juce::String (KAVRO_VERSION_TEXT) + " beta " + juce::String (KAVRO_BETA_NUMBER);
}

juce::String buildId()
{
    return KAVRO_BUILD_ID;
}

juce::StringArray buildLines()
{
    const auto mb = juce::SystemStats::getMemorySizeInMegabytes();
    juce::StringArray lines;
    lines.add ("KAVRO " + versionText() + ", build " + buildId());
    lines.add (juce::SystemStats::getOperatingSystemName() + ", x86_64, " + juce::SystemStats::getCpuModel().trim() + ", "
               + juce::String (juce::SystemStats::getNumPhysicalCpus()) + " cores, " + juce::String (juce::roundToInt (mb / 1024.0))
               + " GB RAM");
    return lines;
}

void startSession (const juce::String& format, const juce::String& host)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    if (disabledLocked (s))
        return;
    if (s.sessions++ >= 1)
        return;

    const auto folder = logFolderLocked (s);
    folder.createDirectory();

    juce::StringArray dead;
    for (const auto& entry : folder.findChildFiles (juce::File::findFiles, false, "*.running"))
    {
        const auto stem = entry.getFileNameWithoutExtension();
        int digits = 0;
        while (digits < stem.length() && juce::CharacterFunctions::isDigit (stem[digits]))
            ++digits;
        const int pid = digits > 0 ? stem.substring (0, digits).getIntValue() : 0;
        if (pid == (int) ::getpid() || processExists (pid))
            continue;
        dead.add (entry.loadFileAsString().trim());
        entry.deleteFile();
    }
    if (! dead.isEmpty())
        s.uncleanLastTime = true;

    const auto formatText = format.isNotEmpty() ? format : juce::String ("unknown");
    markerFileLocked (s).replaceWithText (timeStamp (juce::Time::getCurrentTime()) + "  " + versionText() + "  " + formatText);

    s.active = true;
    logLocked (s, "launch", juce::String::repeatedString ("-", 81));
    for (const auto& line : buildLines())
        logLocked (s, "launch", line);
    logLocked (s, "launch", formatText + (host.isNotEmpty() ? " in " + host : juce::String()));

    for (const auto& text : dead)
        logLocked (s, "crash", "the last session did not quit cleanly (" + (text.isNotEmpty() ? text : juce::String ("no details")) + ")");

    for (const auto& line : s.pending)
        writeLine (s, line);
    s.pending.clear();

    if (s.previousTerminate == nullptr)
        s.previousTerminate = std::set_terminate (onTerminate);
}

void endSession()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    if (s.sessions == 0)
        return;
    if (--s.sessions == 0)
    {
        if (s.active)
            logLocked (s, "quit", "clean");
        markerFileLocked (s).deleteFile();
        s.active = false;
    }
}

bool sessionActive()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    return s.active;
}

bool uncleanLastTime()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    return s.uncleanLastTime;
}

bool takeCrashOffer()
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    if (! s.uncleanLastTime || s.crashOfferTaken)
        return false;
    s.crashOfferTaken = true;
    return true;
}
} // namespace report
