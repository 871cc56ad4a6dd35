// Revealing files and folders in the file manager. Reducers request it as
// an effect through the dependency `revealInFileManager`:
//
//   dependency<RevealInFileManagerKey>()(url);
//
// The live effect asks the desktop's file manager to show the items selected
// (the freedesktop FileManager1 ShowItems call on the session bus); where no
// file manager answers, it opens the folder of the first item instead. The
// items are not checked first: missing files are the file manager's concern.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Dependencies/Dependencies.h"
#include "URL/URL.h"

class QPushButton;
class QWidget;

namespace pelora {

struct RevealInFileManagerEffect {
  // Safe to call from any thread.
  std::function<void(std::vector<URL>)> handler;

  void operator()(std::vector<URL> urls) const { handler(std::move(urls)); }
  void operator()(const URL& url) const { handler({url}); }
};

struct RevealInFileManagerKey {
  using Value = RevealInFileManagerEffect;
  static constexpr std::string_view dependencyName = "revealInFileManager";
  static Value liveValue();
  static Value previewValue() { return liveValue(); }
  // Reports "Unimplemented: 'revealInFileManager'" on every call.
  static Value testValue();
};

// Asks the FileManager1 service on the D-Bus bus at `busAddress` (the
// session bus when empty) to show `urls`, in order; answers whether it did.
// When it cannot, calls `openFolder` with the folder of the first URL (not at
// all for an empty list). Blocks until the bus answers or gives up.
bool revealInFileManager(const std::vector<URL>& urls, const std::string& busAddress,
                         const std::function<void(const URL&)>& openFolder);

// A plain button titled "Show in File Manager" that runs `action` when pressed.
QPushButton* makeRevealInFileManagerButton(std::function<void()> action, QWidget* parent = nullptr);

}  // namespace pelora
