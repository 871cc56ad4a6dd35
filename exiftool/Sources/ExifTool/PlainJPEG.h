// ExifTool's answer about a plain JPEG, made without starting Perl.
//
// A JPEG is plain when nothing in it but its EXIF block's image and
// exposure tags can give ExifTool a value for the tags asked: before its
// first scan it holds only JFIF or JFXX, one EXIF block, one ICC profile
// segment, Adobe segments, comments and the image's own tables, its frame
// header at least six bytes; after it, only further scans and their tables,
// and its end marker is the file's last bytes (no trailer, nor the last
// bytes of one ExifTool recognises); no ICC profile, in its segment or its
// EXIF block, holds a metadata dictionary (whose keys ExifTool makes tags
// of); its EXIF block walks as TIFFDirectories walks it and is plain as
// TIFFDirectories::plain has it (no maker notes, XMP, IPTC, nor any
// aperture, focal length, subject distance or lens tag), holds no GPS
// directory and no image size of its own, and each of the tags below at most
// once. Scans, screenshots and exports without a camera's maker notes are
// such files; a camera's own JPEGs are not (their maker notes).
//
// The tags answered, each as ExifTool 12 prints it with "-b -s -json" (the
// conversions are ExifTool's own: trailing blanks trimmed from the make,
// model and artist, the copyright's photographer and editor joined by a
// line break, a string cut at its first NUL, a rational divided and given to
// ten significant digits, the exposure compensation read as signed, several
// values joined by spaces; a value that looks like a JSON number or boolean
// printed as one):
//   "Make", "EXIF:Model", "Artist", "Copyright", "EXIF:DateTimeOriginal",
//   "EXIF:OffsetTimeOriginal", "EXIF:ExposureTime#",
//   "EXIF:ExposureCompensation#", "EXIF:ExposureProgram#", "EXIF:ISO#",
//   "EXIF:MeteringMode#", "Flash#", "EXIF:WhiteBalance#", "Orientation#",
//   and "ImageWidth" and "ImageHeight" (the frame's);
// and those no plain JPEG holds, never in the answer: the aperture, focal
// length, lens, rating, focus distance and GPS tags the readers ask for.
// Any other tag, a string beyond printable ASCII (ExifTool hands such bytes
// on in its own way), an empty string, a rational over zero, an exposure
// compensation stored as other than a rational, a value of another type or
// a path ExifTool would not print as it stands leaves the answer to ExifTool.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelora {

// The "-json" output ExifTool would print for `tags` (as requests name them,
// without the dash) of the file at `absolutePath`: "[{"SourceFile": ...,
// <tag>: <value>, ...}]"; nothing when the file is no plain JPEG (or cannot
// be read as one) or a tag is not among those above.
std::optional<std::string> plainJPEGAnswer(const std::string& absolutePath, const std::vector<std::string>& tags);

}  // namespace pelora
