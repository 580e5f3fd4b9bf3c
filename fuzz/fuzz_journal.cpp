// Fuzz target for the recovery journal's reader: a journal left by a crash may
// be cut anywhere, and a disk may hand back anything.
//
// Input: a journal's bytes. Whatever they are, reading gives a valid prefix
// that lies within them, that writes back byte for byte as it was read, and
// that reads again as the same records with nothing damaged; and replaying it
// on a text gives a text (never a crash, a hang or an editor without lines).
//
// Built with clang, libFuzzer drives it. Otherwise main() below replays the
// files named on the command line, or with --smoke N runs N generated inputs.
// Saved inputs live in fuzz/corpus/journal/ and are replayed by ctest.

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "editor/TmwCustomEdit.h"
#include "recovery/JournalFormat.h"
#include "recovery/JournalReplay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orbelin;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TJournalContents journal = ReadJournal(bytes);
    FUZZ_CHECK(journal.ValidBytes <= bytes.size());
    if (!journal.Header) {
        FUZZ_CHECK(journal.Records.empty() && journal.ValidBytes == 0);
        FUZZ_CHECK(journal.Damaged == !bytes.empty());
        return 0;
    }
    FUZZ_CHECK(journal.Damaged == (journal.ValidBytes != bytes.size()));

    std::string written = EncodeHeader(*journal.Header);
    for (const TJournalRecord& r : journal.Records) {
        if (r.Kind == TJournalRecord::TKind::Edit) {
            FUZZ_CHECK(r.From.x >= 1 && r.From.y >= 1 && !(r.To < r.From));
            AppendEditRecord(written, r.From, r.To, r.Text);
        } else {
            AppendSnapshotRecord(written, r.Text);
        }
    }
    FUZZ_CHECK(written == bytes.substr(0, journal.ValidBytes));
    const TJournalContents again = ReadJournal(written);
    FUZZ_CHECK(!again.Damaged && again.Records == journal.Records && again.Header == journal.Header);

    TmwCustomEdit editor;
    ReplayJournal(journal, "base line\r\nsecond\r\n", editor);
    FUZZ_CHECK(editor.LineCount() >= 1);
    return 0;
}

#ifndef ORBELIN_LIBFUZZER

#include "ReplayMain.h"

namespace {

// Journals as the writer makes them (a header, edits and snapshots with
// their own checksums), then cut, with bytes changed or with pieces repeated,
// so that every way a journal can be damaged is met.
std::string GenerateInput(std::mt19937& rng) {
    using namespace orbelin;
    TJournalHeader header;
    header.FileName = rng() % 4 ? "/home/u/prog.s" : "";
    header.ProcessId = static_cast<std::int64_t>(rng());
    header.Base = {rng() % 2 == 0, rng(), rng(), rng() % 100000, static_cast<std::int64_t>(rng())};
    header.BaseDigest = rng();
    std::string bytes = EncodeHeader(header);
    static const char* const kTexts[] = {"", "a", "\n", "line\nnext", "  ", "\xe9\xff", "DUP SWAP"};
    for (std::size_t n = rng() % 12; n > 0; --n) {
        if (rng() % 10 == 0) {
            AppendSnapshotRecord(bytes, rng() % 2 ? "x\r\ny\r\n" : "");
        } else {
            const TPoint from{1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 4)};
            TPoint to = from;
            if (rng() % 3 == 0) to = {1 + static_cast<int>(rng() % 12), from.y + static_cast<int>(rng() % 3)};
            if (to < from) to = from;
            AppendEditRecord(bytes, from, to, kTexts[rng() % std::size(kTexts)]);
        }
    }
    switch (rng() % 5) {
        case 0: bytes.resize(rng() % (bytes.size() + 1)); break;
        case 1:
            for (std::size_t n = 1 + rng() % 3; n > 0 && !bytes.empty(); --n)
                bytes[rng() % bytes.size()] = static_cast<char>(rng());
            break;
        case 2:
            if (!bytes.empty()) bytes += bytes.substr(rng() % bytes.size());
            break;
        default: break;
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) { return orbelin::fuzz::ReplayMain(argc, argv, "fuzz_journal", GenerateInput); }

#endif
