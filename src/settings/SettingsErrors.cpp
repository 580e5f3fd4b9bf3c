/*
 * Builds the messages the user reads from the file path, the reason and, for damage, the line and
 * the name the file was kept as. Only the damaged and write errors keep fields for their callers.
 */
#include "settings/SettingsErrors.h"

namespace orbelin {

ESettingsFileUnreadable::ESettingsFileUnreadable(const std::filesystem::path& file,
                                                 const std::string& reason)
    : ESettingsError("The settings file '" + file.string() + "' cannot be read: " + reason) {}

ESettingsFileDamaged::ESettingsFileDamaged(const std::filesystem::path& file, int line,
                                           const std::string& reason,
                                           const std::filesystem::path& keptAs)
    : ESettingsError("The settings file '" + file.string() + "' is damaged (line " +
                     std::to_string(line) + ": " + reason + "). It has been kept as '" +
                     keptAs.string() + "' and its settings are not used"),
      file_(file),
      keptAs_(keptAs) {}

ESettingsWriteError::ESettingsWriteError(const std::filesystem::path& file,
                                         const std::string& reason)
    : ESettingsError("Cannot write the settings file '" + file.string() + "': " + reason),
      reason_(reason) {}

ERegistryException ERegistryException::InvalidDataType(const std::string& valueName) {
    return ERegistryException("Invalid data type for '" + valueName + "'");
}

ERegistryException ERegistryException::FailedToSetData(const std::string& valueName) {
    return ERegistryException("Failed to set data for '" + valueName + "'");
}

ERegistryException ERegistryException::FailedToSetData(const std::string& valueName,
                                                     const ESettingsError& cause) {
    // The cause's whole what(), file path included, follows after ". ", as in "Failed to set data
    // for 'Flags'. Cannot write the settings file '...': ...".
    return ERegistryException(FailedToSetData(valueName).what() + std::string(". ") + cause.what());
}

EIniFileException EIniFileException::UnableToWrite(const std::string& fileName) {
    return EIniFileException("Unable to write to " + fileName);
}

}  // namespace orbelin
