// A message the user reads, made of a lead and the reason a library or the
// system gave: "<lead>: <reason>." — one sentence, ending in one period.
// The reason is trimmed of surrounding white space, of line breaks inside it
// (each run becomes one space) and of the periods it ends with; a first
// word of a capital and lower-case letters, capitalised only because it
// began the library's own sentence ("Not a JPEG file"), is lower-cased; one
// with other capitals ("JPEG", "LibRaw") is kept. An empty reason gives "<lead>.".
#pragma once

#include <string>
#include <string_view>

namespace pelora {

std::string sentenceWithReason(std::string_view lead, std::string_view reason);

}  // namespace pelora
