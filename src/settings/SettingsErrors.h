#pragma once
// Failures of the settings store. All of them travel up to the application's
// error box, so what() is the text the user reads.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace orbelin {

class ESettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A settings file that exists but cannot be read (permissions, I/O error).
// It is left exactly where and as it is.
class ESettingsFileUnreadable : public ESettingsError {
public:
    ESettingsFileUnreadable(const std::filesystem::path& file, const std::string& reason);
};

// A settings file whose text is not in the expected form. The file has been
// renamed aside (KeptAs()) so that nothing overwrites it and the user can repair
// it; the program goes on as if it had never existed.
class ESettingsFileDamaged : public ESettingsError {
public:
    ESettingsFileDamaged(const std::filesystem::path& file, int line, const std::string& reason,
                         const std::filesystem::path& keptAs);
    const std::filesystem::path& File() const { return file_; }
    const std::filesystem::path& KeptAs() const { return keptAs_; }

private:
    std::filesystem::path file_;
    std::filesystem::path keptAs_;
};

// A file could not be written (lock, temporary file, disk full, rename). The
// original file is untouched. Callers turn it into their own message; Reason()
// keeps the system's explanation.
class ESettingsWriteError : public ESettingsError {
public:
    ESettingsWriteError(const std::filesystem::path& file, const std::string& reason);
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// "Invalid data type for '%s'", "Failed to set data for '%s'". When the file
// could not be written, the file and the system's reason follow:
// "Failed to set data for 'Flags'. Cannot write the settings file '...': Permission denied".
class ERegistryException : public ESettingsError {
public:
    using ESettingsError::ESettingsError;
    static ERegistryException InvalidDataType(const std::string& valueName);
    static ERegistryException FailedToSetData(const std::string& valueName);
    static ERegistryException FailedToSetData(const std::string& valueName, const ESettingsError& cause);
};

// "Unable to write to %s".
class EIniFileException : public ESettingsError {
public:
    using ESettingsError::ESettingsError;
    static EIniFileException UnableToWrite(const std::string& fileName);
};

}  // namespace orbelin
