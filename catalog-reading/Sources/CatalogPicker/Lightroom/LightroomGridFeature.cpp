/*
 * Grid photos come from the injected catalog client, the chosen ones are flattened into files to
 * import, and the two explicit instantiations at the end emit the template code that the header
 * only declares.
 */
#include "CatalogPicker/Lightroom/LightroomGridFeature.h"

#include "CatalogPicker/Shared/PickerGridFeatureDefinitions.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

LightroomCatalog::Filter openLightroomFilter() {
  return {{std::nullopt, LightroomCatalog::Flag::picked, LightroomCatalog::Flag::rejected}, std::nullopt, std::nullopt};
}

std::vector<LightroomPickerPhoto> LightroomGridSource::photos(const LightroomCatalog::Mapping& catalog, const Scope& scope,
                                                              const Filter& filter, const PhotoSort& sort) {
  return dependency<LightroomCatalogClient>().photos(catalog, scope, filter, sort);
}

template <class State>
std::vector<LightroomPhotoFile> LightroomGridSource::Fields<State>::selectedPhotoFiles() const {
  std::vector<LightroomPhotoFile> files;
  // The selection is a member of the derived State, so this cast holds only while State inherits
  // from Fields<State>.
  for (const auto& photo : static_cast<const State&>(*this).selection) {
    // Without a master file there is nothing to import, so a non-empty selection can still give an
    // empty list.
    if (!photo.file) continue;
    for (auto& url : photo.photo.files(*photo.file)) files.push_back({std::move(url), photo.photo.id});
  }
  return files;
}

template struct PickerGridFeature<LightroomGridSource>;
template struct LightroomGridSource::Fields<LightroomGridFeature::State>;

}  // namespace pelora
