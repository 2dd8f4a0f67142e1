#include "common/TestSupport.h"
#include "engine/History.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using engine::history::Bytes;
using engine::history::Change;
using engine::history::History;
using engine::history::Transaction;

namespace
{
Bytes bytes (const std::string& text)
{
    return std::make_shared<const std::vector<std::uint8_t>> (text.begin(), text.end());
}

Transaction tx (const std::string& label, std::size_t payload = 8)
{
    Transaction t;
    t.label = label;
    t.changes.push_back ({ 3, bytes (std::string (payload, 'a')), bytes (std::string (payload, 'b')) });
    return t;
}

std::string folderOf (const kavrotest::ScratchFolder& s) { return s.folder().getFullPathName().toStdString(); }

std::vector<std::uint8_t> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

void writeFile (const std::string& path, const std::vector<std::uint8_t>& data)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (data.data()), static_cast<std::streamsize> (data.size()));
}

bool exists (const std::string& path) { return juce::File (path).existsAsFile(); }

void put64 (std::vector<std::uint8_t>& data, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        data[at + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (v >> (8 * i));
}
} // namespace

TEST (History, UndoRedoMoveTheHeadAndStopAtTheEnds)
{
    kavrotest::ScratchFolder scratch;
    for (const bool disk : { false, true })
    {
        History h;
        if (disk)
            h.open (folderOf (scratch) + "/p", 7);
        EXPECT_EQ (h.undo (0), nullptr);
        EXPECT_EQ (h.redo (0), nullptr);
        EXPECT_EQ (h.undoLabel(), "");
        h.push (tx ("ONE"), 1);
        h.push (tx ("TWO"), 2);
        EXPECT_EQ (h.entryCount(), 2u);
        EXPECT_EQ (h.undoLabel(), "TWO");
        auto t = h.undo (0);
        ASSERT_NE (t, nullptr);
        EXPECT_EQ (t->label, "TWO");
        EXPECT_EQ (t->serial, 2u);
        EXPECT_EQ (h.headPosition(), 1u);
        EXPECT_EQ (h.redoLabel(), "TWO");
        EXPECT_EQ (h.redo (5)->label, "TWO");
        EXPECT_EQ (h.redo (5), nullptr) << "head = count";
        EXPECT_EQ (h.headPosition(), 2u);
        EXPECT_EQ (h.headHashValue(), 5u);
    }
}

TEST (History, PushAfterUndosCutsTheRedoTailOnDiskAndInMemory)
{
    kavrotest::ScratchFolder scratch;
    History h;
    h.open (folderOf (scratch), 0);
    for (auto label : { "A", "B", "C", "D" })
        h.push (tx (label), 1);
    h.undo (0);
    h.undo (0);
    h.push (tx ("E"), 9);
    EXPECT_EQ (h.entryCount(), 3u);
    EXPECT_EQ (h.headPosition(), 3u);
    EXPECT_FALSE (exists (h.entryPath (3)));
    EXPECT_TRUE (exists (h.entryPath (2)));
    for (const auto& r : h.residentList())
        EXPECT_LT (r.entry, 3u);
    auto e = h.readEntry (2);
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->label, "E");
    EXPECT_EQ (e->serial, 5u) << "serials keep growing";
    EXPECT_EQ (h.entryPath (42).substr (h.entryPath (42).size() - 20), "/tx_000000000042.bin");
}

TEST (History, EntriesRoundTripAndBlobsKeepAbsentApartFromEmpty)
{
    kavrotest::ScratchFolder scratch;
    History h;
    h.open (folderOf (scratch), 0);
    Transaction t;
    t.label = "P4 COPY";
    t.changes.push_back ({ 0, nullptr, bytes ("") });
    t.changes.push_back ({ 20, bytes ("1;0.250000"), nullptr });
    h.push (t, 3);

    const auto file = readFile (h.entryPath (0));
    ASSERT_GE (file.size(), 24u);
    EXPECT_EQ (std::string (file.begin(), file.begin() + 4), "KAVH");
    EXPECT_EQ (file[4], 1);
    // First change's before blob: flag 0 and length 0 right after its part number.
    const std::size_t before = 24 + 8 + 4 + 7 + 4 + 4;
    EXPECT_EQ (file[before], 0);
    for (std::size_t i = 1; i <= 8; ++i)
        EXPECT_EQ (file[before + i], 0);

    History reopened;
    reopened.open (folderOf (scratch), 3);
    EXPECT_EQ (reopened.entryCount(), 1u);
    auto back = reopened.undo (0);
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (back->changes.size(), 2u);
    EXPECT_EQ (back->label, "P4 COPY");
    EXPECT_EQ (back->changes[0].before, nullptr);
    ASSERT_NE (back->changes[0].after, nullptr);
    EXPECT_TRUE (back->changes[0].after->empty());
    EXPECT_EQ (back->changes[1].part, 20u);
    EXPECT_EQ (std::string (back->changes[1].before->begin(), back->changes[1].before->end()), "1;0.250000");
    EXPECT_EQ (back->changes[1].after, nullptr);
}

TEST (History, ForeignOrDamagedCursorsStartANewHistory)
{
    struct Case
    {
        const char* what;
        std::uint64_t openHash, storedCount, storedHead;
        bool damageMagic;
        bool kept;
    };
    const Case cases[] = {
        { "matching cursor", 11, 2, 2, false, true },
        { "wrong head hash", 12, 2, 2, false, false },
        { "count 3 with head 5", 11, 3, 5, false, false },
        { "wrong magic", 11, 2, 2, true, false },
    };
    for (const auto& c : cases)
    {
        kavrotest::ScratchFolder scratch;
        const auto dir = folderOf (scratch);
        {
            History h;
            h.open (dir, 0);
            h.push (tx ("A"), 1);
            h.push (tx ("B"), 11);
        }
        auto cursor = readFile (dir + "/cursor");
        ASSERT_EQ (cursor.size(), 40u);
        put64 (cursor, 8, c.storedCount);
        put64 (cursor, 16, c.storedHead);
        if (c.damageMagic)
            cursor[0] = 'X';
        writeFile (dir + "/cursor", cursor);

        History h;
        h.open (dir, c.openHash);
        EXPECT_EQ (h.entryCount(), c.kept ? 2u : 0u) << c.what;
        EXPECT_EQ (exists (h.entryPath (0)), c.kept) << c.what;
        EXPECT_EQ (h.nextSerialValue(), c.kept ? 3u : 1u) << c.what;
        const auto fresh = readFile (dir + "/cursor");
        ASSERT_EQ (fresh.size(), 40u) << c.what;
        EXPECT_EQ (fresh[8], c.kept ? c.storedCount : 0u) << c.what;
    }
}

TEST (History, DamagedEntriesAreUnreadableAndLeaveTheHead)
{
    kavrotest::ScratchFolder scratch;
    const auto dir = folderOf (scratch);
    History h;
    h.open (dir, 0);
    h.push (tx ("A"), 1);
    h.push (tx ("B"), 2);

    auto flip = readFile (h.entryPath (0));
    flip.back() ^= 0x01;
    writeFile (h.entryPath (0), flip);

    History r;
    r.open (dir, 2);
    EXPECT_EQ (r.undoLabel(), "B");
    EXPECT_NE (r.undo (0), nullptr);
    EXPECT_EQ (r.undoLabel(), "") << "hash mismatch";
    EXPECT_EQ (r.undo (0), nullptr);
    EXPECT_EQ (r.headPosition(), 1u);

    // Stated payload lengths past the file or past 2^32 are refused before
    // anything is allocated for them.
    auto good = readFile (h.entryPath (1));
    const std::uint64_t lengths[] = { good.size() - 24 + 1, 4294967297ull, ~std::uint64_t { 0 } };
    for (const std::uint64_t length : lengths)
    {
        auto bad = good;
        put64 (bad, 8, length);
        writeFile (h.entryPath (1), bad);
        EXPECT_EQ (r.readEntry (1), nullptr) << length;
    }
    // A payload cut short inside a change.
    auto cut = good;
    cut.resize (cut.size() - 3);
    put64 (cut, 8, cut.size() - 24);
    writeFile (h.entryPath (1), cut);
    EXPECT_EQ (r.readEntry (1), nullptr);
}

TEST (History, OnDiskLogEvictsFarthestFromTheHeadAndReadsThemBack)
{
    kavrotest::ScratchFolder scratch;
    History h;
    h.open (folderOf (scratch), 0);
    const std::size_t half = 512 * 1024; // each transaction about 1 MiB
    for (int i = 0; i < 60; ++i)
        h.push (tx ("T" + std::to_string (i), half), 1);
    const auto one = History::sizeOf (tx ("T10", half));
    EXPECT_LE (h.residentBytesValue(), h.memoryLimit + one);
    EXPECT_LT (h.residentList().size(), 60u);
    for (const auto& r : h.residentList())
        EXPECT_GE (r.entry, 60u - h.residentList().size()) << "the entries nearest the head stay";

    for (int i = 59; i >= 0; --i)
    {
        auto t = h.undo (0);
        ASSERT_NE (t, nullptr) << i;
        EXPECT_EQ (t->label, "T" + std::to_string (i));
    }
    EXPECT_LE (h.residentBytesValue(), h.memoryLimit + one);

    History memory;
    for (int i = 0; i < 60; ++i)
        memory.push (tx ("M", half), 1);
    EXPECT_EQ (memory.residentList().size(), 60u) << "an in-memory log never evicts";
}

TEST (History, DeletionStopsAtTheFirstMissingEntry)
{
    kavrotest::ScratchFolder scratch;
    History h;
    h.open (folderOf (scratch), 0);
    for (int i = 0; i < 6; ++i)
        h.push (tx ("X"), 1);
    std::remove (h.entryPath (3).c_str());
    h.removeEntriesFrom (0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (exists (h.entryPath (static_cast<std::uint64_t> (i))), i >= 4) << i;
    h.clear();
    EXPECT_EQ (h.entryCount(), 0u);
    for (int i = 0; i < 6; ++i)
        h.push (tx ("Y"), 1);
    EXPECT_EQ (h.readEntry (4)->label, "Y") << "later pushes overwrite old files";
}

TEST (History, AFailedCursorWriteKeepsTheOldCursor)
{
    kavrotest::ScratchFolder scratch;
    const auto dir = folderOf (scratch);
    History h;
    h.open (dir, 0);
    h.push (tx ("A"), 4);
    const auto before = readFile (dir + "/cursor");
    // A folder in the way of "cursor.tmp" makes its writing fail.
    ASSERT_TRUE (juce::File (dir + "/cursor.tmp").getChildFile ("x").create());
    EXPECT_FALSE (h.writeCursor());
    h.push (tx ("B"), 5);
    EXPECT_EQ (readFile (dir + "/cursor"), before);

    History r;
    r.open (dir, 4);
    EXPECT_EQ (r.entryCount(), 1u) << "the history written so far is still there";
    EXPECT_TRUE (exists (r.entryPath (0)));
}
