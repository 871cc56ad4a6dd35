// What differs between the LibRaw releases we build against. Since 0.21 the
// raw-processing options live in `rawparams` with their own numbering and a
// file carries two inset crops; 0.20 keeps the options in `params` and has
// one inset crop. Include only from the module's sources.
#pragma once

#include <libraw/libraw.h>

namespace pelora::librawcompat {

#if LIBRAW_COMPILE_CHECK_VERSION_NOTLESS(0, 21)
inline unsigned& rawProcessingOptions(libraw_data_t& d) { return d.rawparams.options; }
inline int& useDNGSDK(libraw_data_t& d) { return d.rawparams.use_dngsdk; }
// Floating-point data as integers, DNG images that change size, and DNG
// stage-2 data where the file has it.
inline constexpr unsigned kUnpackOptions = LIBRAW_RAWOPTIONS_CONVERTFLOAT_TO_INT |
                                           LIBRAW_RAWOPTIONS_DNG_ALLOWSIZECHANGE |
                                           LIBRAW_RAWOPTIONS_DNG_STAGE2_IFPRESENT;
inline constexpr int kInsetCropCount = 2;
inline const libraw_raw_inset_crop_t* insetCrop(const libraw_data_t& d, int i) {
  return i < 2 ? &d.sizes.raw_inset_crops[i] : nullptr;
}
#else
inline unsigned& rawProcessingOptions(libraw_data_t& d) { return d.params.raw_processing_options; }
inline int& useDNGSDK(libraw_data_t& d) { return d.params.use_dngsdk; }
// 0.20 has no "stage 2 if present"; its stage-2 option needs the DNG SDK,
// which this build lacks, so it is left alone.
inline constexpr unsigned kUnpackOptions = LIBRAW_PROCESSING_CONVERTFLOAT_TO_INT | LIBRAW_PROCESSING_DNG_ALLOWSIZECHANGE;
inline constexpr int kInsetCropCount = 1;
inline const libraw_raw_inset_crop_t* insetCrop(const libraw_data_t& d, int i) {
  return i == 0 ? &d.sizes.raw_inset_crop : nullptr;
}
#endif

}  // namespace pelora::librawcompat
