// Watches one directory of an import folder for the imports observer: the
// folder itself (anything at any depth below it, and its own move), or,
// while the folder does not exist, its parent one level deep. Every notice
// is logged at debug level and reduced to one call of `onChange`, on the
// observer's own serial executor, so two calls never run together.
#pragma once

#include <functional>
#include <memory>

#include "Concurrency/Executor.h"
#include "URL/URL.h"

namespace pelora {

class ImportsDirectoryObserver {
 public:
  // What the presented directory is: the import folder itself, or the
  // parent of a folder that does not exist (watched one level deep, for the
  // folder to appear).
  enum class Presents { folder, parentOfMissingFolder };

  ImportsDirectoryObserver(URL url, std::function<void()> onChange, Presents presents = Presents::folder);
  // Unregisters without logging.
  ~ImportsDirectoryObserver();
  ImportsDirectoryObserver(const ImportsDirectoryObserver&) = delete;
  ImportsDirectoryObserver& operator=(const ImportsDirectoryObserver&) = delete;

  // Registers the watch and logs "watch start <path>": a folder with its
  // whole tree and its own move, a parent one level deep.
  void start();
  // Unregisters and logs "watch stop <path>"; no `onChange` follows.
  void stop();

  // The presented directory; it stays the same after the directory moved.
  const URL& url() const { return url_; }

 private:
  struct State;
  URL url_;
  Presents presents_;
  std::shared_ptr<State> state_;
};

}  // namespace pelora
