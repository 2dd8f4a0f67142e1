#include "engine/History.h"

#include "support/Log.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace engine::history
{
namespace
{
constexpr char magic[4] = { 'K', 'A', 'V', 'H' };
constexpr std::uint32_t formatVersion = 1;
constexpr std::uint64_t headerBytes = 24;
constexpr std::uint64_t cursorBytes = 40;
constexpr std::uint64_t largestPayload = 4294967296ull; // 2^32

void logProblem (const std::string& text)
{
    report::log ("history", juce::String::fromUTF8 (text.c_str()));
}

void put32 (std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<std::uint8_t> (v >> (8 * i)));
}

void put64 (std::vector<std::uint8_t>& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back (static_cast<std::uint8_t> (v >> (8 * i)));
}

std::uint32_t get32 (const std::uint8_t* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::uint64_t get64 (const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void putBlob (std::vector<std::uint8_t>& out, const Bytes& blob)
{
    out.push_back (blob != nullptr ? 1 : 0);
    put64 (out, blob != nullptr ? blob->size() : 0);
    if (blob != nullptr)
        out.insert (out.end(), blob->begin(), blob->end());
}

// Reads fields from a byte range; a field that does not fit fails the read and
// leaves the position where it was.
struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool failed = false;

    bool fits (std::uint64_t n)
    {
        if (failed || n > size - at)
        {
            failed = true;
            return false;
        }
        return true;
    }
    std::uint8_t u8()
    {
        if (! fits (1))
            return 0;
        return data[at++];
    }
    std::uint32_t u32()
    {
        if (! fits (4))
            return 0;
        const auto v = get32 (data + at);
        at += 4;
        return v;
    }
    std::uint64_t u64()
    {
        if (! fits (8))
            return 0;
        const auto v = get64 (data + at);
        at += 8;
        return v;
    }
    bool bytes (std::uint64_t n, std::vector<std::uint8_t>& out)
    {
        if (! fits (n))
            return false;
        out.assign (data + at, data + at + n);
        at += static_cast<std::size_t> (n);
        return true;
    }
    Bytes blob()
    {
        const bool present = u8() != 0;
        const std::uint64_t length = u64();
        if (failed || ! present)
            return nullptr;
        auto v = std::make_shared<std::vector<std::uint8_t>>();
        if (! bytes (length, *v))
            return nullptr;
        return v;
    }
};

// Writes the whole buffer to a new file at path, flushed to the disk; false
// (and logged) when any step fails.
bool writeWhole (const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
    {
        logProblem ("can't write " + path + ": " + std::strerror (errno));
        return false;
    }
    bool ok = bytes.empty() || std::fwrite (bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = ok && std::fflush (f) == 0;
    ok = ok && ::fsync (::fileno (f)) == 0;
    const int error = errno;
    ok = (std::fclose (f) == 0) && ok;
    if (! ok)
        logProblem ("can't write " + path + ": " + std::strerror (error != 0 ? error : errno));
    return ok;
}

std::uint64_t sizeOfBlob (const Bytes& b) { return b != nullptr ? b->size() : 0; }
} // namespace

std::uint64_t History::hash (const void* bytes, std::size_t length, std::uint64_t h)
{
    const auto* p = static_cast<const std::uint8_t*> (bytes);
    for (std::size_t i = 0; i < length; ++i)
    {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

std::uint64_t History::sizeOf (const Transaction& t)
{
    std::uint64_t n = t.label.size() + 64;
    for (const auto& c : t.changes)
        n += sizeOfBlob (c.before) + sizeOfBlob (c.after) + 16;
    return n;
}

void History::reset()
{
    folder.clear();
    residents.clear();
    residentBytes = 0;
    headHash = 0;
    count = 0;
    head = 0;
}

void History::openInMemory()
{
    reset();
}

void History::open (const std::string& folderPath, std::uint64_t h)
{
    reset();
    folder = folderPath;
    std::error_code error;
    std::filesystem::create_directories (folder, error);

    std::uint64_t storedCount = 0, storedHead = 0, storedHash = 0, storedSerial = 1;
    bool good = false;
    if (std::FILE* f = std::fopen (cursorPath().c_str(), "rb"))
    {
        std::uint8_t b[cursorBytes];
        if (std::fread (b, 1, cursorBytes, f) == cursorBytes && std::memcmp (b, magic, 4) == 0
            && get32 (b + 4) == formatVersion)
        {
            storedCount = get64 (b + 8);
            storedHead = get64 (b + 16);
            storedHash = get64 (b + 24);
            storedSerial = get64 (b + 32);
            good = storedHash == h && storedCount >= storedHead;
        }
        std::fclose (f);
    }

    headHash = h;
    if (! good)
    {
        removeEntriesFrom (0);
        writeCursor();
        return;
    }
    count = storedCount;
    head = storedHead;
    nextSerial = storedSerial;
}

void History::addResident (std::uint64_t entry, Shared t)
{
    residentBytes += sizeOf (*t);
    residents.push_back ({ entry, std::move (t) });
}

void History::push (Transaction t, std::uint64_t h)
{
    if (head < count)
    {
        std::vector<Resident> kept;
        for (auto& r : residents)
        {
            if (r.entry >= head)
                residentBytes -= sizeOf (*r.transaction);
            else
                kept.push_back (std::move (r));
        }
        residents = std::move (kept);
        removeEntriesFrom (head);
        count = head;
    }
    t.serial = nextSerial++;
    auto shared = std::make_shared<const Transaction> (std::move (t));
    writeEntry (count, *shared);
    addResident (count, std::move (shared));
    ++count;
    head = count;
    headHash = h;
    writeCursor();
    trimMemory (head);
}

Shared History::undo (std::uint64_t h)
{
    if (head == 0)
        return nullptr;
    auto t = fetch (head - 1);
    if (t == nullptr)
        return nullptr;
    --head;
    headHash = h;
    writeCursor();
    return t;
}

Shared History::redo (std::uint64_t h)
{
    if (head >= count)
        return nullptr;
    auto t = fetch (head);
    if (t == nullptr)
        return nullptr;
    ++head;
    headHash = h;
    writeCursor();
    return t;
}

std::string History::undoLabel()
{
    if (head == 0)
        return {};
    auto t = fetch (head - 1);
    return t != nullptr ? t->label : std::string();
}

std::string History::redoLabel()
{
    if (head >= count)
        return {};
    auto t = fetch (head);
    return t != nullptr ? t->label : std::string();
}

void History::setHead (std::uint64_t h)
{
    headHash = h;
    writeCursor();
}

void History::clear()
{
    removeEntriesFrom (0);
    residents.clear();
    residentBytes = 0;
    count = 0;
    head = 0;
    writeCursor();
}

Shared History::fetch (std::uint64_t entry)
{
    for (const auto& r : residents)
        if (r.entry == entry)
            return r.transaction;
    auto t = readEntry (entry);
    if (t == nullptr)
        return nullptr;
    addResident (entry, t);
    trimMemory (entry);
    return t;
}

std::uint64_t History::trimMemory (std::uint64_t k)
{
    if (folder.empty())
        return 0;
    while (residentBytes > memoryLimit && residents.size() > 1)
    {
        std::size_t farthest = 0;
        std::uint64_t distance = 0;
        for (std::size_t i = 0; i < residents.size(); ++i)
        {
            const auto e = residents[i].entry;
            const std::uint64_t d = e > k ? e - k : k - e;
            if (i == 0 || d > distance)
            {
                farthest = i;
                distance = d;
            }
        }
        residentBytes -= sizeOf (*residents[farthest].transaction);
        residents.erase (residents.begin() + static_cast<std::ptrdiff_t> (farthest));
    }
    return residentBytes;
}

std::string History::entryPath (std::uint64_t entry) const
{
    char name[40];
    std::snprintf (name, sizeof name, "/tx_%012" PRIu64 ".bin", entry);
    return folder + name;
}

std::string History::cursorPath() const
{
    return folder + "/cursor";
}

bool History::writeEntry (std::uint64_t entry, const Transaction& t)
{
    if (folder.empty())
        return true;
    std::vector<std::uint8_t> payload;
    put64 (payload, t.serial);
    put32 (payload, static_cast<std::uint32_t> (t.label.size()));
    payload.insert (payload.end(), t.label.begin(), t.label.end());
    put32 (payload, static_cast<std::uint32_t> (t.changes.size()));
    for (const auto& c : t.changes)
    {
        put32 (payload, c.part);
        putBlob (payload, c.before);
        putBlob (payload, c.after);
    }
    std::vector<std::uint8_t> file (magic, magic + 4);
    put32 (file, formatVersion);
    put64 (file, payload.size());
    put64 (file, hash (payload.data(), payload.size()));
    file.insert (file.end(), payload.begin(), payload.end());
    // A file that could not be written whole reads back as unreadable later;
    // the resident copy still serves undo and redo meanwhile.
    return writeWhole (entryPath (entry), file);
}

Shared History::readEntry (std::uint64_t entry) const
{
    if (folder.empty())
        return nullptr;
    const auto path = entryPath (entry);
    std::error_code error;
    const auto fileSize = std::filesystem::file_size (path, error);
    if (error)
        return nullptr;
    std::FILE* f = std::fopen (path.c_str(), "rb");
    if (f == nullptr)
        return nullptr;
    std::uint8_t header[headerBytes];
    Shared result;
    if (std::fread (header, 1, headerBytes, f) == headerBytes && std::memcmp (header, magic, 4) == 0
        && get32 (header + 4) == formatVersion)
    {
        const std::uint64_t length = get64 (header + 8);
        // The stated length must fit in the file itself: nothing is allocated
        // for a length that the file can't hold.
        if (length <= largestPayload && fileSize >= headerBytes && length <= fileSize - headerBytes)
        {
            std::vector<std::uint8_t> payload (static_cast<std::size_t> (length));
            if ((length == 0 || std::fread (payload.data(), 1, payload.size(), f) == payload.size())
                && hash (payload.data(), payload.size()) == get64 (header + 16))
            {
                Reader r { payload.data(), payload.size() };
                Transaction t;
                t.serial = r.u64();
                std::vector<std::uint8_t> label;
                r.bytes (r.u32(), label);
                t.label.assign (label.begin(), label.end());
                const std::uint32_t changes = r.u32();
                for (std::uint32_t i = 0; i < changes && ! r.failed; ++i)
                {
                    Change c;
                    c.part = r.u32();
                    c.before = r.blob();
                    c.after = r.blob();
                    if (! r.failed)
                        t.changes.push_back (std::move (c));
                }
                if (! r.failed)
                    result = std::make_shared<const Transaction> (std::move (t));
            }
        }
    }
    std::fclose (f);
    return result;
}

bool History::writeCursor()
{
    if (folder.empty())
        return true;
    std::vector<std::uint8_t> bytes (magic, magic + 4);
    put32 (bytes, formatVersion);
    put64 (bytes, count);
    put64 (bytes, head);
    put64 (bytes, headHash);
    put64 (bytes, nextSerial);
    const auto temporary = folder + "/cursor.tmp";
    // Only a complete, flushed cursor replaces the old one: a half-written
    // cursor would make the next opening wipe the history.
    if (! writeWhole (temporary, bytes))
    {
        std::error_code ignored;
        std::filesystem::remove (temporary, ignored);
        return false;
    }
    std::error_code error;
    std::filesystem::rename (temporary, cursorPath(), error);
    if (error)
    {
        logProblem ("can't replace " + cursorPath() + ": " + error.message());
        return false;
    }
    return true;
}

void History::removeEntriesFrom (std::uint64_t entry)
{
    if (folder.empty())
        return;
    for (std::uint64_t n = entry;; ++n)
    {
        std::error_code error;
        if (! std::filesystem::remove (entryPath (n), error))
            break;
    }
}
} // namespace engine::history
