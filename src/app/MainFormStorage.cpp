/*
 * Builds the main window's form storage under the program's settings key and section, with the
 * highlighter's eight token attributes as its stored properties, each named "rplsyn." plus the
 * attribute's name.
 */
#include "app/MainFormStorage.h"

#include <string>
#include <vector>

#include "highlighter/TktRPLsyn.h"

namespace orbelin {

std::unique_ptr<TFormStorage> CreateFormStorage1(TRegistryStore& store, TStoredWindow& window, TktRPLsyn& rplsyn) {
    auto storage = std::make_unique<TFormStorage>(store, window);
    storage->SetIniFileName(kSettingsKey);
    storage->SetIniSection(kSettingsSection);
    std::vector<TStoredProp> props;
    for (const char* name : {"AsmComment", "AsmKey", "AsmTxt", "RplComment", "RplKey", "RplTxt", "StringTxt", "Space"})
        props.push_back({std::string("rplsyn.") + name, rplsyn.PublishedAttribute(name)});
    storage->SetStoredProps(std::move(props));
    return storage;
}

}  // namespace orbelin
