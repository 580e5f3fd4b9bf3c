#pragma once
// Shared by the history and dialog tests: a settings folder of the test's own,
// the stored history lists read and written directly, and a guard that keeps
// the errors the program would show in its error box.

#include <stdlib.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "common/TGuard.h"
#include "search/TMRUHistory.h"
#include "settings/Registry.h"
#include "settings/RegistryStore.h"

namespace orbelin::test {

inline constexpr const char* kDataKey = "Software\\Fenmarch\\Orbelin 1.0\\Data";

// Folders named after these tests; whole files as bytes.
class TTempFolder : public testing::TTempFolder {
public:
    TTempFolder() : testing::TTempFolder("orbelin-search") {}
};
using testing::ReadBytes;
using testing::WriteBytes;

// The registry store of one settings folder, seen the way the boxes see it.
class TStoredList {
public:
    explicit TStoredList(const std::filesystem::path& folder, std::string key = kDataKey,
                         TRootKey root = hkCurrentUser)
        : store_(folder), key_(std::move(key)), root_(root) {}

    // MRU_0, MRU_1, ... up to the first one missing or empty.
    std::vector<std::string> Values() {
        std::vector<std::string> values;
        TRegistry reg(store_);
        reg.SetRootKey(root_);
        if (!reg.OpenKey(key_, false)) return values;
        for (std::size_t n = 0;; ++n) {
            if (!reg.ValueExists(TMRUHistory::ValueName(n))) break;
            values.push_back(reg.ReadString(TMRUHistory::ValueName(n)));
        }
        return values;
    }
    void Write(const std::vector<std::string>& values) {
        TRegistry reg(store_);
        reg.SetRootKey(root_);
        reg.OpenKey(key_, true);
        for (std::size_t n = 0; n < values.size(); ++n) reg.WriteString(TMRUHistory::ValueName(n), values[n]);
    }
    void WriteString(const std::string& name, const std::string& value) {
        TRegistry reg(store_);
        reg.SetRootKey(root_);
        reg.OpenKey(key_, true);
        reg.WriteString(name, value);
    }
    void WriteInteger(const std::string& name, int value) {
        TRegistry reg(store_);
        reg.SetRootKey(root_);
        reg.OpenKey(key_, true);
        reg.WriteInteger(name, value);
    }
    std::string ReadString(const std::string& name) {
        TRegistry reg(store_);
        reg.SetRootKey(root_);
        return reg.OpenKey(key_, false) ? reg.ReadString(name) : std::string("<no key>");
    }
    std::filesystem::path File() const { return store_.FilePath(root_); }

private:
    TRegistryStore store_;
    std::string key_;
    TRootKey root_;
};

// Keeps what a handler throws, as the error box would show it.
struct TErrorRecorder {
    std::vector<std::string> errors;
    TGuard Guard() {
        return [this](const std::function<void()>& handler) {
            try {
                handler();
            } catch (const std::exception& e) {
                errors.push_back(e.what());
            }
        };
    }
};

inline std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<nothing thrown>";
}

}  // namespace orbelin::test
