// Where the ExifTool script lives: a folder holding the script ("exiftool")
// and its Perl library ("lib"), and the interpreter arguments that start it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelora {

struct ExifToolScript {
  // With a path, that folder, unchecked (a wrong one shows when Perl fails
  // to start the script). Without one, the resource folder of this module
  // that the build makes and installation copies (share/pelora/ExifToolScript:
  // links to Debian's script and Perl library), found once per process; a
  // program without it cannot read metadata, so it stops with "unable to find
  // the resources of module\" and the folder's name.
  explicit ExifToolScript(std::optional<std::string> path = std::nullopt);

  std::string path;

  // "-I", <path>/lib, <path>/exiftool; a trailing "/" of the path changes
  // nothing. Runners put these first and append ExifTool's own arguments.
  std::vector<std::string> perlArguments() const;

  // The resource folder of this module (see the constructor).
  static const std::string& bundledScriptFolder();

  bool operator==(const ExifToolScript&) const = default;
};

}  // namespace pelora
