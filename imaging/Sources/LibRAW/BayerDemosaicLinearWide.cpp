// The linear Bayer demosaic's tiles for the wide SIMD targets, in a unit of
// their own (see PELORA_BAYER_WIDE_TARGET): BayerDemosaicLinear.cpp compiled
// with only those targets' tiles, and without the dispatch.
#define PELORA_BAYER_WIDE_UNIT 1
#include "LibRAW/BayerDemosaicLinear.cpp"
