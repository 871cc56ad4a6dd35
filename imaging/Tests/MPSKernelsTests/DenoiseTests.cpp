/*
 * Checks that denoised returns the image it was given when its second argument is 0, -1 or 0.5,
 * and that the last also prints a line starting with the kernel's failure.
 */
#include <gtest/gtest.h>

#include "MPSKernels/Denoise.h"

namespace pelora {
namespace {

// No denoiser is registered in this executable.
TEST(DenoiseTests, WithoutTheKernelTheImageComesBackUnchanged) {
  const auto image = Image::constant({0.5f, 0.5f, 0.5f, 1})->croppedTo(Rect{0, 0, 8, 8});
  EXPECT_EQ(denoised(image, 0, 0.25, 1), image);
  EXPECT_EQ(denoised(image, -1, 0.25, 1), image);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(denoised(image, 0.5, 0.25, 1), image);
  EXPECT_TRUE(::testing::internal::GetCapturedStdout().starts_with("MTLDenoiseKernel failed"));
}

}  // namespace
}  // namespace pelora
