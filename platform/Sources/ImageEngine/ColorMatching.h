// Internal to the engine: the colour kernels that match values into and out
// of the working space, and the Lab conversions.
#pragma once

#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Kernel.h"

namespace pelora::engine {

// Null when the conversion changes nothing.
ColorKernelRef matchToWorkingKernel(const ColorProfileRef& space);
ColorKernelRef matchFromWorkingKernel(const ColorProfileRef& space);
ColorKernelRef workingToLabKernel();
ColorKernelRef labToWorkingKernel();

}  // namespace pelora::engine
