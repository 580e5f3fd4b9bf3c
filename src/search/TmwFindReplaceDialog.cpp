/*
 * Runs the find/replace dialog for this component. ShowDialog checks the editor and the history
 * settings, then builds a form through the factory. It gives each history box the component's
 * storage settings and the one shared registry store. It seeds the find text and the search
 * choices from the editor's selection, copies back what the form shows, and shows the form
 * modally.
 */
#include "search/TmwFindReplaceDialog.h"

#include <stdexcept>

#include "editor/TmwCustomEdit.h"
#include "settings/RegistryStore.h"

namespace orbelin {

// settingsFolder_ is declared before registryStore_, so the store is built from the moved-in
// member; by then the parameter itself has been moved from.
TmwFindReplaceDialog::TmwFindReplaceDialog(TMessageSink& messages, std::filesystem::path settingsFolder)
    : TTextSearchEngine(messages),
      messages_(messages),
      settingsFolder_(std::move(settingsFolder)),
      registryStore_(std::make_unique<TRegistryStore>(settingsFolder_)) {}

TmwFindReplaceDialog::~TmwFindReplaceDialog() { destroyNotice_.Announce(); }

void TmwFindReplaceDialog::Notification(const void* component, TOperation operation) {
    // Only the removal of the current editor clears it; insertions and other components are
    // ignored.
    if (operation == opRemove && component != nullptr && component == Editor) Editor = nullptr;
}

std::string TmwFindReplaceDialog::FindTextOfSelection(const std::string& selected) {
    if (selected.empty() || selected.size() > kMaxFindTextSelection) return {};
    return selected.substr(0, selected.find("\r\n"));
}

TSearchChoices TmwFindReplaceDialog::ChoicesForSelection(const std::string& selected) const {
    // At 41 bytes or more the selection searches itself from its start. At 40 bytes there is no
    // find text (over 39) and the scope stays global with the current origin.
    const bool wide = selected.size() >= kMinScopeSelection;
    return {wide ? scSelectedText : scGlobal, Direction, wide ? orEntireScope : Origin, Options};
}

void TmwFindReplaceDialog::ShowDialog(TMode mode) {
    if (Editor == nullptr) throw ETextFinder("No mwEdit assigned to work with");
    // Only an empty name is refused here; the boxes themselves skip names of
    // blanks silently.
    if (SaveTo == slRegistry && Key.empty()) throw ETextFinder("No registry key defined");
    if (SaveTo == slIniFile && IniFile.empty()) throw ETextFinder("No ini file defined");
    // A missing factory is raised as std::logic_error rather than ETextFinder, still before any
    // form exists.
    if (!formFactory_) throw std::logic_error("The find/replace component has no dialog");

    std::unique_ptr<TSearchForm> form = formFactory_();
    form->SetFinder(this);
    Mode = mode;
    form->ShowMode(mode);

    for (THistoryBox* box : form->HistoryBoxes()) {
        TMRUHistory& history = box->History();
        history.SaveTo = SaveTo;
        history.Key = Key;
        history.RootKey = RootKey;
        history.IniFile = IniFile;
        history.SettingsFolder = settingsFolder_;
        history.Store = registryStore_.get();
        history.Items.clear();
        box->LoadHistory();
    }

    // What is selected decides the find text and the scope; its first bytes
    // tell both, and the selection may be the whole of a large document.
    const std::string selected = Editor->SelText(kMinScopeSelection);
    SearchText = FindTextOfSelection(selected);
    form->SetFindText(SearchText);

    form->SetChoices(ChoicesForSelection(selected));
    // The fields are read back from the form rather than copied from the choices set, so they hold
    // whatever the form made of them.
    const TSearchChoices shown = form->Choices();
    Scope = shown.Scope;
    Direction = shown.Direction;
    Origin = shown.Origin;
    Options = shown.Options;

    // Returns once the dialog has closed; the form is destroyed when it leaves scope at the end of
    // this method.
    form->ShowModal();
}

}  // namespace orbelin
