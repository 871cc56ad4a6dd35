#include "CatalogPicker/Folder/FolderPickerFeature.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

using Action = FolderPickerFeature::Action;
using Delegate = FolderPickerFeature::Delegate;

// The image files lying directly in `root`, by path; hidden files, folders
// and links are left out, and an unreadable folder gives none.
std::vector<AbsoluteURL> imageFilesIn(const RootURL& root) {
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  for (std::filesystem::directory_iterator it(root.path(), error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& path = it->path();
    const std::string name = path.filename().string();
    if (name.empty() || name.front() == '.' || !it->is_regular_file(error) || it->is_symlink(error)) continue;
    std::string extension = path.extension().string();
    if (extension.empty()) continue;
    if (UTType::fromFilenameExtension(extension.substr(1), UTType::image())) paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  std::vector<AbsoluteURL> files;
  files.reserve(paths.size());
  for (const auto& path : paths) files.push_back(AbsoluteURL::fromFileSystemPath(path.string()));
  return files;
}

}  // namespace

std::string FolderPickerFeature::positionKey(const RootURL& root) {
  std::string key = "CatalogPickerFolder:";
  const URL url = root.url();
  for (char c : url.encodedPath()) {
    if (c == '.') key += "%2E";
    else key += c;
  }
  return key;
}

FolderPickerPosition FolderPickerFeature::defaultPosition() {
  return {FolderSidebarItem::all(), FolderCatalog::Filter{}, PhotoSort{PhotoSort::Field::captureTime, false}};
}

Shared<FolderPickerPosition> FolderPickerFeature::position(const RootURL& root) {
  return Shared<FolderPickerPosition>(SharedKey::preference(positionKey(root)), defaultPosition());
}

std::string FolderPickerFeature::defaultName(const RootURL& root) {
  const std::string path = root.path();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FolderPickerFeature::State::State(RootURL root, std::string name) : root(std::move(root)), name(std::move(name)) {}

Effect<Action> FolderPickerFeature::reduce(State& state, const Action& action) const {
  if (std::holds_alternative<addButtonTapped>(action)) {
    return Effect<Action>::run([root = state.root](Send<Action> send) {
      send(delegate{Delegate{Delegate::didAdd{imageFilesIn(root)}}});
    });
  }
  if (std::holds_alternative<cancelButtonTapped>(action)) return Effect<Action>::send(delegate{Delegate{Delegate::didCancel{}}});
  return Effect<Action>::none();
}

}  // namespace pelora
