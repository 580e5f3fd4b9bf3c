#include "app/DocumentFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/FileWrite.h"

#include "common/RegularFile.h"

namespace orbelin {

namespace {

std::string Utf8(const QString& s) { return s.toStdString(); }

}  // namespace

std::optional<TDocumentText> ReadDocumentFile(const QString& fileName, const TReadProgress& progress,
                                              std::uint64_t progressFrom) {
    TRegularFileReadOptions options;
    options.progress = progress;
    options.progressFrom = progressFrom;
    // Typing at the end of a long last line (a one-line file) then grows the
    // text where it stands instead of moving all of it.
    options.spareFraction = 16;
    TRegularFileRead read = ReadRegularFile(QFile::encodeName(fileName).toStdString(), options);
    switch (read.status) {
        case TRegularFileRead::TStatus::Read: return TDocumentText{std::move(read.bytes), read.cutAtNul};
        case TRegularFileRead::TStatus::Cancelled: return std::nullopt;
        case TRegularFileRead::TStatus::Missing: throw EFOpenError(Utf8(fileName));
        case TRegularFileRead::TStatus::Failed: break;
    }
    throw EFOpenError(Utf8(fileName), read.reason);
}

void WriteDocumentFile(const QString& fileName, const std::string& bytes) {
    try {
        WriteFileSafely(QFile::encodeName(fileName).toStdString(), bytes);
    } catch (const EFileWriteFailure& failure) {
        if (failure.Stage() == EFileWriteFailure::TStage::Start) throw EFCreateError(Utf8(fileName), failure.Reason());
        throw EWriteError(Utf8(fileName), failure.Reason());
    }
}

}  // namespace orbelin
