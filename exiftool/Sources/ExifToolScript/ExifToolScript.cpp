#include "ExifToolScript/ExifToolScript.h"

#include "ApplicationResources/ApplicationResources.h"
#include "URL/URL.h"

namespace pelora {

ExifToolScript::ExifToolScript(std::optional<std::string> path)
    : path(path ? std::move(*path) : bundledScriptFolder()) {}

const std::string& ExifToolScript::bundledScriptFolder() {
  static const std::string folder = ApplicationResources::moduleResources("ExifToolScript").string();
  return folder;
}

std::vector<std::string> ExifToolScript::perlArguments() const {
  // Through a directory URL, so "/opt/et" and "/opt/et/" give the same paths.
  const URL folder = URL::fileURL(path, DirectoryHint::isDirectory);
  return {"-I", folder.appending("lib").fileSystemPath(), folder.appending("exiftool").fileSystemPath()};
}

}  // namespace pelora
