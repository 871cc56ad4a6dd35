// Counts in the system's texts: every noun that follows a count agrees with
// it through this one function, so "1 file" and "2 files" are never spelled
// out by hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelora {

// The count in plain digits, a space, and the noun in the singular when the
// count is 1, else in the plural (so "0 photos"). An empty `plural` is made
// from `singular` by the regular English rule, applied to its last word:
// -s, -x, -z, -ch, -sh take "es"; a consonant before a
// final y becomes "ies"; every other word takes "s". Give `plural` for an
// irregular noun. The ending is lower case, so an abbreviation takes it as in
// "2 RAWs".
//
//   countedNoun(1, "file")         == "1 file"
//   countedNoun(3, "other photo")  == "3 other photos"
//   countedNoun(2, "Photo")        == "2 Photos"
std::string countedNoun(std::int64_t count, std::string_view singular, std::string_view plural = {});

}  // namespace pelora
