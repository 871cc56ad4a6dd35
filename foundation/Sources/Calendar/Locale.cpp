#include "Calendar/Locale.h"

#include <unicode/locid.h>

namespace pelora {

Locale Locale::system() {
  icu::Locale host = icu::Locale::getDefault();
  std::string name = host.getName();
  std::string language = host.getLanguage();
  // An unset environment leaves ICU on "en_US_POSIX" or the root locale.
  if (name.empty() || language.empty() || name == "c" || name == "en_US_POSIX") return enUS();
  return {name};
}

}  // namespace pelora
