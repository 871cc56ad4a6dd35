/*
 * Keeps the table of key positions and answers lookups on it. A key code indexes the table
 * directly; an XKB name, a scan code or a U.S. character is found by scanning the rows. A value
 * outside the table gives an empty optional.
 */
#include "XKBKeyboard/KeyPositions.h"

#include <array>

namespace pelora {

namespace {

// Row n must hold key code n, because keyPosition() uses the code as the index. The codes do not
// run along the keyboard: 4 is AC06 and 5 is AC05. With too few rows the array would still
// compile, its tail filled with zeroed rows that claim key code 0.
constexpr std::array<KeyPosition, kKeyPositionCount> kPositions = {{
    {0, "AC01", 38, 'a'},  {1, "AC02", 39, 's'},  {2, "AC03", 40, 'd'},  {3, "AC04", 41, 'f'},
    {4, "AC06", 43, 'h'},  {5, "AC05", 42, 'g'},  {6, "AB01", 52, 'z'},  {7, "AB02", 53, 'x'},
    {8, "AB03", 54, 'c'},  {9, "AB04", 55, 'v'},  {10, "LSGT", 94, 0},   {11, "AB05", 56, 'b'},
    {12, "AD01", 24, 'q'}, {13, "AD02", 25, 'w'}, {14, "AD03", 26, 'e'}, {15, "AD04", 27, 'r'},
    {16, "AD06", 29, 'y'}, {17, "AD05", 28, 't'}, {18, "AE01", 10, '1'}, {19, "AE02", 11, '2'},
    {20, "AE03", 12, '3'}, {21, "AE04", 13, '4'}, {22, "AE06", 15, '6'}, {23, "AE05", 14, '5'},
    {24, "AE12", 21, '='}, {25, "AE09", 18, '9'}, {26, "AE07", 16, '7'}, {27, "AE11", 20, '-'},
    {28, "AE08", 17, '8'}, {29, "AE10", 19, '0'}, {30, "AD12", 35, ']'}, {31, "AD09", 32, 'o'},
    {32, "AD07", 30, 'u'}, {33, "AD11", 34, '['}, {34, "AD08", 31, 'i'}, {35, "AD10", 33, 'p'},
    {36, "RTRN", 36, '\r'}, {37, "AC09", 46, 'l'}, {38, "AC07", 44, 'j'}, {39, "AC11", 48, '\''},
    {40, "AC08", 45, 'k'}, {41, "AC10", 47, ';'}, {42, "BKSL", 51, '\\'}, {43, "AB08", 59, ','},
    {44, "AB10", 61, '/'}, {45, "AB06", 57, 'n'}, {46, "AB07", 58, 'm'}, {47, "AB09", 60, '.'},
    {48, "TAB", 23, '\t'}, {49, "SPCE", 65, ' '}, {50, "TLDE", 49, '`'},
}};

}  // namespace

std::optional<KeyPosition> keyPosition(int keyCode) {
  if (keyCode < 0 || keyCode >= kKeyPositionCount) return std::nullopt;
  return kPositions[std::size_t(keyCode)];
}

std::optional<std::uint16_t> keyCodeForXKBName(std::string_view name) {
  for (const KeyPosition& p : kPositions)
    if (p.xkbName == name) return p.keyCode;
  return std::nullopt;
}

std::optional<std::uint16_t> keyCodeForNativeScanCode(std::uint32_t scanCode) {
  for (const KeyPosition& p : kPositions)
    if (p.x11KeyCode == scanCode) return p.keyCode;
  return std::nullopt;
}

std::optional<std::uint16_t> keyCodeForUSCharacter(char32_t character) {
  // Zero marks a key without a U.S. character, such as LSGT, and so can't be searched for.
  if (character == 0) return std::nullopt;
  // 'Q' becomes 'q' and finds 12. Shifted symbols are not folded: '!' finds nothing, though '1'
  // finds 18.
  if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
  for (const KeyPosition& p : kPositions)
    if (p.usCharacter != 0 && char32_t(p.usCharacter) == character) return p.keyCode;
  return std::nullopt;
}

}  // namespace pelora
