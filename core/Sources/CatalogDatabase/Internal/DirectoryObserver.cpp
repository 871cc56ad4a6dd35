/*
 * Ties one folder tree watch to one callback. Starting builds a watch whose three handlers log the
 * event and call the callback, stopping destroys it, and a start that fails leaves no watch
 * behind. A change of an item passes its path on, while folder changes and moves pass none.
 */
#include "CatalogDatabase/Internal/DirectoryObserver.h"

#include <system_error>

#include "FileWatching/FolderTreeWatch.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {
const Logger& directoryObserverLog() {
  static const Logger instance("CatalogSyncer");
  return instance;
}
}  // namespace

// The callback is held by a shared pointer that each handler copies, so the handlers never reach
// back into this object.
DirectoryObserver::DirectoryObserver(RootURL url, OnChange onChange)
    : url_(std::move(url)), onChange_(std::make_shared<OnChange>(std::move(onChange))) {}

// Defined here because deleting the watch needs the complete `FolderTreeWatch`, which the header
// only declares.
DirectoryObserver::~DirectoryObserver() = default;

void DirectoryObserver::start() {
  std::string path = url_.path();
  auto onChange = onChange_;
  // The old watch goes first, so a restart never holds two, and a failed one leaves `isWatching`
  // false.
  watch_.reset();
  try {
    watch_ = std::make_unique<FolderTreeWatch>(
        path, FolderTreeWatch::Handlers{
                  .onFolderChanged =
                      [path, onChange] {
                        directoryObserverLog().debug("contents changed at %s", path.c_str());
                        (*onChange)(std::nullopt);
                      },
                  .onItemChanged =
                      [onChange](const std::string& item) {
                        directoryObserverLog().debug("subitem changed at %s", item.c_str());
                        (*onChange)(item);
                      },
                  .onItemMoved =
                      [onChange](const std::string& from, const std::string& to) {
                        directoryObserverLog().debug("subitem moved %s → %s", from.c_str(), to.c_str());
                        (*onChange)(std::nullopt);
                      },
              });
  } catch (const std::system_error& error) {
    directoryObserverLog().error("Could not watch %s: %s", path.c_str(), error.what());
  }
  directoryObserverLog().debug("watch start %s", path.c_str());
}

bool DirectoryObserver::isWatching() const { return watch_ && watch_->isWatching(); }

void DirectoryObserver::stop() {
  watch_.reset();
  directoryObserverLog().debug("watch stop %s", url_.path().c_str());
}

}  // namespace pelora
