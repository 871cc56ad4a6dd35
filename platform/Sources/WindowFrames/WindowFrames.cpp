#include "WindowFrames/WindowFrames.h"

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>

#include "AtomicFiles/AtomicFiles.h"
#include "Logging/Logger.h"
#include "SharedState/DamagedFiles.h"
#include "UserFiles/UserFiles.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

namespace {

// A few lines per window: far below this.
constexpr std::uint64_t kFramesByteLimit = 1 << 20;

struct SavedFrames {
  std::map<std::string, WindowFrame> frames;
  // The file holds lines that are no frame.
  bool damaged = false;
};

SavedFrames readFrames(const std::filesystem::path& file) {
  SavedFrames saved;
  auto& frames = saved.frames;
  std::optional<std::string> text;
  try {
    // A FIFO, a device, a folder or a file of any size put in its place is
    // refused at once: the windows open at their default frames.
    text = readUserFileIfPresent(file.string(), kFramesByteLimit);
  } catch (const std::exception& error) {
    static const Logger logger("WindowFrames");
    logger.notice("Ignoring the saved window frames: %s", error.what());
  }
  if (!text) return saved;
  std::istringstream stream(*text);
  std::string line;
  while (std::getline(stream, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream fields(line);
    std::string name;
    WindowFrame frame;
    std::string rest;
    if (fields >> name >> frame.x >> frame.y >> frame.width >> frame.height && !(fields >> rest) &&
        frame.width > 0 && frame.height > 0) {
      frames[name] = frame;
    } else {
      saved.damaged = true;
    }
  }
  return saved;
}

// Writes `saved`'s frames in place of the file.
bool writeFrames(const std::filesystem::path& file, const SavedFrames& saved) {
  std::ostringstream text;
  for (const auto& [name, f] : saved.frames) {
    text << name << ' ' << f.x << ' ' << f.y << ' ' << f.width << ' ' << f.height << '\n';
  }
  try {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // Only this store writes the file, a frame a line: anything else in it
    // is damage, kept aside rather than lost; the frames it held go on.
    if (saved.damaged) keepDamagedFileAside(file, "it holds lines that are no window frame");
    writeFileAtomically(file, text.str());
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool isSavableName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

WindowFrameStore WindowFrameStore::standard() {
  return WindowFrameStore(std::filesystem::path(xdg::stateHome()) / "Pelora" / "window-frames");
}

std::optional<WindowFrame> WindowFrameStore::frame(std::string_view name) const {
  const auto frames = readFrames(file_).frames;
  auto found = frames.find(std::string(name));
  if (found == frames.end()) return std::nullopt;
  return found->second;
}

bool WindowFrameStore::save(std::string_view name, const WindowFrame& frame) const {
  if (!isSavableName(name) || frame.width <= 0 || frame.height <= 0) return false;
  auto saved = readFrames(file_);
  saved.frames[std::string(name)] = frame;
  return writeFrames(file_, saved);
}

bool WindowFrameStore::remove(std::string_view name) const {
  auto saved = readFrames(file_);
  if (saved.frames.erase(std::string(name)) == 0) return true;
  return writeFrames(file_, saved);
}

}  // namespace pelora
