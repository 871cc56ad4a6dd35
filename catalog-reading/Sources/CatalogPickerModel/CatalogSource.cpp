/*
 * Gives a source or its kind the words, symbol names and hashes that lists and keyed containers
 * need. The kind alone picks title and symbol, while the default name and the hash look into the
 * variant's payload.
 */
#include "CatalogPickerModel/CatalogSource.h"

#include <filesystem>

#include "CatalogPickerModel/CatalogPickerSource.h"
#include "Coding/Hashing.h"

namespace pelora {

std::string_view title(CatalogSourceKind kind) {
  switch (kind) {
    case CatalogSourceKind::lightroom:
      return "Lightroom Classic Catalog";
    case CatalogSourceKind::folder:
      return "Folder";
    case CatalogSourceKind::photosLibrary:
      return "Photo Library";
  }
  // Reached only by a value outside the enum; the answer is then an empty view.
  return {};
}

std::string_view symbol(CatalogSourceKind kind) {
  switch (kind) {
    case CatalogSourceKind::lightroom:
      return "l.square.fill";
    case CatalogSourceKind::folder:
      return "folder.fill";
    case CatalogSourceKind::photosLibrary:
      return "photo.on.rectangle.fill";
  }
  return {};
}

std::string CatalogSource::defaultName() const {
  if (const auto* catalog = std::get_if<Lightroom>(&value)) {
    std::string name = catalog->mapping.url.lastPathComponent();
    auto dot = name.rfind('.');
    // Only the last extension goes: "Trip.2024.lrcat" becomes "Trip.2024", while ".lrcat", whose
    // only dot is at 0, stays whole.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
  }
  if (const auto* folder = std::get_if<Folder>(&value)) {
    std::string path = folder->url.path();
    auto slash = path.rfind('/');
    // In "/a/Photos" the last slash is at 2, which leaves "Photos"; "/" is kept, as cutting it
    // would leave nothing.
    return slash == std::string::npos || path == "/" ? path : path.substr(slash + 1);
  }
  return "Photo Library";
}

std::size_t CatalogSource::hashValue() const {
  Hasher hasher;
  // The photo library has no payload, so this position is all that its hash takes in.
  hasher.combineBits(value.index());
  if (const auto* catalog = std::get_if<Lightroom>(&value)) {
    hasher.combine(catalog->mapping.url.rawValue());
    for (const auto& [root, location] : catalog->mapping.rootLocations) {
      hasher.combine(root);
      hasher.combine(location.rawValue());
    }
  } else if (const auto* folder = std::get_if<Folder>(&value)) {
    hasher.combine(folder->url.rawValue());
  }
  return hasher.finalize();
}

std::size_t CatalogPickerSource::hashValue() const {
  Hasher hasher;
  hasher.combine(id);
  hasher.combine(name);
  hasher.combine(source);
  return hasher.finalize();
}

}  // namespace pelora
