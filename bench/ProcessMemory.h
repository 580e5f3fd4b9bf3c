#pragma once
// The process's own memory as Linux reports it, for benchmarks that measure
// it: a field of /proc/self/status in kB (VmRSS: resident now, VmHWM: the
// peak), and the peak set back to what is resident now.

#include <fstream>
#include <string>

namespace orbelin {

// The value of field ("VmRSS", "VmHWM", ...) in kB; -1 when it is not there.
inline long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// From here on VmHWM counts from the resident size now.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace orbelin
