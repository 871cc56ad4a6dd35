// The directories of a classic TIFF file (a DNG among them) as ExifTool
// walks them: the chain from the first directory, the SubIFDs and the EXIF,
// GPS and interoperability directories. What the file holds is read without
// a Perl start where these directories alone decide ExifTool's answer: a
// tag found in them, and whether the file carries anything beyond plain
// image structure (maker notes, XMP, a vendor's own directories, the
// capture tags) from which ExifTool would derive more.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace pelora {

class TIFFDirectories {
 public:
  enum class Kind { image, exif, gps, interoperability };
  struct Entry {
    std::uint16_t tag = 0, type = 0;
    std::uint32_t count = 0;
    std::uint64_t valueAt = 0;  // the offset of the value's bytes from the TIFF stream's start
    std::uint64_t valueBytes = 0;
    Kind directory = Kind::image;
  };

  // Nothing unless the file is a classic TIFF (either byte order, version
  // 42) whose every directory and value lies inside the file, of known value
  // types, without loops, at most 64 directories, its first directory past
  // the 8-byte header, no value of more than four bytes in the header or
  // overlapping its own directory's entries (ExifTool drops such a value),
  // at most 10 SubIFDs an entry and one directory an EXIF, GPS or
  // interoperability link (ExifTool reads no more), and with no chain after a
  // SubIFD or an EXIF, GPS or interoperability directory (whose walk by
  // ExifTool is not followed here), nor a link to a directory that ExifTool
  // walks and this walk does not (an interoperability directory linked from
  // an image directory, a SubIFD from an EXIF one, the global parameters'
  // directory, a DNG's extra camera profiles). Nothing too when it cannot be
  // read.
  static std::optional<TIFFDirectories> read(const std::filesystem::path& file);
  // The same walk of a TIFF stream held in memory (a JPEG's EXIF block,
  // from its byte-order mark), every directory and value inside it.
  static std::optional<TIFFDirectories> parse(std::vector<std::uint8_t> stream);

  const std::vector<Entry>& entries() const { return entries_; }

  // The entries of `tag`, in every directory.
  std::vector<Entry> entries(std::uint16_t tag) const;

  // True when every entry is one of the plain image, colour, DNG, date and
  // exposure tags: none that ExifTool reads further (maker notes, XMP, IPTC,
  // Photoshop data, DNG private data, embedded JPEGs, unknown tags) and none
  // of the aperture, focal-length, subject-distance or lens tags.
  bool plain() const;

  // The bytes of the entry's value; nothing when they cannot be read.
  std::optional<std::vector<std::uint8_t>> bytes(const Entry& entry) const;

 private:
  template <class Source>
  static std::optional<TIFFDirectories> walk(const Source& source);

  std::filesystem::path file_;
  std::shared_ptr<const std::vector<std::uint8_t>> memory_;  // the stream `parse` holds
  std::vector<Entry> entries_;
};

}  // namespace pelora
