#include "LocalizedText/CountedNoun.h"

#include <cctype>

namespace pelora {
namespace {

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isVowel(char c) {
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'a': case 'e': case 'i': case 'o': case 'u': return true;
    default: return false;
  }
}
bool endsWith(std::string_view word, std::string_view suffix) {
  if (word.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(word[word.size() - suffix.size() + i])) != suffix[i]) return false;
  }
  return true;
}

std::string regularPlural(std::string_view singular) {
  std::string plural(singular);
  if (singular.empty() || !isLetter(singular.back())) return plural;
  const std::size_t space = singular.find_last_of(' ');
  const std::string_view word = space == std::string_view::npos ? singular : singular.substr(space + 1);
  if (endsWith(word, "s") || endsWith(word, "x") || endsWith(word, "z") || endsWith(word, "ch") ||
      endsWith(word, "sh")) {
    plural += "es";
  } else if (endsWith(word, "y") && word.size() > 1 && !isVowel(word[word.size() - 2])) {
    plural.pop_back();
    plural += "ies";
  } else {
    plural += "s";
  }
  return plural;
}

}  // namespace

std::string countedNoun(std::int64_t count, std::string_view singular, std::string_view plural) {
  std::string text = std::to_string(count);
  text += ' ';
  if (count == 1)
    text += singular;
  else if (!plural.empty())
    text += plural;
  else
    text += regularPlural(singular);
  return text;
}

}  // namespace pelora
