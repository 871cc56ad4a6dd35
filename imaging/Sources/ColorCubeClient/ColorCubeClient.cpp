/*
 * Resolves a colour-cube source to a parsed table, sending bytes or a file through the .cube
 * parser and packing its entries.
 */
#include "ColorCubeClient/ColorCubeClient.h"

#include "ColorCubeClient/AdobeLutParser.h"
#include "Dependencies/Dependencies.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger log("ColorCubeClient");
  return log;
}

// The parser accepts only size³ entries, so a size of 33 gives 35,937 entries and 574,992 bytes
// here.
ParsedColorCube parsedCube(const AdobeLutParser::LUT& lut) {
  return ParsedColorCube{lut.title, lut.cubeData(), lut.size};
}

}  // namespace

ColorCubeClient ColorCubeClient::liveValue() {
  return {.parseColorCube = [](const ColorCubeSource& source) -> ParsedColorCube {
    if (const auto* parsed = source.asParsed()) return *parsed;
    logger().info("Parsing LUT %s", source.description().c_str());
    if (const auto* data = source.asSourceData()) return parsedCube(AdobeLutParser::parse(std::span(*data)));
    // The two returns above leave only the URL case, so this pointer is not null.
    return parsedCube(AdobeLutParser::parse(*source.asSourceURL()));
  }};
}

ColorCubeClient ColorCubeClient::testValue() {
  return {.parseColorCube =
              unimplementedThrowing<ParsedColorCube(const ColorCubeSource&)>("ColorCubeClient.parseColorCube")};
}

}  // namespace pelora
