#pragma once
// TmwFindReplaceDialog (FindReplace): the main window's Find, Replace and
// Search Again. It is the search engine plus what the search dialog needs:
// the mode of the dialog last opened and where the dialog's history boxes
// keep their lists.
//
// The host creates one, sets Editor and the settings, and gives it a factory
// for its dialog (TfrmSearchDlg::Create on screen). ShowDialog checks that an
// editor and a store are set, opens a fresh dialog prepared from the settings
// and the editor's selection, and returns when the dialog has closed; the
// dialog writes the user's choices into the component as they are made.
// Search Again is FindNext. The settings live for the run only; what outlives
// it are the histories of the dialog's boxes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/DestroyNotice.h"
#include "common/TGuard.h"
#include "search/TSearchForm.h"
#include "search/TextSearchEngine.h"
#include "settings/RootKey.h"
#include "settings/SaveListTo.h"

namespace orbelin {

class TRegistryStore;

class TMessageSink;

// What a removal notification says of the component named in it.
enum TOperation : std::uint8_t { opInsert = 0, opRemove = 1 };

class TmwFindReplaceDialog : public TTextSearchEngine {
public:
    using TFormFactory = std::function<std::unique_ptr<TSearchForm>()>;

    // Messages go to the user through `messages` ("'%s' is not found", "The
    // search string can not be blank"); the dialog's history boxes keep their
    // stores in `settingsFolder`.
    TmwFindReplaceDialog(TMessageSink& messages, std::filesystem::path settingsFolder);
    ~TmwFindReplaceDialog();
    TmwFindReplaceDialog(const TmwFindReplaceDialog&) = delete;
    TmwFindReplaceDialog& operator=(const TmwFindReplaceDialog&) = delete;

    // Editor, Options, Scope, Direction, Origin, SearchText and ReplaceText are
    // the engine's. Plain fields: setting one has no side effect.
    TMode Mode = moFind;
    TSaveListTo SaveTo = slRegistry;
    std::string Key;
    TRootKey RootKey = hkCurrentUser;
    std::string IniFile;

    // Opens the dialog in `mode` and returns when it has closed. Throws
    // ETextFinder before anything is shown when no editor is set or the
    // histories have no store named.
    void ShowDialog(TMode mode);
    void SetFindText(const std::string& text) { SearchText = text; }
    // A component going away: when it is the editor, the component lets go of it.
    void Notification(const void* component, TOperation operation);
    // Tells whoever sends the component notifications that it goes.
    TDestroyNotice& DestroyNotice() { return destroyNotice_; }

    void SetFormFactory(TFormFactory factory) { formFactory_ = std::move(factory); }
    // How the dialog runs its handlers (see TGuard).
    void SetGuard(TGuard guard) { guard_ = std::move(guard); }
    const TGuard& Guard() const { return guard_; }
    TMessageSink& Messages() { return messages_; }
    const std::filesystem::path& SettingsFolder() const { return settingsFolder_; }

    // The find text a selection gives: up to its first line break when it is
    // 1 to 39 characters long (line breaks counting two), else nothing.
    static std::string FindTextOfSelection(const std::string& selected);
    // The dialog's choices for a selection: a selection of more than 40
    // characters searches itself, whole.
    TSearchChoices ChoicesForSelection(const std::string& selected) const;

    static constexpr std::size_t kMaxFindTextSelection = 39;
    static constexpr std::size_t kMinScopeSelection = 41;

private:
    TMessageSink& messages_;
    std::filesystem::path settingsFolder_;
    // One store for all the dialogs' history boxes: the settings file is parsed
    // again only when it has changed, not for every box's load and save.
    std::unique_ptr<TRegistryStore> registryStore_;
    TFormFactory formFactory_;
    TGuard guard_;
    TDestroyNotice destroyNotice_;
};

}  // namespace orbelin
