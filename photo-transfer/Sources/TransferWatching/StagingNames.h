// The names of copies in progress. A copy is written beside its final file
// under the final name followed by ".partial-" and eight hexadecimal digits,
// and only a complete, flushed and verified copy is renamed to its final
// name. Everything that walks a folder (the folder scanner, the destination
// index, the sweep of leftover copies) tells such files apart by this test.
#pragma once

#include <cstddef>
#include <string_view>

#include "URL/URL.h"

namespace pelora {

inline constexpr std::string_view stagingMarker = ".partial-";
inline constexpr std::size_t stagingSuffixLength = 8;

// Whether a file name (one path component) is a staging name: its last
// ".partial-" is followed by exactly eight ASCII hexadecimal digits (0-9,
// a-f, A-F) and nothing else. Only ASCII digits count: the sweep removes what
// this accepts, so a name with other digits must never pass.
bool isStagingFileName(std::string_view name);

// Whether the URL's last path component is a staging name. The folders above
// it do not count.
bool isStagingFile(const URL& url);

}  // namespace pelora
