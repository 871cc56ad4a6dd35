#include "ProjectModel/FolderRelocation.h"

#include <string>

namespace pelora {

std::optional<RootURL> FolderRelocation::relocatedURL(std::string_view url) const {
  const std::string& from = folder.rawValue();
  if (!url.starts_with(from)) return std::nullopt;
  bool related = !movedItems.empty();
  // The most specific enclosing root, and whether it stays.
  std::size_t enclosingLength = 0;
  bool enclosingStays = false;
  for (const auto& moved : movedFolders) {
    const std::string& old = moved.oldRootUrl.rawValue();
    if (url.starts_with(old) || std::string_view(old).starts_with(url)) related = true;
    if (url.starts_with(old) && old.size() >= enclosingLength) {
      enclosingLength = old.size();
      enclosingStays = false;
    }
  }
  if (!related) return std::nullopt;
  for (const auto& staying : stayingFolderUrls) {
    const std::string& text = staying.rawValue();
    if (url.starts_with(text) && text.size() > enclosingLength) {
      enclosingLength = text.size();
      enclosingStays = true;
    }
  }
  if (enclosingStays) return std::nullopt;
  return RootURL::fromRawValue(newFolder.rawValue() + std::string(url.substr(from.size())));
}

}  // namespace pelora
