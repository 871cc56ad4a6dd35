// The driver of the in-process answer about a plain JPEG: each input is
// asked the tags an import asks, as the shared runner asks them of a JPEG.
// A damaged file must give nothing (ExifTool then decides), never a read
// outside the file or a hang.
#include <cstdint>
#include <string>
#include <vector>

#include "ExifTool/PlainJPEG.h"
#include "FuzzDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> tags = {
      "EXIF:FNumber#", "Aperture#", "Artist", "Make", "EXIF:Model", "Copyright", "EXIF:DateTimeOriginal",
      "EXIF:ExposureCompensation#", "EXIF:ExposureProgram#", "EXIF:ExposureTime#", "Flash#",
      "EXIF:FocalLengthIn35mmFormat#", "EXIF:FocalLength#", "GPSLatitude#", "GPSLongitude#", "GPSAltitude#",
      "GPSAltitudeRef#", "EXIF:ISO#", "LensID", "Lens", "LensMake", "LensModel", "EXIF:MeteringMode#",
      "EXIF:OffsetTimeOriginal", "Orientation#", "Rating", "ImageHeight", "ImageWidth", "EXIF:WhiteBalance#"};
  const auto path = pelora::fuzz::inputFile(data, size);
  pelora::fuzz::expectingFailures([&] { (void)pelora::plainJPEGAnswer(path.string(), tags); });
  return 0;
}
