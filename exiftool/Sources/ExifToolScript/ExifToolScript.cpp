#include "ExifToolScript/ExifToolScript.h"

#include <filesystem>

namespace pelora {

ExifToolScript::ExifToolScript(std::optional<std::string> path) : path(path ? *path : std::string("/usr/bin")) {}

std::vector<std::string> ExifToolScript::arguments() const {
  const std::filesystem::path folder(path);
  return {"-I", (folder / "lib").string(), (folder / "exiftool").string()};
}

}  // namespace pelora
