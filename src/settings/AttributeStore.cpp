/*
 * Writes and reads a highlighter's colours and styles through TRegistry, one subkey per attribute
 * below a base key. Both functions stop with false at the first key that cannot be opened.
 * Attributes handled before that stay written or set.
 */
#include "settings/AttributeStore.h"

#include "settings/Registry.h"

namespace orbelin {

namespace {

constexpr TFontStyles kAllStyles = fsBold | fsItalic | fsUnderline | fsStrikeOut;

std::string Absolute(const std::string& keyPath) {
    // 'Colors' becomes '\Colors'; a path that already starts with a backslash is kept as it is.
    return keyPath.starts_with('\\') ? keyPath : '\\' + keyPath;
}

}  // namespace

bool SaveAttributes(TRegistryStore& store, TmwCustomHighLighter& highlighter, TRootKey root,
                    const std::string& keyPath) {
    TRegistry reg(store);
    reg.SetRootKey(root);
    const std::string base = Absolute(keyPath);
    if (!reg.OpenKey(base, true)) return false;
    for (int i = 0; i < highlighter.AttributeCount(); ++i) {
        const TmwHighLightAttributes* attr = highlighter.AttributeAt(i);
        // Each subkey path is spelled in full from base, for example '\Colors\string'.
        if (!reg.OpenKey(base + '\\' + attr->DisplayName(), true)) return false;
        reg.WriteInteger("Background", static_cast<std::int32_t>(attr->Background()));
        reg.WriteInteger("Foreground", static_cast<std::int32_t>(attr->Foreground()));
        reg.WriteInteger("Style", attr->Style());
    }
    return true;
}

bool LoadAttributes(TRegistryStore& store, TmwCustomHighLighter& highlighter, TRootKey root,
                    const std::string& keyPath) {
    TRegistry reg(store);
    reg.SetRootKey(root);
    const std::string base = Absolute(keyPath);
    if (!reg.OpenKey(base, false)) return false;
    for (int i = 0; i < highlighter.AttributeCount(); ++i) {
        TmwHighLightAttributes* attr = highlighter.AttributeAt(i);
        if (!reg.OpenKey(base + '\\' + attr->DisplayName(), false)) return false;
        // A missing value leaves that part of the attribute as it was.
        if (reg.ValueExists("Background"))
            attr->SetBackground(static_cast<TColor>(reg.ReadInteger("Background")));
        if (reg.ValueExists("Foreground"))
            attr->SetForeground(static_cast<TColor>(reg.ReadInteger("Foreground")));
        if (reg.ValueExists("Style"))
            attr->SetStyle(static_cast<TFontStyles>(reg.ReadInteger("Style") & kAllStyles));
    }
    return true;
}

}  // namespace orbelin
