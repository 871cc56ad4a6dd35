// Well-formed UTF-8 as the Unicode standard defines it (no overlong forms, no
// surrogates, nothing above U+10FFFF), for text that may hold other bytes: a
// Linux file name is any sequence of bytes but "/" and NUL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelora {

// The length of the well-formed sequence that starts at `text[at]`, or the
// length of its maximal ill-formed subpart negated (at most -1).
int utf8SequenceLength(std::string_view text, std::size_t at) noexcept;

bool isWellFormedUTF8(std::string_view text) noexcept;

// `text` with every maximal ill-formed subpart replaced by U+FFFD, as the
// Unicode standard recommends: for showing bytes, never for keeping them.
std::string repairedUTF8(std::string_view text);

}  // namespace pelora
