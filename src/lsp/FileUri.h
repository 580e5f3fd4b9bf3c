#pragma once
// file: URIs as language clients send them, and the paths they name. Paths are
// bytes; a URI names every byte that is not plain ASCII (and every reserved
// one) by percent-encoding.

#include <optional>
#include <string>
#include <string_view>

namespace orbelin {

// The path of a file: URI ("file:///home/a%20b/x.s" -> "/home/a b/x.s"); none
// for another scheme, a remote host or a malformed escape.
std::optional<std::string> PathOfUri(std::string_view uri);

// The file: URI of an absolute path.
std::string UriOfPath(std::string_view path);

}  // namespace orbelin
