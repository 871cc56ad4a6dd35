#include "FreedesktopTrash/Trash.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include "XDGDirectories/XDGDirectories.h"

namespace pelora {
namespace {

bool isAtOrBelow(std::string_view path, std::string_view folder) {
  if (folder.empty() || path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

}  // namespace

std::string homeTrashDirectory() { return xdg::dataHome() + "/Trash"; }

bool isTrashFolderName(std::string_view name) {
  if (name == ".Trash" || name == ".Trashes") return true;
  constexpr std::string_view prefix = ".Trash-";
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  for (char c : name.substr(prefix.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

bool isInTrash(std::string_view path) {
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    if (end > i && isTrashFolderName(path.substr(i, end - i))) return true;
    i = end + 1;
  }
  std::string home = homeTrashDirectory();
  if (isAtOrBelow(path, home)) return true;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(home.c_str(), nullptr), &std::free);
  return resolved && isAtOrBelow(path, resolved.get());
}

}  // namespace pelora
