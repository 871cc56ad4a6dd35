/*
 * Checks the two geometry editor models without showing a widget. GeometryEditorModel holds a
 * component of crop, orientation and warp settings and contains a perspective model that keeps
 * copies of the crop centre and the warp. Component writes go through modifyComponent or
 * setComponent, after which the perspective model's copies, context and guides must agree with the
 * component. The perspective model has no context until setSizes has given it an available size
 * and a fit size, so the tests look at its state both before and after that call.
 */
#include <gtest/gtest.h>

#include "CropEditorFeature/GeometryEditorModel.h"
#include "IssueReporting/IssueReporting.h"
#include "SharedState/Shared.h"

namespace pelora {
namespace {

TEST(PerspectiveViewModel, ANewModelHasNoContextAndTheFirstSizesDoNotScale) {
  PerspectiveViewModel model;
  model.update();
  EXPECT_FALSE(model.context());
  EXPECT_EQ(model.scale(), 1);
  EXPECT_EQ(model.quadPoints(), PerspectiveQuadPoints{});

  model.setCropCenter({0.3, 0.6});  // without sizes the context stays absent
  EXPECT_FALSE(model.context());

  model.setSizes({800, 600}, {600, 400});
  ASSERT_TRUE(model.context());
  EXPECT_EQ(model.context()->fitSize, (Size{600, 400}));
  EXPECT_EQ(model.context()->cropCenter, (CropCenter{0.3, 0.6}));
  EXPECT_EQ(model.quadPoints(), PerspectiveQuadPoints{});

  // Quad guides scale with the fit size, each axis by itself. From 600 × 400 to 300 × 400 x is
  // halved and y kept, so a default corner at (-100, -100) goes to (-50, -100).
  model.setSizes({800, 600}, {300, 400});
  EXPECT_EQ(model.quadPoints(), (PerspectiveQuadPoints{{-50, -100}, {50, -100}, {50, 100}, {-50, 100}}));
  EXPECT_EQ(model.rotationPoints(), PerspectiveRotationPoints{});
  // Moved means different from the default points, so the rescaling alone already counts.
  EXPECT_TRUE(model.hasMovedQuadPoints());
}

TEST(PerspectiveViewModel, GuideIndicesOutsideTheListAreReportedAndIgnored) {
  PerspectiveViewModel model;
  // The copy is compared after both rejected calls, so an index past the end must change no field
  // at all.
  const PerspectiveViewModel before = model;
  {
    ExpectedIssues issue("invalid point 4");
    model.setQuadPoint({1, 2}, 4);
    EXPECT_EQ(issue.matched(), 1);
  }
  {
    ExpectedIssues issue("invalid rotation point 2");
    model.setRotationPoint({1, 2}, 2);
    EXPECT_EQ(issue.matched(), 1);
  }
  EXPECT_EQ(model, before);

  // Rotation points do not count as moved quad points, and putting the first corner back at its
  // default (-100, -100) clears the flag again.
  model.setRotationPoint({-90, 3}, 0);
  EXPECT_FALSE(model.hasMovedQuadPoints());
  model.setQuadPoint({-90, -90}, 0);
  EXPECT_TRUE(model.hasMovedQuadPoints());
  model.setQuadPoint({-100, -100}, 0);
  EXPECT_FALSE(model.hasMovedQuadPoints());
}

TEST(GeometryEditorModel, EveryWriteOfTheComponentResynchronisesThePerspectiveModel) {
  GeometryEditorModel model;
  EXPECT_FALSE(model.isModified());
  EXPECT_EQ(model.perspectiveModel().scale(), 1);

  // Before any view size the warp leaves scale and offsets alone.
  model.modifyComponent([](GeometryComponent& c) { c.perspective.settings.value.lensShiftV = 15; });
  EXPECT_EQ(model.perspectiveModel().scale(), 1);
  EXPECT_EQ(model.perspectiveModel().warpSettings().lensShiftV, 15);
  EXPECT_TRUE(model.isModified());

  model.perspectiveModel().setSizes({800, 600}, {600, 400});
  // The lens shift written before the sizes were known takes effect now: with a context the warp
  // gets a fitting scale other than 1.
  const double scale = model.perspectiveModel().scale();
  EXPECT_NE(scale, 1);

  // A nested write: the copies follow, the guides stay on the same content.
  const PerspectiveQuadPoints before = model.perspectiveModel().quadPoints();
  // Converting the guides from display to source points records which photo content they lie on,
  // to compare after the next write.
  const auto source = model.perspectiveModel().context()->convert(before.list(), false, true);
  model.modifyComponent([](GeometryComponent& c) {
    c.crop.settings.value.center = {0.4, 0.5};
    c.perspective.settings.value.lensShiftH = -10;
    c.perspective.settings.isEnabled = false;  // a switched-off warp still feeds its value
  });
  const PerspectiveViewModel& p = model.perspectiveModel();
  EXPECT_EQ(p.cropCenter(), (CropCenter{0.4, 0.5}));
  EXPECT_EQ(p.warpSettings().lensShiftH, -10);
  EXPECT_EQ(p.context()->perspective, p.warpSettings());
  // The display positions have to change: the same content appears elsewhere under the new warp.
  EXPECT_NE(p.quadPoints(), before);
  const auto sourceAfter = p.context()->convert(p.quadPoints().list(), false, true);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(sourceAfter[i].x, source[i].x, 1e-6);
    EXPECT_NEAR(sourceAfter[i].y, source[i].y, 1e-6);
  }
  EXPECT_EQ(p.rotationPoints(), PerspectiveRotationPoints{});

  // Two writes in one mutation equal one write of the end result.
  GeometryEditorModel twice = model, once = model;
  twice.modifyComponent([](GeometryComponent& c) { c.crop.settings.value.ratio = CropRatio::relation(4, 5); });
  twice.modifyComponent([](GeometryComponent& c) { c.crop.settings.value.isRatioConstrained = false; });
  GeometryComponent end = once.component();
  end.crop.settings.value.ratio = CropRatio::relation(4, 5);
  end.crop.settings.value.isRatioConstrained = false;
  // The end result is built on a separate copy of the component and set in one go, so a write that
  // left a trace of its intermediate state would break the equality.
  once.setComponent(end);
  EXPECT_EQ(twice, once);
}

TEST(GeometryEditorModel, ModifiedMeansCropOrientationOrWarpAwayFromTheirDefaults) {
  GeometryComponent component;
  // Switching auto crop off is a difference from the defaults that does not count as a
  // modification.
  component.isAutoCrop = false;
  EXPECT_FALSE(GeometryEditorModel(component).isModified());
  component.orientation.settings.value = CropOrientation::right;
  EXPECT_TRUE(GeometryEditorModel(component).isModified());
  // Starting from a fresh component drops the orientation, so the centre's 0.02 is the one thing
  // that can make the model modified.
  component = {};
  component.crop.settings.value.center = {0.5, 0.52};
  EXPECT_TRUE(GeometryEditorModel(component).isModified());
}

TEST(GeometryEditorModel, TheToolsModePreferenceReadsCropWhenMissingOrUnknown) {
  EXPECT_EQ(geometryToolsModePreference().get(), GeometryEditorToolsMode::crop);
  EXPECT_EQ(enumFromText<GeometryEditorToolsMode>("manualPerspective"), GeometryEditorToolsMode::manualPerspective);
  // The lookup is case-sensitive: "Crop" is not the text of crop and gives no value.
  EXPECT_EQ(enumFromText<GeometryEditorToolsMode>("Crop"), std::nullopt);
}

}  // namespace
}  // namespace pelora
