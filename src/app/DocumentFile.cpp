#include "app/DocumentFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
