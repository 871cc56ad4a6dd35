// Window frames saved under autosave names, so a window comes back where the
// user left it. One small text file, "<name> <x> <y> <width> <height>" per
// line, replaced atomically on every save.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelora {

struct WindowFrame {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowFrame&) const = default;
};

class WindowFrameStore {
 public:
  explicit WindowFrameStore(std::filesystem::path file) : file_(std::move(file)) {}
  // $XDG_STATE_HOME/Pelora/window-frames.
  static WindowFrameStore standard();

  // The frame saved under `name`; nothing when none was (or the file is unreadable).
  std::optional<WindowFrame> frame(std::string_view name) const;
  // Saves `frame` under `name` (a name without blanks; other names and
  // frames without area are not saved). Answers whether it was written.
  bool save(std::string_view name, const WindowFrame& frame) const;
  // Forgets the frame saved under `name`, so a window of that name opens at
  // its default frame. Answers whether the file holds no frame of that name
  // afterwards (a file that holds none is left as it is).
  bool remove(std::string_view name) const;

 private:
  std::filesystem::path file_;
};

}  // namespace pelora
