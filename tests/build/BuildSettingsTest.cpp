// Build settings per folder in the user's settings store, with one default.
#include <gtest/gtest.h>

#include "TempFolder.h"
#include "build/BuildSettings.h"
#include "build/ErrorPattern.h"
#include "settings/RegistryStore.h"

namespace orbelin {
namespace {

// A first store saves settings and goes out of scope; a second store over the same folder must
// then read each one back, so this checks that the settings last beyond one store.
TEST(BuildSettingsTest, EachFolderHasItsOwnOrTheDefault) {
    testing::TTempFolder folder("orbelin-build-settings");
    const TBuildSettings make{"make -C %d", "..", TErrorPattern::kParenPattern};
    const TBuildSettings script{"./build.sh %n", "", TErrorPattern::kGnuPattern};
    // The fallback carries an expression of the user's own rather than a ready-made one, so that
    // kind of pattern is saved and read back too.
    const TBuildSettings fallback{"true", "/tmp", "^(?<file>x):(?<line>1)"};
    {
        // The store and settings live only in this block, so everything saved here has to come
        // from the folder when the second store reads it below.
        TRegistryStore store(folder.Path());
        TBuildSettingsStore settings(store);
        // Before anything is saved, any folder gets the built-in defaults, and their command is
        // checked on the next line.
        EXPECT_EQ(settings.For("/p"), TBuildSettings::Defaults());
        EXPECT_EQ(TBuildSettings::Defaults().Command, "orbelin-check %f");
        settings.SaveFor("/p/Make", make);
        // "/p/make" differs from "/p/Make" only in case, so the cases below expect two separate
        // entries, not one overwriting the other.
        settings.SaveFor("/p/make", script);
        // A backslash and a trailing newline in the folder name must come back unchanged after the
        // round trip through the store.
        settings.SaveFor("/p/odd \\ name\n", script);
        // The saved default replaces the built-in one for every folder without settings of its own
        // or above it.
        settings.SaveDefault(fallback);
    }
    // Another store over the same folder: what the next run sees.
    TRegistryStore store(folder.Path());
    TBuildSettingsStore settings(store);
    const struct {
        const char* folder;
        TBuildSettings expected;
    } cases[] = {
        {"/p/Make", make},
        {"/p/make", script},  // names differing only in case are two folders
        {"/p/odd \\ name\n", script},
        {"/p", fallback},
        {"/q/Make/sub", fallback},
    };
    // "/p" is a parent of saved folders, not below one, so it gets the fallback; "/q/Make/sub"
    // matches no saved folder at all.
    for (const auto& c : cases) EXPECT_EQ(settings.For(c.folder), c.expected) << c.folder;
    // Own gives only what was saved for exactly this folder, so "/p" has none even though folders
    // below it do.
    EXPECT_FALSE(settings.Own("/p").has_value());
}

// A folder without settings of its own builds as the nearest folder above it
// that has some: a library's subfolders build like the library.
TEST(BuildSettingsTest, SubfoldersTakeTheSettingsOfTheNearestFolderAbove) {
    testing::TTempFolder folder("orbelin-build-settings");
    TRegistryStore store(folder.Path());
    TBuildSettingsStore settings(store);
    const TBuildSettings library{"make -C %d", "", TErrorPattern::kGnuPattern};
    const TBuildSettings part{"./part.sh", "", TErrorPattern::kParenPattern};
    const TBuildSettings fallback{"true", "", TErrorPattern::kGnuPattern};
    using TKind = TSettingsOrigin::TKind;
    // For fills this in with where the result came from, the kind and the folder that supplied it.
    TSettingsOrigin origin;
    // Before any save, the built-in defaults are the answer and their origin names no folder.
    EXPECT_EQ(settings.For("/lib/src", &origin), TBuildSettings::Defaults());
    EXPECT_EQ(origin, (TSettingsOrigin{TKind::Builtin, ""}));
    settings.SaveDefault(fallback);
    settings.SaveFor("/lib", library);
    settings.SaveFor("/lib/src/part", part);
    const struct {
        const char* folder;
        TBuildSettings expected;
        TSettingsOrigin origin;
    } cases[] = {
        {"/lib", library, {TKind::Own, "/lib"}},
        {"/lib/src", library, {TKind::Above, "/lib"}},
        {"/lib/src/deep/er", library, {TKind::Above, "/lib"}},
        {"/lib/src/part", part, {TKind::Own, "/lib/src/part"}},
        {"/lib/src/part/x", part, {TKind::Above, "/lib/src/part"}},
        {"/library", fallback, {TKind::Default, ""}},
        {"/", fallback, {TKind::Default, ""}},
    };
    // "/library" begins with the characters "/lib" but is not below it, so it gets the default.
    // "/lib/src/part/x" takes part's settings, the nearest folder above it, not "/lib".
    for (const auto& c : cases) {
        EXPECT_EQ(settings.For(c.folder, &origin), c.expected) << c.folder;
        EXPECT_EQ(origin, c.origin) << c.folder;
    }
}

// An empty working folder means the document's own folder. A relative one is taken from there, so
// ".." gives "/src". An absolute one is used as it stands.
TEST(BuildSettingsTest, WorkingFolderIsTheDocumentsUnlessSet) {
    const struct {
        const char* working;
        const char* expected;
    } cases[] = {{"", "/src/proj"}, {"..", "/src"}, {"build", "/src/proj/build"}, {"/elsewhere", "/elsewhere"}};
    for (const auto& c : cases) {
        // Each case starts again from the defaults, so only WorkingFolder differs between cases.
        TBuildSettings settings = TBuildSettings::Defaults();
        settings.WorkingFolder = c.working;
        EXPECT_EQ(BuildWorkingFolder(settings, "/src/proj/a.s"), c.expected) << c.working;
    }
}

}  // namespace
}  // namespace orbelin
