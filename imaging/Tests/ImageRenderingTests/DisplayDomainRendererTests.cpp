/*
 * Renders small images through DisplayDomainRenderer and checks which switches, flags and
 * configuration parts change the result. displayRenderer() assembles a renderer from a pipeline
 * descriptor, edits, phase flags and a resource pack; rendered() runs it and reads the pixels
 * back, while other tests look at the phase 1 graph or the geometry without rendering. Many tests
 * compare two renders, so they pin down relations such as "same as bypassed" and not absolute
 * colours. The last test runs the wider PipelineRenderer on a grey ramp.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ImageRendering/DisplayDomainRenderer.h"
#include "ImageRendering/PipelineRenderer.h"
#include "../PhotographyPipelineTests/PipelineTestSupport.h"

namespace pelora {
namespace {

using testsupport::imageOf;
using testsupport::pixels;
using testsupport::expectNear;
using testsupport::RGB;

// One row of four pixels, which is why the configuration parts below use the size 4 × 1. The last
// colour goes above 1 in red, so values beyond display white are covered too.
const std::vector<RGB> kDisplayColours{{0.01f, 0.02f, 0.03f}, {0.18f, 0.18f, 0.18f}, {0.5f, 0.3f, 0.2f}, {2.0f, 1.0f, 0.4f}};

// Fills the parts of all three decoders, so that any descriptor can be used. Tests about missing
// parts start from this and reset single ones.
ImageRenderingConfig allParts() {
  ImageRenderingConfig config;
  config.ciImage = CIImageRenderingConfig{PixelSize(4, 1)};
  CIRAWRenderingConfig ciraw;
  ciraw.orientedNativeSize = PixelSize(4, 1);
  ciraw.defaultTemperature = 5000;
  config.ciRAW = ciraw;
  config.libRAW = LibRAWRenderingConfig::make(PixelSize(4, 1), ImageOrientation::up, 0, RGBGains{}, CameraToSRGB{},
                                              CameraToSRGB{});
  return config;
}

// The image is tagged as display or open domain according to the descriptor, because render() ends
// the program when image and process disagree. The pack is empty by default, which suffices as
// long as the edits name no external table.
DisplayDomainRenderer displayRenderer(const PipelineDescriptor& descriptor, const Edits& edits = Edits{},
                               DisplayDomainRenderConfiguration configuration = DisplayDomainRenderConfiguration::allEnabled(),
                               ResourcePack pack = {}) {
  const ManagedImage image(imageOf(kDisplayColours));
  return DisplayDomainRenderer{UUID::random(),
                               descriptor.isDisplayDomain() ? NativeDomainImage::displayDomain(image)
                                                            : NativeDomainImage::openDomain(image),
                               DisplayDomainRenderProcess(descriptor, allParts()),
                               EffectiveValue<Edits>(edits),
                               std::move(pack),
                               configuration};
}

std::vector<RGB> rendered(const DisplayDomainRenderer& r) { return pixels(r.render().ciImage, kDisplayColours.size()); }

// Names in topological order, so for a chain the list also shows how the nodes follow each other.
std::vector<std::string> nodeNames(const BitmapGraph& graph) {
  std::vector<std::string> names;
  for (const auto& id : graph.topologicalOrder()) names.push_back(graph.nodes.find(id)->name);
  return names;
}

TEST(DisplayDomainRenderProcess, NeedsThePartOfItsOwnDecoder) {
  // Each decoder gets two rows: one with only its own part missing, which must fail, and one with
  // only its own part present, which must work. Together they show that the other parts neither
  // help nor are required.
  struct Case {
    PipelineDescriptor descriptor;
    bool withCIImage, withCIRAW, withLibRAW;
    bool fails;
  };
  const Case cases[] = {
      {PipelineDescriptor::displayDomain(), false, true, true, true},
      {PipelineDescriptor::displayDomain(), true, false, false, false},
      {PipelineDescriptor::libRAW2499(), true, true, false, true},
      {PipelineDescriptor::libRAWLUT(), false, false, true, false},
      {PipelineDescriptor::ciRAW2499(), true, false, true, true},
      {PipelineDescriptor::ciRAWLUT(), false, true, false, false},
  };
  for (const Case& c : cases) {
    ImageRenderingConfig config = allParts();
    if (!c.withCIImage) config.ciImage.reset();
    if (!c.withCIRAW) config.ciRAW.reset();
    if (!c.withLibRAW) config.libRAW.reset();
    if (c.fails) {
      // The error comes from the constructor, so a process that exists has the part it needs.
      EXPECT_THROW(DisplayDomainRenderProcess(c.descriptor, config), MissingDisplayDomainMetadataError);
    } else {
      EXPECT_NO_THROW(DisplayDomainRenderProcess(c.descriptor, config));
    }
  }
}

TEST(DisplayDomainRenderProcess, FormationTakesPartInEqualityAndHash) {
  const DisplayDomainRenderProcess a(PipelineDescriptor::libRAW2499(), allParts());
  const DisplayDomainRenderProcess b(PipelineDescriptor::libRAW2499(), allParts());
  // Same decoder and same configuration as a and b; only the formation differs, so it alone must
  // change equality and hash. The comparison with ciRAW2499 further down does the reverse and
  // keeps the formation while changing the decoder.
  const DisplayDomainRenderProcess lut(PipelineDescriptor::libRAWLUT(), allParts());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hashValue(), b.hashValue());
  EXPECT_NE(a, lut);
  EXPECT_NE(a.hashValue(), lut.hashValue());
  EXPECT_NE(a, DisplayDomainRenderProcess(PipelineDescriptor::ciRAW2499(), allParts()));
  EXPECT_EQ(a.description(), "openDomainFromLibRAW(using2499, 4x1)");
}

// Other tests set these flags by position: first scene to intermediate, then the intermediate
// phase, then the display phase. Reordering the fields would silently change what those tests
// switch off.
TEST(DisplayDomainRenderConfiguration, Constants) {
  EXPECT_EQ(DisplayDomainRenderConfiguration::allEnabled(), (DisplayDomainRenderConfiguration{true, true, true}));
  EXPECT_EQ(DisplayDomainRenderConfiguration::allDisabled(), (DisplayDomainRenderConfiguration{false, false, false}));
  EXPECT_EQ(DisplayDomainRenderConfiguration::withoutDisplayPhase(), (DisplayDomainRenderConfiguration{true, true, false}));
}

TEST(DisplayDomainRenderer, PhaseOneChainsBaseAndTheThreeLooksInOrder) {
  EXPECT_EQ(nodeNames(displayRenderer(PipelineDescriptor::libRAW2499()).phase1Graph()),
            (std::vector<std::string>{"Base", "Pre-Look", "Look", "Post-Look"}));
  // With the intermediate phase off the graph has no nodes at all, unlike nodes that are present
  // but disabled through the edits.
  EXPECT_TRUE(displayRenderer(PipelineDescriptor::libRAW2499(), {}, {true, false, true}).phase1Graph().isEmpty());
}

TEST(DisplayDomainRenderer, SwitchesDecideWhichPhaseOneNodesAreOn) {
  struct Case {
    bool editsEnabled;
    bool intermediatesEnabled;
    bool preLookEnabled;
    std::vector<bool> expected;  // Base, Pre-Look, Look, Post-Look
  };
  // The switches nest. Pre-Look off affects that node alone; intermediates off disables the three
  // looks but leaves Base on; edits off disables all four. The nodes stay in the graph in each
  // case, and only isEnabled changes.
  const Case cases[] = {
      {true, true, true, {true, true, true, true}},
      {true, true, false, {true, false, true, true}},
      {true, false, true, {true, false, false, false}},
      {false, true, true, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    Edits edits;
    edits.isEnabled = c.editsEnabled;
    edits.intermediates.isEnabled = c.intermediatesEnabled;
    edits.intermediates.preLookGraph.isEnabled = c.preLookEnabled;
    const BitmapGraph graph = displayRenderer(PipelineDescriptor::libRAW2499(), edits).phase1Graph();
    std::vector<bool> enabled;
    for (const auto& id : graph.topologicalOrder()) enabled.push_back(graph.nodes.find(id)->isEnabled);
    EXPECT_EQ(enabled, c.expected);
  }
}

TEST(DisplayDomainRenderer, IntermediatePhaseOffDropsTheGradeButKeepsTheFormation) {
  Edits graded;
  // A strong contrast makes the grade visible. The first comparison below proves that it changes
  // pixels; without it, the match between off and plain could hold for a grade that does nothing.
  graded.baseGrade.value.contrast.value.amount = 1.8;
  const auto withGrade = rendered(displayRenderer(PipelineDescriptor::libRAW2499(), graded));
  const auto plain = rendered(displayRenderer(PipelineDescriptor::libRAW2499()));
  const auto off = rendered(displayRenderer(PipelineDescriptor::libRAW2499(), graded, {true, false, true}));
  EXPECT_NE(withGrade, plain);
  expectNear(off, plain, 1e-6f);
  EXPECT_NE(plain, kDisplayColours);  // the transformers still apply
}

TEST(DisplayDomainRenderer, SceneToIntermediateOffBypassesTheTransformLikeItsSwitch) {
  Edits transformOff;
  // Switches the transform off in the edits, as the reference for the configuration flag. The
  // render with both switched on must differ from it, or the match would prove nothing.
  transformOff.formations.using2499.drt2499.value.isOn = false;
  const auto bypassed = rendered(displayRenderer(PipelineDescriptor::libRAW2499(), transformOff));
  expectNear(rendered(displayRenderer(PipelineDescriptor::libRAW2499(), {}, {false, true, true})), bypassed);
  EXPECT_NE(rendered(displayRenderer(PipelineDescriptor::libRAW2499())), bypassed);
  // The flag changes nothing for a lookup-table formation or a display-domain photo.
  expectNear(rendered(displayRenderer(PipelineDescriptor::ciRAWLUT(), {}, {false, true, true})),
             rendered(displayRenderer(PipelineDescriptor::ciRAWLUT())));
  expectNear(rendered(displayRenderer(PipelineDescriptor::displayDomain(), {}, {false, true, true})),
             rendered(displayRenderer(PipelineDescriptor::displayDomain())));
}

TEST(DisplayDomainRenderer, DisplayPhaseFlagChangesNothingButEquality) {
  // The flag leaves the pixels of render() alone, yet two configurations that differ only in it
  // are still unequal.
  expectNear(rendered(displayRenderer(PipelineDescriptor::libRAW2499(), {}, {true, true, false})),
             rendered(displayRenderer(PipelineDescriptor::libRAW2499())));
  EXPECT_NE(DisplayDomainRenderConfiguration::allEnabled(), DisplayDomainRenderConfiguration::withoutDisplayPhase());
}

TEST(DisplayDomainRenderer, LookupTableFormationNeedsItsTableOnlyWithASource) {
  // With default edits the formation has no source and renders with an empty pack. Once a source
  // is set, the same empty pack lacks its table, and the failure is MissingResourceError instead
  // of a render without the table.
  EXPECT_NO_THROW(displayRenderer(PipelineDescriptor::libRAWLUT()).render());
  Edits edits;
  edits.formations.usingLUT.colorCube.value.source = ColorCubeSource::sourceData(Data(std::string_view("cube")));
  EXPECT_THROW(displayRenderer(PipelineDescriptor::libRAWLUT(), edits).render(), ResourcePack::MissingResourceError);
}

TEST(DisplayDomainRenderer, FinalAutoCropFollowsTheWarpTheDecodeApplied) {
  Edits edits;
  // A warp that is not the identity, so that following it and ignoring it give different
  // geometries.
  const PerspectiveWarpSettings warp{1, 10, 0, 0};
  edits.geometry.perspective.value.settings.value = warp;
  EXPECT_EQ(displayRenderer(PipelineDescriptor::libRAW2499(), edits).finalGeometry().crop.perspective, warp);
  // Disabling the settings keeps their values. The final geometry then has to use the identity,
  // since no warp is applied, while toolGeometry() goes on reporting the stored warp.
  edits.geometry.perspective.value.settings.isEnabled = false;
  EXPECT_TRUE(displayRenderer(PipelineDescriptor::libRAW2499(), edits).finalGeometry().crop.perspective.isIdentity());
  // The tools still see the stored geometry.
  EXPECT_EQ(displayRenderer(PipelineDescriptor::libRAW2499(), edits).toolGeometry().crop.perspective, warp);
  // Switching off the edits as a whole goes further: now the tools get the default geometry as
  // well, and the stored warp no longer shows.
  edits.isEnabled = false;
  EXPECT_EQ(displayRenderer(PipelineDescriptor::libRAW2499(), edits).toolGeometry(), EditGeometry::defaultValue().geometryTransform());
}

TEST(DisplayDomainRendererDeathTest, OpenImageWithADisplayProcessIsFatal) {
  DisplayDomainRenderer r = displayRenderer(PipelineDescriptor::displayDomain());
  // Breaks the pairing that displayRenderer() sets up: the process still expects a display-domain
  // image but gets an open-domain one. The program must stop with a message naming the process,
  // which EXPECT_DEATH observes in a child process.
  r.nativeDomainImage = NativeDomainImage::openDomain(ManagedImage(imageOf(kDisplayColours)));
  EXPECT_DEATH(r.render(), "Unsupported process displayDomainFromCIImage");
}

// A scene-linear grey ramp (raw values, white at 1) through the default edit of a LibRaw photo with
// identity camera transforms and the 2499 formation stays grey and in order.
TEST(DisplayDomainRenderer, DefaultEditKeepsAGreyRampNeutralAndMonotone) {
  std::vector<RGB> ramp;
  for (int i = 0; i < 64; ++i) {
    // Each step is 12.5 % brighter than the one before, from 0.0005 to 0.0005 × 1.125⁶³ ≈ 0.83.
    // This spends many samples on the shadows and stays below white.
    const float v = 0.0005f * std::pow(1.125f, static_cast<float>(i));
    ramp.push_back({v, v, v});
  }
  ImageRenderingConfig config = allParts();
  // Replaces the 4 × 1 part, since the ramp is 64 pixels wide.
  config.libRAW = LibRAWRenderingConfig::make(PixelSize(64, 1), ImageOrientation::up, 0, RGBGains{}, CameraToSRGB{},
                                              CameraToSRGB{});
  // The source only identifies the photo here; the pixels are handed to render() directly.
  const PipelineRenderer pipeline{PipelineDescriptor::libRAW2499(), ImageSource::fromFileURL(URL::fileURL("/ramp.dng"), "1"),
                                  config, EffectiveValue<Edits>(Edits::defaultValue())};
  const ManagedImage out = pipeline.render(ManagedImage(imageOf(ramp)), ResourcePack::empty(),
                                           DisplayDomainRenderConfiguration::allEnabled());
  const auto values = pixels(out.ciImage, ramp.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Neutral means that red and green, and green and blue, differ by at most 0.001.
    EXPECT_LE(std::abs(values[i][0] - values[i][1]), 1e-3) << i;
    EXPECT_LE(std::abs(values[i][1] - values[i][2]), 1e-3) << i;
    // The increase must be strict, so neighbouring steps that merge into one value, as with
    // clipping, would fail. The first pixel has no predecessor and is left out.
    if (i) EXPECT_GT(values[i][1], values[i - 1][1]) << i;
  }
}

}  // namespace
}  // namespace pelora
