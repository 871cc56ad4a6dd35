// Which directory of a TIFF file holds its picture. A TIFF may hold several
// images, each in a directory of its own: the pages of a document or a
// stack of frames, and reduced-resolution copies of another image, such as
// a thumbnail some writers put before the image. The picture is the first
// page: the first directory that is no reduced copy (its NewSubfileType
// without the lowest bit), else the first directory. Every reader of a
// TIFF's pixels, size and orientation takes that one.
#pragma once

struct tiff;

namespace pelora {

// Makes the picture's directory the current one of `file`, which libtiff
// has opened at its first directory. A later directory libtiff cannot read
// ends the search at the first.
void readTIFFPictureDirectory(struct tiff* file);

}  // namespace pelora
