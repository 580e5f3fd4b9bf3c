#include "app/DocumentFile.h"

#include <sys/stat.h>

#include "common/FileWrite.h"
#include "common/RegularFile.h"

namespace orbelin {

std::optional<TFileIdentity> FileIdentity(const TFileName& fileName) {
    struct stat st {};
    if (::stat(fileName.CStr(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return TFileIdentity{st.st_mode & 07777, st.st_uid, st.st_gid};
}

std::optional<TDocumentText> ReadDocumentFile(const TFileName& fileName, const TReadProgress& progress,
                                              std::uint64_t progressFrom) {
    TRegularFileReadOptions options;
    options.progress = progress;
    options.progressFrom = progressFrom;
    // Typing at the end of a long last line (a one-line file) then grows the
    // text where it stands instead of moving all of it.
    options.spareFraction = 16;
    // The editor holds the bytes and a 16-byte reference per line: about 1.35
    // times a source file of 46-byte lines (bench_bulk_edit). Deleting every
    // line and undoing that move the lines and add nothing in proportion, so
    // the peak of an open, Select All, Delete and Undo stays there.
    options.memoryPerByte = 2;
    TRegularFileRead read = ReadRegularFile(fileName.Bytes(), options);
    switch (read.status) {
        case TRegularFileRead::TStatus::Read: return TDocumentText{std::move(read.bytes), read.cutAtNul};
        case TRegularFileRead::TStatus::Cancelled: return std::nullopt;
        case TRegularFileRead::TStatus::Missing: throw EFOpenError(fileName.Display());
        case TRegularFileRead::TStatus::Failed: break;
    }
    throw EFOpenError(fileName.Display(), read.reason);
}

void WriteDocumentFile(const TFileName& fileName, const std::string& bytes, const std::optional<TFileIdentity>& recreate) {
    TStringSource source(bytes);
    WriteDocumentFile(fileName, source, recreate, {});
}

bool WriteDocumentFile(const TFileName& fileName, TByteSource& bytes, const std::optional<TFileIdentity>& recreate,
                       const std::function<bool(std::uint64_t done, std::uint64_t total, bool mayCancel)>& progress) {
    try {
        TFileWriteOptions options;
        options.recreate = recreate;
        options.progress = progress;
        return WriteFileSafely(fileName.Bytes(), bytes, options);
    } catch (const EFileWriteFailure& failure) {
        if (failure.Stage() == EFileWriteFailure::TStage::Start) throw EFCreateError(fileName.Display(), failure.Reason());
        throw EWriteError(fileName.Display(), failure.Reason());
    }
}

}  // namespace orbelin
