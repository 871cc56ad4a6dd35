#include "CatalogPicker/Lightroom/LightroomPickerFeature.h"

#include <map>
#include <utility>

#include "LightroomCatalog/LightroomCatalogReader.h"

namespace pelora {

namespace {

using Action = LightroomPickerFeature::Action;
using Delegate = LightroomPickerFeature::Delegate;

// The files of every photo of the catalog, newest first.
std::vector<LightroomPhotoFile> everyPhotoFile(const LightroomCatalog::Mapping& mapping) {
  const LightroomCatalogReader reader(mapping.url);
  std::map<std::int64_t, LightroomCatalog::Root> roots;
  for (auto& root : reader.roots()) roots.emplace(root.id, root);
  const LightroomCatalog::Filter everyFlag{{std::nullopt, LightroomCatalog::Flag::picked, LightroomCatalog::Flag::rejected},
                                           std::nullopt, std::nullopt};
  std::vector<LightroomPhotoFile> files;
  for (const auto& photo : reader.photos(LightroomCatalog::Scope::all(), everyFlag,
                                         {LightroomCatalog::Sort::Field::captureTime, false})) {
    auto root = roots.find(photo.rootId);
    if (root == roots.end()) continue;
    for (auto& url : photo.files(mapping.fileURL(photo, root->second))) files.push_back({std::move(url), photo.id});
  }
  return files;
}

}  // namespace

LightroomPickerFeature::State::State(LightroomCatalog::Mapping catalog, std::string name)
    : catalog(std::move(catalog)), name(std::move(name)) {}

Effect<Action> LightroomPickerFeature::reduce(State& state, const Action& action) const {
  if (std::holds_alternative<addButtonTapped>(action)) {
    return Effect<Action>::run([mapping = state.catalog](Send<Action> send) {
      send(delegate{Delegate{Delegate::didAdd{everyPhotoFile(mapping)}}});
    });
  }
  if (std::holds_alternative<cancelButtonTapped>(action))
    return Effect<Action>::send(delegate{Delegate{Delegate::didCancel{}}});
  return Effect<Action>::none();
}

}  // namespace pelora
