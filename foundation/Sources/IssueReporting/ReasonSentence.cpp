#include "IssueReporting/ReasonSentence.h"

namespace pelora {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// Whether the text begins with a word of a capital and lower-case letters
// only: "Not", but neither "JPEG", "LibRaw" nor "I/O".
bool isCapitalisedWord(const std::string& text) {
  if (text.size() < 2 || !isUpper(text[0]) || !isLower(text[1])) return false;
  for (std::size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    if (isLower(c)) continue;
    return !isUpper(c) && !(c >= '0' && c <= '9') && c != '_';
  }
  return true;
}

}  // namespace

std::string sentenceWithReason(std::string_view lead, std::string_view reason) {
  std::string text;
  bool pendingSpace = false;
  for (const char c : reason) {
    if (isSpace(c)) {
      pendingSpace = !text.empty();
      continue;
    }
    if (pendingSpace) text += ' ';
    pendingSpace = false;
    text += c;
  }
  while (!text.empty() && (text.back() == '.' || isSpace(text.back()))) text.pop_back();
  if (isCapitalisedWord(text)) text[0] = static_cast<char>(text[0] - 'A' + 'a');
  std::string sentence(lead);
  if (!text.empty()) sentence += ": " + text;
  return sentence + ".";
}

}  // namespace pelora
