// Fuzz target for the text of the registry store's files, which people edit by
// hand.
//
// Input: the first byte chooses what to check; the rest is a file's bytes.
// Any text either fails with a line number inside the text, or reads; what
// reads must write out as text that reads back to the same keys and values and
// writes out identically again. Independently, the input's bytes, used as a
// value's name and text, survive writing and reading, and the Latin-1/UTF-8
// conversions are lossless for them.
//
// Built with clang, libFuzzer drives it. Otherwise main() below replays the
// files named on the command line, or with --smoke N runs N generated inputs.
// Saved inputs live in fuzz/corpus/<target>/ and are replayed by ctest.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "settings/RegistryHive.h"
#include "settings/TextEncoding.h"

namespace {

using namespace orbelin;

bool SameKeys(const TRegistryKey& a, const TRegistryKey& b) {
    if (a.Name() != b.Name() || a.Values() != b.Values() || a.Subkeys().size() != b.Subkeys().size()) return false;
    for (const auto& sub : a.Subkeys()) {
        const TRegistryKey* other = b.FindSubkey(sub->Name());
        if (!other || !SameKeys(*sub, *other)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const unsigned options = size > 0 ? data[0] : 0;
    const std::string bytes = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
    const TRootKey root = static_cast<TRootKey>(options % 6);

    const std::string text = FileTextToUtf8(bytes);
    FUZZ_CHECK(IsValidUtf8(text));
    try {
        TRegistryHive hive = TRegistryHive::FromText(text, root);
        const std::string written = hive.ToText();
        TRegistryHive again = TRegistryHive::FromText(written, root);
        FUZZ_CHECK(SameKeys(hive.Top(), again.Top()));
        FUZZ_CHECK(again.ToText() == written);
    } catch (const TRegistryHive::ETextError& e) {
        std::size_t lines = 1;
        for (char c : text) lines += c == '\n';
        FUZZ_CHECK(e.Line() >= 1 && static_cast<std::size_t>(e.Line()) <= lines);
    }

    FUZZ_CHECK(Utf8ToLatin1(Latin1ToUtf8(bytes)) == bytes);
    TRegistryHive hive(root);
    TRegistryKey& key = hive.Create({"Software"});
    key.SetValue(Latin1ToUtf8(bytes), TRegistryValue::String(Latin1ToUtf8(bytes)));
    TRegistryHive read = TRegistryHive::FromText(hive.ToText(), root);
    const TRegistryKey* found = read.Find({"Software"});
    FUZZ_CHECK(found && found->Values().size() == 1);
    FUZZ_CHECK(Utf8ToLatin1(found->Values()[0].first) == bytes);
    FUZZ_CHECK(Utf8ToLatin1(found->Values()[0].second.text) == bytes);
    return 0;
}

#ifndef ORBELIN_LIBFUZZER

#include "ReplayMain.h"

namespace {

// Files made of plausible lines (keys, values of every form, comments) built
// from the pieces that matter to the reader, with some noise, so that most of
// them read and the rest fail in every way.
std::string GenerateInput(std::mt19937& rng) {
    static const char* const kNamePieces[] = {"a", "B", "Orbelin 1.0", "\\\\", "\\\"", "\\x0A", "\\x7f", "\xe9",
                                              "\xc3\xa9", "\xe2\x82\xac", "]", "[", "=", " ", "\t", "@", ";"};
    static const char* const kData[] = {"dword:0000000a", "dword:FFFFFFFF", "dword:1", "hex:01,02",
                                        "hex(2):01,\\\n  02,00"};
    static const char* const kBadData[] = {"dword:", "dword:123456789", "-", "12", "\"unclosed", "\"\" tail"};
    static const char* const kRoots[] = {"HKEY_CURRENT_USER", "hkey_current_user"};
    static const char* const kBadRoots[] = {"HKEY_LOCAL_MACHINE", "-HKEY_CURRENT_USER", "HKEY_CURRENT_USERS"};
    auto pick = [&](auto& array) { return array[rng() % std::size(array)]; };
    // Key names hold no backslash: it separates them.
    static const char* const kKeyPieces[] = {"a", "B", "Orbelin 1.0", "\xe9", "\xc3\xa9", "\xe2\x82\xac", "]", "[", "\"", " "};
    auto name = [&](std::size_t least = 0) {
        std::string n;
        for (std::size_t i = least + rng() % 4; i > 0; --i) n += least ? pick(kKeyPieces) : pick(kNamePieces);
        return n;
    };
    std::string input(1, static_cast<char>(rng() % 4 ? unsigned{hkCurrentUser} : rng() & 0xFF));
    if (rng() % 8 == 0) input += "\xef\xbb\xbf";
    if (rng() % 16 != 0) input += "Windows Registry Editor Version 5.00\n";
    const std::size_t first = rng() % 12;
    for (std::size_t lines = first; lines > 0; --lines) {
        std::string line;
        switch (lines == first && rng() % 8 ? 0 : rng() % 6) {
            case 0:
            case 1:
                line = std::string("[") + (rng() % 16 ? pick(kRoots) : pick(kBadRoots));
                for (std::size_t i = rng() % 4; i > 0; --i) line += "\\" + name(1);
                line += "]";
                break;
            case 2: line = "@=\"" + name() + "\""; break;
            case 3: line = "\"" + name() + "\"=\"" + name() + "\""; break;
            case 4: line = "\"" + name() + "\"=" + (rng() % 8 ? pick(kData) : pick(kBadData)); break;
            default: line = rng() % 2 ? "; " + name() : ""; break;
        }
        if (rng() % 20 == 0 && !line.empty()) line[rng() % line.size()] = static_cast<char>(rng());
        input += line + (rng() % 4 ? "\n" : "\r\n");
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    return orbelin::fuzz::ReplayMain(argc, argv, "fuzz_settings", GenerateInput);
}

#endif
