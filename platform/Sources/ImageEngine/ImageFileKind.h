// What kind of file a file is, by the file system and its first bytes,
// without decoding it: whether the readers of ImageFile.h take it, and why
// not where that shows. Light to include.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelora {

// Why a file is no image that any reader of this system decodes, where the
// file system or the file's first bytes tell, without decoding anything:
// it cannot be opened, it is empty, it is of a kind Pelora does not read
// ("the file is an MPEG-4 video, a kind Pelora does not read"), or it holds
// text; or, when its first bytes show no kind at all, its name gives it one
// of the kinds not read that no first bytes show ("the file is a TGA image,
// a kind Pelora does not read"). Nothing otherwise: the file may be an image
// of a kind read here, whole or damaged, or a RAW file.
std::optional<std::string> unreadableFileReason(const std::filesystem::path& path);

// The kind of a file among those the readers here decode, by its first
// bytes: "JPEG", "PNG", "TIFF" (BigTIFF too), "HEIF" or "AVIF"; nothing for
// any other file, and for one that cannot be read.
std::optional<std::string> readableImageKind(const std::filesystem::path& path);

// Why a file that a RAW reader did not open is no RAW file, where the file
// system or its first bytes tell: unreadableFileReason's reasons, or an
// image of a kind the readers here decode, named ("the file is a JPEG image,
// not a RAW file"). Not a TIFF, whose layout most RAW formats share, nor an
// ISO media file that names no image kind (CR3 is one): nothing then.
std::optional<std::string> notRAWFileReason(const std::filesystem::path& path);

// Why a file whose name gives it no image type is no image to import, where
// the file system or its first bytes tell: unreadableFileReason's reasons,
// or an image of a kind the readers here decode, named ("the file is a JPEG
// image, but its name does not say so").
std::optional<std::string> misnamedFileReason(const std::filesystem::path& path);

// Whether a file that begins as a TIFF file (as DNG and most RAW files do)
// ends before what its directories name: a directory, the values of an
// entry, or a strip or tile of an image, through the chain of directories
// and the SubIFD and EXIF directories they name. A copy cut short; false for
// a whole file, and for one that is no TIFF.
bool tiffEndsBeforeItsData(const std::filesystem::path& path);

// The EXIF blocks of a JPEG (APP1 segments beginning "Exif\0\0") before its
// first scan: where each segment begins and its whole length, marker
// included. Some editors leave a block of their own after the camera's;
// the image readers and exiv2 take the first one's metadata alone. Empty
// for a file that is no JPEG or cannot be read; the file is opened without
// waiting on what stands at its path.
std::vector<std::pair<std::uint64_t, std::uint64_t>> jpegEXIFBlocks(const std::filesystem::path& path);
// The bytes of a JPEG of more than one EXIF block with every block after
// the first left out, for a reader that would take all of them; nothing for
// a JPEG of one block or none, or a file that cannot be read.
std::optional<std::string> jpegWithItsFirstEXIFBlockAlone(const std::filesystem::path& path);

}  // namespace pelora
