#include "app/DocumentFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/FileWrite.h"

namespace orbelin {

namespace {

std::string Utf8(const QString& s) { return s.toStdString(); }

}  // namespace

std::string ReadDocumentFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw EFOpenError(Utf8(fileName));
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0) throw EFOpenError(Utf8(fileName));
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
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
