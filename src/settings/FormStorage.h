#pragma once
// Keeps a window's placement and the colours and styles of listed highlighter
// attributes between runs, as text values under one key of the user's root.
//
// The window forwards three of its events: FormShow when it is shown (the
// values are read, once per run), FormCloseQuery after its own close query has
// decided (the values are written if closing goes ahead) and FormDestroy (the
// values are written if that has not happened yet, with "Visible" "1"). Values
// are written at most once per run, and never in a run whose reading failed:
// a store that could not be read must not be overwritten with defaults.
//
// Under IniFileName\IniSection:
//   "Flags", "ShowCmd", "PixelsPerInch"                 decimal integers
//   "MinMaxPos(1024x768)", "MinMaxPos"                 "x,y,x,y": minimised, maximised
//   "NormPos(1024x768)", "NormPos"                     "left,top,right,bottom"
//   "Visible"                                           "0" or "1"; written, never read
//   "rplsyn_AsmCommentBackground", ...Foreground, ...Style   for "rplsyn.AsmComment"
// Positions are kept per screen size (the suffixed names) and for the last one
// (the plain names). Other values under the key, such as search histories, are
// left alone.
//
// Several copies of the program may run at once with one store. Closing writes
// the window values, and each token value where this run changed it or where
// the store still holds what this run read (or lacks it), so a copy closing last
// does not undo the colours another copy chose meanwhile. A single copy writes
// every value.
// A damaged store that was set aside at reading does not stop the writing: that
// run goes on as a first run and writes a fresh store when it closes.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "highlighter/HighLighter.h"
#include "settings/RegistryStore.h"
#include "settings/StoredWindow.h"

namespace orbelin {

// One entry of StoredProps: "rplsyn.AsmComment" and the attribute it names.
struct TStoredProp {
    std::string name;
    TmwHighLightAttributes* attribute;
};

class TFormStorage {
public:
    // Both must outlive the storage. Root hkCurrentUser.
    TFormStorage(TRegistryStore& store, TStoredWindow& window);

    // The key below the user's root ("Software\Fenmarch\Orbelin 1.0") and its
    // subkey that holds the values ("Data").
    void SetIniFileName(std::string keyPath) { iniFileName_ = std::move(keyPath); }
    void SetIniSection(std::string subkey) { iniSection_ = std::move(subkey); }
    void SetStoredProps(std::vector<TStoredProp> props) { storedProps_ = std::move(props); }

    // Reads the values, the first time only. A failure to read the window values
    // (a value of another type, a damaged file that could not be set aside)
    // throws after the window has taken what was read so far; the attributes are
    // then not read and nothing is written in this run. A damaged file that was
    // set aside is reported (ESettingsFileDamaged) after reading as a first run
    // does, and the close writes as usual. A token value that cannot be read is
    // skipped.
    void FormShow();
    // After the window's own close query: writes if `canClose`.
    void FormCloseQuery(bool canClose);
    // Writes if not yet written. Throws like any write: the caller, a destructor
    // in the window, must hand the error to the error box itself.
    void FormDestroy();

    bool Restored() const { return restored_; }
    bool Saved() const { return saved_; }

    // The value names and texts a write stores, in the order written.
    std::vector<std::pair<std::string, std::string>> ValuesToWrite(bool visible) const;

private:
    void Read();
    void ReadPlacement(class TRegistry& reg, bool hasSection);
    void ReadTokens(class TRegistry& reg, bool hasSection);
    void Write(bool visible);

    TRegistryStore& store_;
    TStoredWindow& window_;
    std::string iniFileName_;
    std::string iniSection_;
    std::vector<TStoredProp> storedProps_;
    // Per token value, in the order written: the attribute's text as reading
    // left it, and the text the store held (nothing: missing or another type).
    std::vector<std::string> tokenTextsRead_;
    std::vector<std::optional<std::string>> tokenStoredRead_;
    bool readAttempted_ = false;
    bool restored_ = false;
    bool saved_ = false;
};

}  // namespace orbelin
