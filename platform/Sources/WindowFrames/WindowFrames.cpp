#include "WindowFrames/WindowFrames.h"

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>

#include "AtomicFiles/AtomicFiles.h"
#include "Logging/Logger.h"
#include "UserFiles/UserFiles.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

namespace {

// A few lines per window: far below this.
constexpr std::uint64_t kFramesByteLimit = 1 << 20;

std::map<std::string, WindowFrame> readFrames(const std::filesystem::path& file) {
  std::map<std::string, WindowFrame> frames;
  std::optional<std::string> text;
  try {
    // A FIFO, a device, a folder or a file of any size put in its place is
    // refused at once: the windows open at their default frames.
    text = readUserFileIfPresent(file.string(), kFramesByteLimit);
  } catch (const std::exception& error) {
    static const Logger logger("WindowFrames");
    logger.notice("Ignoring the saved window frames: %s", error.what());
  }
  if (!text) return frames;
  std::istringstream stream(*text);
  std::string line;
  while (std::getline(stream, line)) {
    std::istringstream fields(line);
    std::string name;
    WindowFrame frame;
    if (fields >> name >> frame.x >> frame.y >> frame.width >> frame.height && frame.width > 0 && frame.height > 0) {
      frames[name] = frame;
    }
  }
  return frames;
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
  auto frames = readFrames(file_);
  auto found = frames.find(std::string(name));
  if (found == frames.end()) return std::nullopt;
  return found->second;
}

bool WindowFrameStore::save(std::string_view name, const WindowFrame& frame) const {
  if (!isSavableName(name) || frame.width <= 0 || frame.height <= 0) return false;
  auto frames = readFrames(file_);
  frames[std::string(name)] = frame;
  std::ostringstream text;
  for (const auto& [saved, f] : frames) {
    text << saved << ' ' << f.x << ' ' << f.y << ' ' << f.width << ' ' << f.height << '\n';
  }
  try {
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    writeFileAtomically(file_, text.str());
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace pelora
