// Resolves where a lookup-table formation's table comes from into the parsed
// table: a parsed table as it is, the bytes of a .cube file, or a .cube file
// to read. Parsing blocks: call it from a background task.
#pragma once

#include <functional>
#include <string_view>

#include "ColorCubeSource/ColorCubeSource.h"

namespace pelora {

struct ColorCubeClient {
  // Throws the parser's errors (AdobeLutParser::Errors, SyntaxError) and read
  // errors (FileError) unchanged. Logs "Parsing LUT <source>" before
  // parsing bytes or a file; a parsed table is returned without a log.
  std::function<ParsedColorCube(const ColorCubeSource&)> parseColorCube;

  static constexpr std::string_view dependencyName = "colorCubeClient";
  static ColorCubeClient liveValue();
  static ColorCubeClient testValue();
};

}  // namespace pelora
