/*
 * Writes and reads the journal's on-disk form: EncodeHeader starts a journal, the Append functions
 * add records, and ReadJournal turns the bytes back into a header and the longest run of records
 * that pass their checks. Every number goes through Put or TCursor::Get as little-endian, and
 * every checksum is Crc32 over the bytes before it, so the write and read sides must keep the same
 * field order. AppendUnsealedEditRecord and SealRecords split an edit record's writing in two: the
 * record is laid down with a zero checksum, and SealRecords fills it in later.
 */
#include "recovery/JournalFormat.h"

#include <array>
#include <cstring>

namespace orbelin {

namespace {

constexpr std::string_view kMagic{"ORBJ\x01", 5};

// Eight tables, so that eight bytes take one step: a journal's snapshot is
// the whole document, and its checksum is made while the user waits.
using TCrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
// Table 0 gives the CRC step for one byte; each further table k is table k-1 advanced over one
// more zero byte, so table k serves a byte that still has k bytes after it in an eight-byte step.
constexpr TCrcTables MakeCrcTables() {
    TCrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    return tables;
}
constexpr TCrcTables kCrcTables = MakeCrcTables();

std::uint32_t Load32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

template <typename T>
void Put(std::string& out, T value) {
    // Low byte first; a negative signed value is written as its two's-complement bytes through the
    // cast to uint64.
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
}

// Reads little-endian numbers from a window of bytes; any read past its end
// makes it fail and every later read return zero.
class TCursor {
public:
    explicit TCursor(std::string_view bytes) : bytes_(bytes) {}
    template <typename T>
    T Get() {
        // at_ never passes the window's end, so the subtraction cannot wrap; once a read fails,
        // ok_ stays false and later reads return zero or an empty view.
        if (!ok_ || bytes_.size() - at_ < sizeof(T)) {
            ok_ = false;
            return T{};
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += sizeof(T);
        return static_cast<T>(value);
    }
    std::string_view Take(std::size_t n) {
        if (!ok_ || bytes_.size() - at_ < n) {
            ok_ = false;
            return {};
        }
        const std::string_view part = bytes_.substr(at_, n);
        at_ += n;
        return part;
    }
    bool Ok() const { return ok_; }
    std::size_t At() const { return at_; }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

void AppendRecord(std::string& out, TJournalRecord::TKind kind, std::string_view payloadHead, std::string_view text) {
    const std::size_t start = out.size();
    out.push_back(static_cast<char>(kind));
    // The length counts the payload only; the checksum below covers kind, length and payload, from
    // start to the current end.
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(payloadHead.size() + text.size()));
    out.append(payloadHead);
    out.append(text);
    const std::uint32_t crc = Crc32(std::string_view(out).substr(start));
    Put<std::uint32_t>(out, crc);
}

// Positions are 1-based; anything else is not a record this program wrote.
bool Plausible(TPoint p) { return p.x >= 1 && p.y >= 1; }

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
    // Inverting on the way in and out lets a checksum be continued: Crc32(b, Crc32(a)) equals
    // Crc32 of a followed by b.
    crc = ~crc;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    const auto& t = kCrcTables;
    for (; n >= 8; p += 8, n -= 8) {
        // The running CRC is XORed into the first four bytes only; each of the eight lookups uses
        // the table matching how many bytes follow that byte in the step.
        const std::uint32_t lo = crc ^ Load32(p);
        const std::uint32_t hi = Load32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    // The last up to seven bytes go one at a time.
    for (; n > 0; ++p, --n) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string EncodeHeader(const TJournalHeader& header) {
    std::string fields;
    Put<std::uint32_t>(fields, static_cast<std::uint32_t>(header.FileName.size()));
    fields.append(header.FileName);
    Put<std::int64_t>(fields, header.ProcessId);
    Put<std::int64_t>(fields, header.CreatedNs);
    // ChangedNs is not written; ReadJournal reads these fields in this same order and leaves it
    // zero.
    Put<std::uint8_t>(fields, header.Base.Exists ? 1 : 0);
    Put<std::uint64_t>(fields, header.Base.Device);
    Put<std::uint64_t>(fields, header.Base.Inode);
    Put<std::uint64_t>(fields, header.Base.Size);
    Put<std::int64_t>(fields, header.Base.ModifiedNs);
    Put<std::uint64_t>(fields, header.BaseDigest);
    std::string out(kMagic);
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(fields.size()));
    out.append(fields);
    // The header checksum covers the fields alone, not the magic or the length.
    Put<std::uint32_t>(out, Crc32(fields));
    return out;
}

void AppendUnsealedEditRecord(std::string& out, TPoint from, TPoint to, std::string_view text) {
    // One growth of out and plain stores: this runs for every keystroke.
    const std::size_t at = out.size();
    // Kind, length, four 32-bit positions, text and checksum; std::string::resize fills the new
    // bytes with zeros.
    out.resize(at + 1 + 4 + 16 + text.size() + 4);
    char* p = out.data() + at;
    auto put = [&p](std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) *p++ = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    *p++ = static_cast<char>(TJournalRecord::TKind::Edit);
    put(static_cast<std::uint32_t>(16 + text.size()));
    // Line before column for each position, as ReadJournal reads them back.
    put(static_cast<std::uint32_t>(from.y));
    put(static_cast<std::uint32_t>(from.x));
    put(static_cast<std::uint32_t>(to.y));
    put(static_cast<std::uint32_t>(to.x));
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    // The checksum's four bytes are the zeros resize put there.
}

void SealRecords(std::string& records) {
    std::size_t at = 0;
    // Nine bytes is the least a record can take: kind, length and checksum with an empty payload.
    // A record whose stated payload runs past the end stops the walk, so a trailing partial record
    // is left unsealed. Example: an edit with text "ab" has length 18 and takes 27 bytes; its
    // checksum covers bytes 0 to 22 and goes into bytes 23 to 26.
    while (records.size() - at >= 9) {
        std::uint32_t size = 0;
        for (std::size_t i = 0; i < 4; ++i)
            size |= static_cast<std::uint32_t>(static_cast<unsigned char>(records[at + 1 + i])) << (8 * i);
        if (records.size() - at - 9 < size) break;
        const std::uint32_t crc = Crc32(std::string_view(records).substr(at, 5 + size));
        for (std::size_t i = 0; i < 4; ++i) records[at + 5 + size + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        at += 9 + size;
    }
}

void AppendEditRecord(std::string& out, TPoint from, TPoint to, std::string_view text) {
    const std::size_t start = out.size();
    AppendUnsealedEditRecord(out, from, to, text);
    // Sealing a copy of just the new record leaves any unsealed records earlier in out untouched.
    std::string record = out.substr(start);
    SealRecords(record);
    out.replace(start, record.size(), record);
}

void AppendSnapshotRecord(std::string& out, std::string_view text) {
    AppendRecord(out, TJournalRecord::TKind::Snapshot, {}, text);
}

TJournalContents ReadJournal(std::string_view bytes) {
    TJournalContents contents;
    TCursor in(bytes);
    const bool magicOk = in.Take(kMagic.size()) == kMagic;
    const auto fieldsSize = in.Get<std::uint32_t>();
    const std::string_view fields = in.Take(fieldsSize);
    const auto headerCrc = in.Get<std::uint32_t>();
    // A cut-short header makes the cursor fail or the magic compare unequal; an empty input is
    // reported as having no header but not as damaged.
    if (!magicOk || !in.Ok() || Crc32(fields) != headerCrc) {
        contents.Damaged = !bytes.empty();
        return contents;
    }
    TCursor f(fields);
    TJournalHeader header;
    // All fields are read before any check; a failed read only yields zeros, and the Ok and AtEnd
    // test below rejects fields that are too short or too long.
    header.FileName = std::string(f.Take(f.Get<std::uint32_t>()));
    header.ProcessId = f.Get<std::int64_t>();
    header.CreatedNs = f.Get<std::int64_t>();
    const auto exists = f.Get<std::uint8_t>();
    header.Base.Exists = exists != 0;
    header.Base.Device = f.Get<std::uint64_t>();
    header.Base.Inode = f.Get<std::uint64_t>();
    header.Base.Size = f.Get<std::uint64_t>();
    header.Base.ModifiedNs = f.Get<std::int64_t>();
    header.BaseDigest = f.Get<std::uint64_t>();
    // The flag is 0 or 1 as written: any other byte (under a checksum that
    // happens to fit) is no header this program wrote.
    if (!f.Ok() || !f.AtEnd() || exists > 1) {
        contents.Damaged = true;
        return contents;
    }
    contents.Header = std::move(header);
    // From here ValidBytes moves past a record only after that record is fully checked.
    contents.ValidBytes = in.At();

    while (!in.AtEnd()) {
        const std::size_t start = in.At();
        const auto kind = static_cast<TJournalRecord::TKind>(in.Get<std::uint8_t>());
        const auto size = in.Get<std::uint32_t>();
        const std::string_view payload = in.Take(size);
        const auto crc = in.Get<std::uint32_t>();
        // The checksum is recomputed over kind, length and payload straight from the input.
        if (!in.Ok() || Crc32(bytes.substr(start, 5 + payload.size())) != crc) break;
        TJournalRecord record;
        record.Kind = kind;
        if (kind == TJournalRecord::TKind::Edit) {
            TCursor p(payload);
            // A stored value above INT_MAX turns negative through the cast and then fails
            // Plausible.
            record.From.y = static_cast<int>(p.Get<std::uint32_t>());
            record.From.x = static_cast<int>(p.Get<std::uint32_t>());
            record.To.y = static_cast<int>(p.Get<std::uint32_t>());
            record.To.x = static_cast<int>(p.Get<std::uint32_t>());
            // A payload under 16 bytes, or a range that ends before it starts by TPoint's
            // ordering, ends the valid prefix.
            if (!p.Ok() || !Plausible(record.From) || !Plausible(record.To) || record.To < record.From) break;
            record.Text = std::string(payload.substr(16));
        } else if (kind == TJournalRecord::TKind::Snapshot) {
            record.Text = std::string(payload);
        } else {
            // An unknown kind ends the valid prefix even when its checksum is good.
            break;
        }
        contents.Records.push_back(std::move(record));
        contents.ValidBytes = in.At();
    }
    // Damaged whenever any bytes follow the last accepted record.
    contents.Damaged = contents.ValidBytes != bytes.size();
    return contents;
}

}  // namespace orbelin
