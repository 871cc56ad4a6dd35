#include "LibRAW/LibRAWShim.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "LibRAW/LibRAW.h"
#include "LibRAW/LibRAWCompat.h"
#include "UserFiles/UserFiles.h"

#include <new>

namespace pelora {

LibRAWHandle openLibRAWHandle(const std::filesystem::path& file) {
  // Opened without waiting on what stands at the path (a folder or a FIFO
  // in the RAW file's place says so at once); LibRaw opens this very file
  // again by the descriptor's path and keeps its own stream on it.
  std::optional<UserFile> found;
  try {
    found.emplace(UserFile::openPhoto(file.string()));
  } catch (const PhotoFileError&) {
    throw;
  } catch (const FileError&) {
    // No file there, or none that opens: LibRaw's own error for it.
    throwLibRAWFailure(LIBRAW_IO_ERROR, file);
  }
  const UserFile& opened = *found;
  if (libRAWFaultsOpening(opened.descriptor())) throw RAWDataDamagedError(RAWDataDamagedError::Kind::damaged, -1);
  libraw_data_t* data = libraw_init(0);
  if (!data) throw std::bad_alloc();
  const int result = libraw_open_file(data, opened.reopenablePath().c_str());
  if (result < -100000) {
    libraw_close(data);
    throwLibRAWFailure(result, opened.reopenablePath());
  }
  // A file cut before its directories is no file of a kind LibRaw knows to
  // it; it ends early.
  if (openFailedAtItsEnd(result, opened.reopenablePath())) {
    libraw_close(data);
    throw RAWDataDamagedError(RAWDataDamagedError::Kind::endsEarly, -1);
  }
  if (result != LIBRAW_SUCCESS && data->parent_class) {
    // A failed opening deletes the stream it made but leaves the processor
    // pointing at it: forget it, so that a stray read finds no stream
    // instead of freed memory.
    auto& internal = static_cast<LibRaw*>(data->parent_class)->get_internal_data_pointer()->internal_data;
    if (!internal.input_internal) internal.input = nullptr;
  }
  return LibRAWHandle{data, result, openFoundNoRAWImage(result, data, file)};
}

int libRAWFujiWidth(libraw_data_t* data) {
  if (!data || !data->parent_class) return 0;
  return static_cast<LibRaw*>(data->parent_class)->is_fuji_rotated();
}

namespace {
std::string text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }
}  // namespace

LibRAWSnapshot takeLibRAWSnapshot(libraw_data_t* data, const char* decoderName) {
  LibRAWSnapshot s;
  if (!data) return s;
  const libraw_data_t& d = *data;
  s.make = text(d.idata.make, sizeof d.idata.make);
  s.model = text(d.idata.model, sizeof d.idata.model);
  s.normalizedMake = text(d.idata.normalized_make, sizeof d.idata.normalized_make);
  s.normalizedModel = text(d.idata.normalized_model, sizeof d.idata.normalized_model);
  if (decoderName) s.decoderName = decoderName;
  for (int i = 0; i < 4; ++i) {
    s.camMul[i] = d.color.cam_mul[i];
    s.preMul[i] = d.color.pre_mul[i];
    s.analogBalance[i] = d.color.dng_levels.analogbalance[i];
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) s.rgbCam[r][c] = d.color.rgb_cam[r][c];
  s.baselineExposure = d.color.dng_levels.baseline_exposure;
  s.processWarnings = d.process_warnings;
  s.rawWidth = d.sizes.raw_width;
  s.rawHeight = d.sizes.raw_height;
  s.width = d.sizes.width;
  s.height = d.sizes.height;
  s.topMargin = d.sizes.top_margin;
  s.leftMargin = d.sizes.left_margin;
  for (int i = 0; i < librawcompat::kInsetCropCount; ++i)
    if (const auto* crop = librawcompat::insetCrop(d, i))
      s.insetCrops[static_cast<std::size_t>(i)] = LibRAWSnapshot::InsetCrop{crop->cleft, crop->ctop, crop->cwidth, crop->cheight};
  s.flip = d.sizes.flip;
  s.colors = d.idata.colors;
  s.asShotWBApplied = d.color.as_shot_wb_applied;

  RAWPatternSource& p = s.pattern;
  p.filters = d.idata.filters;
  p.fujiWidth = libRAWFujiWidth(data);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) p.xtrans[r][c] = d.idata.xtrans[r][c];
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) p.colorAt[r][c] = libraw_COLOR(data, r, c);
  p.colorDescription = text(d.idata.cdesc, sizeof d.idata.cdesc);
  p.rawWidth = d.sizes.raw_width;
  p.rawHeight = d.sizes.raw_height;
  p.leftMargin = d.sizes.left_margin;
  p.topMargin = d.sizes.top_margin;
  p.visibleWidth = d.sizes.width;
  p.visibleHeight = d.sizes.height;

  s.black = d.color.black;
  std::copy_n(d.color.cblack, s.cblack.size(), s.cblack.begin());
  s.phaseOneTBlack = d.color.phase_one_data.t_black;
  return s;
}

}  // namespace pelora
