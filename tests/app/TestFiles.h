#pragma once
// Small helpers for tests that work on real files, named by their bytes.

#include <fstream>
#include <iterator>
#include <string>

#include "FileSizeLimit.h"  // tests/common

#include "common/FileName.h"

namespace orbelin {

inline std::string Slurp(const TFileName& name) {
    std::ifstream in(name.Bytes(), std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool Put(const TFileName& name, const std::string& bytes) {
    std::ofstream out(name.Bytes(), std::ios::binary | std::ios::trunc);
    return out && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
}

}  // namespace orbelin
