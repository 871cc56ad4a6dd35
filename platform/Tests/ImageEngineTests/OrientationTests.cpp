#include <gtest/gtest.h>

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/Orientation.h"

namespace pelora {
namespace {

// A 3x2 image whose red holds each pixel's index, row by row from the top.
ImagePtr indexed() {
  Bitmap bitmap(PixelFormat::rgbaf, 3, 2);
  for (int i = 0; i < 6; ++i) {
    auto* p = reinterpret_cast<float*>(bitmap.mutableData() + (i / 3) * bitmap.rowBytes()) + (i % 3) * 4;
    p[0] = static_cast<float>(i);
    p[1] = p[2] = 0;
    p[3] = 1;
  }
  return Image::make(std::move(bitmap), nullptr);
}

TEST(OrientationTests, EachOrientationShowsTheUprightPicture) {
  struct Case {
    int orientation;
    double width, height;
    int topLeft, nextRight;  // stored indices shown at the top-left and beside it
  };
  ImageContext context;
  for (const auto& c : {Case{1, 3, 2, 0, 1}, Case{2, 3, 2, 2, 1}, Case{3, 3, 2, 5, 4}, Case{4, 3, 2, 3, 4},
                        Case{5, 2, 3, 0, 3}, Case{6, 2, 3, 3, 0}, Case{7, 2, 3, 5, 2}, Case{8, 2, 3, 2, 5}}) {
    const auto image = orientedImage(indexed(), c.orientation);
    EXPECT_EQ(image->extent(), (Rect{0, 0, c.width, c.height})) << c.orientation;
    const double top = c.height - 0.5;
    EXPECT_FLOAT_EQ(context.readPixel(image, {0.5, top}).r, c.topLeft) << c.orientation;
    EXPECT_FLOAT_EQ(context.readPixel(image, {1.5, top}).r, c.nextRight) << c.orientation;
  }
  const auto image = indexed();
  EXPECT_EQ(orientedImage(image, 1), image);
  EXPECT_EQ(orientedImage(image, 9), image);
}

}  // namespace
}  // namespace pelora
