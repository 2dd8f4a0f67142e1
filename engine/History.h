#pragma once

// The project's undo and redo log: a numbered sequence of transactions with a
// movable head. It lives in memory, or on disk as one entry file per
// transaction plus a small cursor file, so that undo survives reopening the
// project. The contents of a change are opaque bytes to the log.
//
// The log has no lock of its own: its owner calls it from one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::history
{
using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// One changed project part; an absent side is a null pointer.
struct Change
{
    std::uint32_t part = 0;
    Bytes before, after;
};

struct Transaction
{
    std::uint64_t serial = 0;
    std::string label; // UTF-8
    std::vector<Change> changes;
};

using Shared = std::shared_ptr<const Transaction>;

class History
{
public:
    struct Resident
    {
        std::uint64_t entry = 0;
        Shared transaction;
    };

    static constexpr std::uint64_t defaultMemoryLimit = 50331648; // 48 MiB

    // Forgets the folder and every entry; keeps the serial counter.
    void openInMemory();
    // Opens the on-disk log in that folder (made when missing). A cursor that
    // is missing, damaged or written for another project state (head hash)
    // wipes the folder's entries and starts a fresh log.
    void open (const std::string& folderPath, std::uint64_t headHash);

    // Appends at the head, cutting away any redo entries first.
    void push (Transaction t, std::uint64_t headHash);
    // Nothing when there is nothing to undo or redo, or the entry can't be read;
    // the head then stays where it is.
    Shared undo (std::uint64_t headHash);
    Shared redo (std::uint64_t headHash);
    std::string undoLabel();
    std::string redoLabel();
    void setHead (std::uint64_t headHash);
    // Deletes every entry (files from 0 upward); the serial and head hash stay.
    void clear();

    Shared fetch (std::uint64_t entry);
    // Evicts the residents farthest from entry k while over the memory limit
    // (on-disk logs only, always keeping one); returns the resident bytes.
    std::uint64_t trimMemory (std::uint64_t k);

    bool writeEntry (std::uint64_t entry, const Transaction& t);
    Shared readEntry (std::uint64_t entry) const;
    bool writeCursor();
    void removeEntriesFrom (std::uint64_t entry);
    std::string entryPath (std::uint64_t entry) const;

    static std::uint64_t hash (const void* bytes, std::size_t length, std::uint64_t start = fnvBasis);
    static std::uint64_t sizeOf (const Transaction& t);
    static constexpr std::uint64_t fnvBasis = 0xcbf29ce484222325ull;

    const std::string& folderPath() const { return folder; }
    bool onDisk() const { return ! folder.empty(); }
    std::uint64_t entryCount() const { return count; }
    std::uint64_t headPosition() const { return head; }
    std::uint64_t headHashValue() const { return headHash; }
    std::uint64_t nextSerialValue() const { return nextSerial; }
    std::uint64_t residentBytesValue() const { return residentBytes; }
    const std::vector<Resident>& residentList() const { return residents; }

    std::uint64_t memoryLimit = defaultMemoryLimit;

private:
    void reset();
    void addResident (std::uint64_t entry, Shared t);
    std::string cursorPath() const;

    std::string folder;
    std::uint64_t count = 0;
    std::uint64_t head = 0;
    std::uint64_t nextSerial = 1;
    std::uint64_t headHash = 0;
    std::vector<Resident> residents;
    std::uint64_t residentBytes = 0;
};
} // namespace engine::history
