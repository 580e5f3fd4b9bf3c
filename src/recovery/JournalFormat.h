#pragma once
// The bytes of a recovery journal: what a document's unsaved edits look like
// on disk, and how much of a journal can be trusted.
//
// A journal is a header and then records, appended as the user edits:
//
//   header:  "ORBJ" 0x01, u32 length, the fields, u32 CRC-32 of the fields
//   record:  u8 kind, u32 length, payload, u32 CRC-32 of kind, length, payload
//
// The header names the document's file (empty for an untitled one), the
// process that writes the journal, and the base: the file's identity and the
// digest of its text when it was last loaded or saved. An edit record
// ('E') replaces the text from one position to another (in the text as it
// stood) with new text, exactly as the editor did; a snapshot record ('S')
// holds the whole text, after which the records before it and the base no
// longer matter. Numbers are little-endian.
//
// Reading stops at the first record that is cut short or fails its checksum:
// everything before it is the valid prefix, and nothing after it is trusted.
// No Qt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/Point.h"
#include "recovery/FileIdentity.h"

namespace orbelin {

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

struct TJournalHeader {
    std::string FileName;  // absolute path; empty: an untitled document
    std::int64_t ProcessId = 0;
    std::int64_t CreatedNs = 0;
    TFileStamp Base;  // the file when its text was loaded or saved (its ChangedNs is not kept)
    std::uint64_t BaseDigest = 0;

    friend bool operator==(const TJournalHeader&, const TJournalHeader&) = default;
};

struct TJournalRecord {
    enum class TKind : char { Edit = 'E', Snapshot = 'S' };
    TKind Kind = TKind::Edit;
    TPoint From;      // Edit only
    TPoint To;        // Edit only
    std::string Text;  // Edit: the new text, '\n' between lines; Snapshot: the whole text, CR LF after each line

    friend bool operator==(const TJournalRecord&, const TJournalRecord&) = default;
};

std::string EncodeHeader(const TJournalHeader& header);
// Appends one record to out.
void AppendEditRecord(std::string& out, TPoint from, TPoint to, std::string_view text);
// The same without its checksum (zero), for a writer that seals many records
// at once later, away from the thread that made them.
void AppendUnsealedEditRecord(std::string& out, TPoint from, TPoint to, std::string_view text);
// Puts the checksum into every record of records (whole records only).
void SealRecords(std::string& records);
void AppendSnapshotRecord(std::string& out, std::string_view text);

struct TJournalContents {
    std::optional<TJournalHeader> Header;  // none: the header itself is damaged
    std::vector<TJournalRecord> Records;   // the valid prefix
    std::size_t ValidBytes = 0;            // header and valid records
    // Something after the valid prefix was cut off: a torn or damaged record,
    // or a damaged header.
    bool Damaged = false;
};

// Never throws on damaged input; at most the memory of the input is asked for.
TJournalContents ReadJournal(std::string_view bytes);

}  // namespace orbelin
