// Reading an image file as a source image, as Core Image reads a URL: PNG,
// JPEG, TIFF and HEIF, 8 or 16 bits per channel (HEIF up to 16; TIFF integer
// samples of 1 to 32 bits scaled to 8 or 16, and 16- and 32-bit floating
// point), with the file's embedded ICC profile as its colour space. Without
// one, or when lcms2 cannot use it, integer samples are sRGB, or grey gamma
// 2.2 for grey images of every depth and format, and floating-point samples
// are linear light with their extended range (extended linear sRGB or grey);
// a PNG's sRGB, gAMA and cHRM chunks name its space where it embeds no
// profile. CIELab TIFFs (D50-relative, as ICC's) and CMYK TIFFs and JPEGs
// with a CMYK profile arrive in the working space; CMYK without one shows
// its inks' light as sRGB (ImageEngine/Inks.h). Grey images keep their grey
// space with or without alpha; grey with alpha is held as RGBA with three
// equal colour channels. The pixels are decoded at once. No EXIF
// orientation is applied; a HEIF comes with the rotation, mirroring and crop
// of its container applied, as libheif decodes it. Null when the file cannot
// be read or decoded (a missing file, an unknown format or kind, a damaged
// file, libtiff reporting an error while it decodes the pixels), and when
// its pixels are over the decode limit or cannot be allocated
// (ImageAllocation.h); either is logged with its reason. The size is checked
// before anything of the image's size is allocated.
#pragma once

#include <filesystem>
#include <stdexcept>

#include "ImageEngine/Image.h"

namespace pelora {

// A file that is no image the readers can decode. `what()` is the reason in
// a short English phrase of ours without a final period ("the file is not a
// PNG, JPEG, TIFF or HEIF image", "the JPEG file ends before its image data
// does", "the PNG image data is damaged", "the JPEG image is of a kind
// Pelora does not read (12-bit)", "the TIFF image is of a kind Pelora does
// not read (64-bit floating-point samples)", "the TIFF image data is
// damaged", "the file is a BMP image, a kind Pelora does not read"). A
// header claiming what no file holds is damage, never a want of memory. The messages of
// libpng, libjpeg, libtiff and libheif, which speak of their own internals
// (and name the file by its path), only go to the log, with the file's name.
struct ImageFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

ImagePtr readImageFile(const std::filesystem::path& path);

// The same, but a failure throws, so that a caller can tell why the file did
// not open: ImageAllocationError naming the size of an image over the decode
// limit or whose pixels cannot be allocated, SystemRefusalError
// (Concurrency/SystemRefusal.h) when the system refused the decoder the
// thread it starts (the file may well read a moment later), PhotoFileError
// (UserFiles/UserFiles.h) when what stands at the path is no file it may
// read (a folder, a FIFO, a loop of links, a file it is not allowed to
// read: said at once, nothing waits on it), ImageFileError for the rest.
// Every opening of the file is made without waiting on what stands there.
ImagePtr readImageFileOrThrow(const std::filesystem::path& path);

// The reason readImageFileOrThrow refuses the file for what its headers
// say, judged as its decode judges them before any pixel is decoded: what
// the file is instead of an image (ImageFileKind.h, unreadableFileReason), a
// layout or kind the readers do not read (signed or 64-bit TIFF samples,
// JPEG 2000 in a TIFF, sparse tiles, a 12-bit or lossless JPEG, a HEIF of a
// coding or layers libheif does not decode), a damaged header. Nothing when
// the headers describe a picture the readers decode (its data may still be
// damaged, which only its decode finds), and for a refusal that is not the
// file's (its size over the decode limit, the system's refusal).
std::optional<std::string> imageFileRefusal(const std::filesystem::path& path);

}  // namespace pelora
