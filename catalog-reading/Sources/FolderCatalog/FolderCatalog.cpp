/*
 * Turns stored index entries into values: a file's address from its root and relative path, a
 * day's text, and a whole photo from its file entries. Assembling a photo first sorts the entries
 * into images, image sidecars and one photo sidecar, then joins the first two by index.
 */
#include "FolderCatalog/FolderCatalog.h"

#include <cstdio>
#include <algorithm>
#include <utility>

#include "FolderCatalog/Internal/FolderCatalogRecords.h"

namespace pelora {

URL FolderCatalog::File::url() const { return relativeURL.resolved(root); }

AbsoluteURL FolderCatalog::File::absoluteURL() const { return AbsoluteURL::fromRelative(relativeURL, root); }

std::string FolderCatalog::CaptureDay::text() const {
  // Large enough for any values: three 64-bit numbers of up to 20 characters, two dashes and the
  // terminator take 63 bytes. Year 2024, month 3, day 7 gives "2024-03-07".
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day));
  return buffer;
}

FolderCatalog::Photo FolderCatalog::Photo::assemble(const RootURL& root,
                                                    std::span<const folderindex::PhotoFileEntry> entries,
                                                    ContentTypes& contentTypes) {
  using Role = folderindex::PhotoFileRole;
  // A photo holds a few files: small lists searched by index beat maps.
  std::vector<std::pair<std::int64_t, File>> images;
  std::vector<std::pair<std::int64_t, File>> imageSidecars;
  std::optional<File> photoSidecar;
  // Keeps each index once per list, so the sort below meets no ties and an image finds at most one
  // sidecar to move from. Indices 2, 0, 2 leave two files.
  auto place = [](std::vector<std::pair<std::int64_t, File>>& files, std::int64_t index, File file) {
    for (auto& [at, existing] : files) {
      if (at == index) {
        existing = std::move(file);
        return;
      }
    }
    files.emplace_back(index, std::move(file));
  };
  for (const auto& entry : entries) {
    // Images and image sidecars without an index stop here, which lets the switch below
    // dereference `imageIndex`.
    if (entry.role != Role::photoSidecar && !entry.imageIndex) continue;
    // Every stored path is relative; one that is not names no file of the
    // root and is left out.
    auto relative = RelativeURL::fromPath(entry.relativePath);
    if (!relative) continue;
    auto type = contentTypes.find(entry.contentType);
    if (type == contentTypes.end()) {
      UTType resolved(entry.contentType);
      // The generic fallback is cached too, so an undeclared identifier is resolved once per map.
      type = contentTypes.emplace(entry.contentType, resolved.isDeclared() ? resolved : UTType::data()).first;
    }
    File file{root, std::move(*relative), type->second, entry.size, Date(entry.modificationTime)};
    switch (entry.role) {
      case Role::image:
        place(images, *entry.imageIndex, std::move(file));
        break;
      case Role::imageSidecar:
        place(imageSidecars, *entry.imageIndex, std::move(file));
        break;
      case Role::photoSidecar:
        photoSidecar = std::move(file);
        break;
    }
  }
  std::sort(images.begin(), images.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Photo photo;
  photo.images.reserve(images.size());
  for (auto& [index, file] : images) {
    std::optional<File> sidecar;
    for (auto& [at, candidate] : imageSidecars) {
      if (at == index) sidecar = std::move(candidate);
    }
    photo.images.push_back({std::move(file), std::move(sidecar)});
  }
  photo.sidecar = std::move(photoSidecar);
  return photo;
}

}  // namespace pelora
