// The choices a transfer form remembers from one transfer to the next and
// across launches, as user preferences: the folder last chosen as a source,
// whether surveys include RAW and camera-rendered files, and the tags of
// the last transfer begun. Every holder of one key sees every write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "SharedState/Shared.h"
#include "URL/URL.h"
#include "URL/URLCoding.h"

namespace pelora {

namespace TransferPreferenceKeys {
inline constexpr std::string_view lastUsedTransferSourceFolder = "lastUsedTransferSourceFolder";
inline constexpr std::string_view transferIncludesRAW = "transferIncludesRAW";
inline constexpr std::string_view transferIncludesSOOC = "transferIncludesSOOC";
inline constexpr std::string_view lastUsedTransferTags = "lastUsedTransferTags";
}  // namespace TransferPreferenceKeys

// "lastUsedTransferSourceFolder": none until a folder is picked.
Shared<std::optional<URL>> lastUsedTransferSourceFolder();
// "transferIncludesRAW", default true.
Shared<bool> transferIncludesRAW();
// "transferIncludesSOOC" (JPEG, HEIC and other camera-rendered files),
// default true.
Shared<bool> transferIncludesSOOC();
// "lastUsedTransferTags": none until a transfer with tags begins.
Shared<std::optional<std::string>> lastUsedTransferTags();

// The tags to remember of a transfer begun with `tags`: trimmed of white
// space and line breaks, none when nothing is left (which removes the
// entry).
std::optional<std::string> rememberedTags(const std::optional<std::string>& tags);
// Remembers the tags of a transfer begun with `tags` (see above).
void rememberTransferTags(const std::optional<std::string>& tags);

}  // namespace pelora
