// One running instance per user: a later start hands its paths (none: a
// reopen) to the running instance over a local socket in $XDG_RUNTIME_DIR
// and ends, so that no second process opens the same databases.
#pragma once

class QLocalServer;
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelora {

class SingleInstance {
 public:
  // The socket's path (readable by the user only).
  static std::string socketPath();
  // True when a running instance took the paths.
  static bool handOff(const std::vector<std::string>& paths);

  // Serves later starts; each request's paths reach `onRequest` on the main thread.
  explicit SingleInstance(std::function<void(std::vector<std::string>)> onRequest);
  ~SingleInstance();
  bool isListening() const;

 private:
  std::unique_ptr<QLocalServer> server_;
  std::function<void(std::vector<std::string>)> onRequest_;
};

}  // namespace pelora
