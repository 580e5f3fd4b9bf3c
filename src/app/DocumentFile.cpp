#include "app/DocumentFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    TRegularFileRead read = ReadRegularFile(QFile::encodeName(fileName).toStdString(), options);
    switch (read.status) {
        case TRegularFileRead::TStatus::Read: return TDocumentText{std::move(read.bytes), read.cutAtNul};
        case TRegularFileRead::TStatus::Cancelled: return std::nullopt;
        case TRegularFileRead::TStatus::Missing: throw EFOpenError(Utf8(fileName));
        case TRegularFileRead::TStatus::Failed: break;
    }
    throw EFOpenError(Utf8(fileName), read.reason);
}

QString ResolveSaveTarget(const QString& fileName) {
    QString path = QFileInfo(fileName).absoluteFilePath();
    // A loop of links would never end; the kernel gives up after 40 as well.
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo info(path);
        if (!info.isSymLink()) return path;
        path = info.symLinkTarget();
    }
    return path;
}

void WriteDocumentFile(const QString& fileName, const std::string& bytes) {
    QSaveFile file(ResolveSaveTarget(fileName));
    // Writing in place would bring back the fault this class exists to avoid.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) throw EFCreateError(Utf8(fileName));
    const qint64 size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) {
        file.cancelWriting();
        throw EWriteError();
    }
    if (!file.commit()) throw EWriteError();
}

}  // namespace orbelin
