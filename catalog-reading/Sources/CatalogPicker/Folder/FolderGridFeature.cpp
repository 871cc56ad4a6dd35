/*
 * Supplies the folder-specific parts of the shared photo grid: loading through the folder client
 * and listing the chosen files.
 */
#include "CatalogPicker/Folder/FolderGridFeature.h"

#include "CatalogPicker/Shared/PickerGridFeatureDefinitions.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

std::vector<FolderPickerPhoto> FolderGridSource::photos(const RootURL& root, const Scope& scope, const Filter& filter,
                                                        const PhotoSort& sort) {
  return dependency<FolderCatalogClient>().photos(root, scope, filter, sort);
}

template <class State>
std::vector<AbsoluteURL> FolderGridSource::Fields<State>::selectedImageURLs() const {
  std::vector<AbsoluteURL> urls;
  // The selection belongs to the State deriving from Fields, hence the cast.
  for (const auto& photo : static_cast<const State&>(*this).selection)
    for (const auto& image : photo.photo.images) urls.push_back(image.file.absoluteURL());
  return urls;
}

// The template bodies are compiled here; other units link against these instantiations.
template struct PickerGridFeature<FolderGridSource>;
template struct FolderGridSource::Fields<FolderGridFeature::State>;

}  // namespace pelora
