// Plain functions over a LibRaw handle: what the wrapper reads that LibRaw's
// C interface does not hand out directly. Include only from the module's
// sources. Every function accepts a null handle.
#pragma once

#include <libraw/libraw.h>

#include <cstdint>
#include <filesystem>

#include "LibRAW/UnpackedImage.h"

namespace pelora {

struct LibRAWHandle {
  libraw_data_t* data = nullptr;
  // LibRaw's result of opening the file. When it is not LIBRAW_SUCCESS (a
  // file LibRaw does not support, a DNG whose directories are damaged), the
  // handle holds what the identification filled in before it failed, but
  // LibRaw deleted its input stream: nothing reads the file or unpacks it.
  int openResult = LIBRAW_SUCCESS;
  // The opening found a RAW file of a camera it names but no RAW image in
  // it (openFoundNoRAWImage).
  bool holdsNoRAWImage = false;
  bool opened() const { return openResult == LIBRAW_SUCCESS; }
};

// A new handle opened on `file`. Throws LibRAWError when opening fails
// fatally (the handle is then closed), RAWDataDamagedError for a file LibRaw
// would fault on (libRAWFaultsOpening) or that ends before the directories
// LibRaw needs (openFailedAtItsEnd); a file LibRaw does not support still
// opens, with its result kept and no input stream. What stands at the path
// is looked at without waiting on it: PhotoFileError for a folder, a FIFO, a
// loop of links or a file that may not be read; LibRAWError, as LibRaw's
// own opening gives it, where no file is.
LibRAWHandle openLibRAWHandle(const std::filesystem::path& file);

// The Super CCD width LibRaw keeps inside its processor; 0 without one.
int libRAWFujiWidth(libraw_data_t* data);
// The fields an unpack reads. `decoderName` may be null.
LibRAWSnapshot takeLibRAWSnapshot(libraw_data_t* data, const char* decoderName);

}  // namespace pelora
