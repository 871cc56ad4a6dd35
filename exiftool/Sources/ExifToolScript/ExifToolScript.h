// Where the ExifTool script lives: a folder holding the script ("exiftool")
// and, when the script is not installed system-wide, its Perl library ("lib").
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelora {

struct ExifToolScript {
  // The folder of the script. Without a path: the system's installed ExifTool
  // (/usr/bin), whose library is on Perl's own path, so "lib" may not exist.
  explicit ExifToolScript(std::optional<std::string> path = std::nullopt);

  std::string path;

  // The arguments that start the script under Perl: "-I", <path>/lib,
  // <path>/exiftool. A runner appends its own after these. Checks nothing.
  std::vector<std::string> arguments() const;

  friend bool operator==(const ExifToolScript&, const ExifToolScript&) = default;
};

}  // namespace pelora
