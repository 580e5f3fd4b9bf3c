// The journal's bytes: what is written reads back the same, and a journal cut
// or damaged anywhere gives exactly its valid prefix, never more, never garbage.
#include <gtest/gtest.h>

#include "recovery/JournalFormat.h"

namespace orbelin {
namespace {

TJournalHeader SampleHeader() {
    TJournalHeader h;
    h.FileName = "/home/u/prog.s";
    h.ProcessId = 4242;
    h.CreatedNs = 1'700'000'000'123'456'789;
    h.Base = {true, 2049, 77, 1234, 1'700'000'000'000'000'001};
    h.BaseDigest = 0x0123456789ABCDEFull;
    return h;
}

struct TSample {
    std::string bytes;
    std::vector<TJournalRecord> records;
    std::vector<std::size_t> ends;  // the byte just after each record
};

TSample SampleJournal() {
    TSample s;
    s.bytes = EncodeHeader(SampleHeader());
    auto edit = [&](TPoint from, TPoint to, std::string text) {
        AppendEditRecord(s.bytes, from, to, text);
        s.records.push_back({TJournalRecord::TKind::Edit, from, to, std::move(text)});
        s.ends.push_back(s.bytes.size());
    };
    edit({1, 1}, {1, 1}, "a");
    edit({2, 1}, {1, 2}, "\n");
    AppendSnapshotRecord(s.bytes, "whole\r\ntext\r\n");
    s.records.push_back({TJournalRecord::TKind::Snapshot, {}, {}, "whole\r\ntext\r\n"});
    s.ends.push_back(s.bytes.size());
    edit({3, 2}, {5, 2}, std::string("x\0y", 3));
    edit({1, 1}, {1, 1}, "");
    return s;
}

TEST(JournalFormatTest, WhatIsWrittenReadsBackTheSame) {
    const TSample s = SampleJournal();
    const TJournalContents read = ReadJournal(s.bytes);
    ASSERT_TRUE(read.Header);
    EXPECT_EQ(*read.Header, SampleHeader());
    EXPECT_EQ(read.Records, s.records);
    EXPECT_EQ(read.ValidBytes, s.bytes.size());
    EXPECT_FALSE(read.Damaged);
}

// Every cut inside the records: the whole records before the cut, and the
// journal is damaged unless the cut falls between two records.
TEST(JournalFormatTest, ACutAtEveryByteGivesTheRecordsBeforeIt) {
    const TSample s = SampleJournal();
    const std::size_t headerEnd = EncodeHeader(SampleHeader()).size();
    for (std::size_t cut = headerEnd; cut <= s.bytes.size(); ++cut) {
        const TJournalContents read = ReadJournal(std::string_view(s.bytes).substr(0, cut));
        std::size_t whole = 0;
        while (whole < s.ends.size() && s.ends[whole] <= cut) ++whole;
        ASSERT_TRUE(read.Header) << cut;
        ASSERT_EQ(read.Records.size(), whole) << "cut at " << cut;
        EXPECT_TRUE(std::equal(read.Records.begin(), read.Records.end(), s.records.begin())) << cut;
        const std::size_t valid = whole == 0 ? headerEnd : s.ends[whole - 1];
        EXPECT_EQ(read.ValidBytes, valid) << cut;
        EXPECT_EQ(read.Damaged, cut != valid) << cut;
    }
}

// A header cut anywhere, or with any byte changed, is not trusted at all.
TEST(JournalFormatTest, ADamagedHeaderGivesNothing) {
    const std::string header = EncodeHeader(SampleHeader());
    for (std::size_t cut = 0; cut < header.size(); ++cut) {
        const TJournalContents read = ReadJournal(std::string_view(header).substr(0, cut));
        EXPECT_FALSE(read.Header) << cut;
        EXPECT_TRUE(read.Records.empty());
        EXPECT_EQ(read.Damaged, cut != 0);
    }
    for (std::size_t at = 0; at < header.size(); ++at) {
        std::string bad = header;
        bad[at] = static_cast<char>(bad[at] ^ 0x20);
        EXPECT_FALSE(ReadJournal(bad).Header) << at;
    }
}

// A header's fields whose checksum fits but which the writer never makes
// (the base's flag neither 0 nor 1): not trusted either, so that what is
// read always writes back as it was.
TEST(JournalFormatTest, AHeaderTheWriterNeverMakesGivesNothing) {
    const std::string header = EncodeHeader(SampleHeader());
    const std::size_t fieldsAt = 4 + 1 + 4;
    const std::size_t flagAt = fieldsAt + 4 + SampleHeader().FileName.size() + 8 + 8;
    ASSERT_EQ(header[flagAt], 1);
    for (const unsigned char flag : {0, 1, 2, 254}) {
        std::string bytes = header;
        bytes[flagAt] = static_cast<char>(flag);
        const std::string_view fields = std::string_view(bytes).substr(fieldsAt, bytes.size() - fieldsAt - 4);
        const std::uint32_t crc = Crc32(fields);
        for (std::size_t i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        const TJournalContents read = ReadJournal(bytes);
        EXPECT_EQ(read.Header.has_value(), flag <= 1) << int(flag);
        if (read.Header) EXPECT_EQ(EncodeHeader(*read.Header), bytes) << int(flag);
    }
}

// A byte changed inside a record (a wrong checksum) ends the valid prefix
// just before that record: no later record is trusted, even a good one.
TEST(JournalFormatTest, AWrongChecksumEndsThePrefixBeforeTheRecord) {
    const TSample s = SampleJournal();
    for (std::size_t r = 0; r < s.ends.size(); ++r) {
        const std::size_t start = r == 0 ? EncodeHeader(SampleHeader()).size() : s.ends[r - 1];
        for (std::size_t at = start; at < s.ends[r]; ++at) {
            std::string bad = s.bytes;
            bad[at] = static_cast<char>(bad[at] ^ 0x01);
            const TJournalContents read = ReadJournal(bad);
            ASSERT_EQ(read.Records.size(), r) << "record " << r << " byte " << at;
            EXPECT_EQ(read.ValidBytes, start);
            EXPECT_TRUE(read.Damaged);
        }
    }
}

TEST(JournalFormatTest, Crc32IsTheStandardOne) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32(""), 0u);
    // Eight bytes at a time and the bytes left over, at every alignment and
    // in pieces of any size, give the checksum of one byte at a time.
    std::string bytes(300, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    auto bytewise = [](std::string_view b) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const char c : b) {
            crc ^= static_cast<unsigned char>(c);
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return ~crc;
    };
    for (std::size_t start = 0; start < 9; ++start)
        for (std::size_t size = 0; size + start <= bytes.size(); size += 13) {
            const std::string_view piece = std::string_view(bytes).substr(start, size);
            ASSERT_EQ(Crc32(piece), bytewise(piece)) << start << " " << size;
            const std::size_t half = size / 3;
            ASSERT_EQ(Crc32(piece.substr(half), Crc32(piece.substr(0, half))), bytewise(piece));
        }
}

}  // namespace
}  // namespace orbelin
