// The editor panels' localizable texts: group headers, control labels,
// picker labels and messages are looked up in the one translation context
// "EditorPanels". Labels given as plain strings and texts taken from data
// (a lens maker, a camera matrix name) are shown verbatim, never looked up.
#pragma once

#include <string>
#include <string_view>

namespace pelora {

inline constexpr const char* editorPanelsTranslationContext = "EditorPanels";

// `key` in the current language (the key itself when untranslated).
std::string localizedText(std::string_view key);

}  // namespace pelora
