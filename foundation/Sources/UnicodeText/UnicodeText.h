// Canonical forms of Unicode text, so that canonically equivalent spellings
// of a name or path (a precomposed "é" and "e" with a combining accent)
// compare equal, and others compare in the order of their code points.
#pragma once

#include <string>
#include <string_view>

namespace pelora {

// The NFC form of UTF-8 text. Text that is not UTF-8 (a Linux file name may
// be any bytes) is kept as it is, so distinct names never merge. Byte order
// of NFC UTF-8 is code-point order.
std::string nfcNormalized(std::string_view text);

// Whether two texts are canonically equivalent.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Ordering by the code points of the NFC forms.
bool canonicallyLess(std::string_view a, std::string_view b);

// The full Unicode case folding of the NFC form, without regard to any
// locale ("Straße" and "STRASSE" fold alike), for names that a file system
// compares without letter case. Text that is not UTF-8 folds only its ASCII
// letters.
std::string caseFolded(std::string_view text);

// The text without the ASCII white space (space, tab, line and page breaks)
// at either end, as typed names are taken.
std::string trimmedWhitespace(std::string_view text);

}  // namespace pelora
