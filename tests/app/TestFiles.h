#pragma once
// Small helpers for tests that work on real files.

#include <string>

#include "FileSizeLimit.h"  // tests/common

#include <QFile>
#include <QString>

namespace orbelin {

inline std::string Slurp(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

inline bool Put(const QString& name, const std::string& bytes) {
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

}  // namespace orbelin
