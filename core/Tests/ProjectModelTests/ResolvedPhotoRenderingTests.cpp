// What displays and renderers derive from a resolved photo: pipeline,
// sizes, offered types, colour matrices and the render request.
#include <gtest/gtest.h>

#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {
namespace {

// The three matrices differ so that an expected transform shows where it came from: LibRaw's
// metadata carries kCamera, the stored options kAdobe and kBuiltin. Each row adds up to 1, as in
// 1.7 - 0.5 - 0.2, so equal channels stay equal.
const ColorMatrix kCamera = ColorMatrix::rowMajor({1.7, -0.5, -0.2, -0.25, 1.45, -0.2, 0.03, -0.5, 1.47});
const ColorMatrix kAdobe = ColorMatrix::rowMajor({1.6, -0.4, -0.2, -0.2, 1.4, -0.2, 0.0, -0.4, 1.4});
const ColorMatrix kBuiltin = ColorMatrix::rowMajor({1.5, -0.3, -0.2, -0.1, 1.3, -0.2, 0.0, -0.3, 1.3});

LibRAWRenderingMetadata libRAW() {
  LibRAWRenderingMetadata m;
  m.orientedNativeSize = PixelSize(6000, 4000);
  m.d65WhiteBalanceGains = {2.0f, 1.0f, 1.5f, 1.0f};
  m.nativeToSRGBMatrix = kCamera;
  return m;
}

ImageRenderingMetadata rawMetadata() {
  ImageRenderingMetadata metadata;
  metadata.libRAW = libRAW();
  return metadata;
}

// Two stored choices: Adobe's matrix and LibRaw's built-in one.
AvailableColorMatrices storedMatrices() {
  // No option has the type pelora, and the test of a key that matches nothing depends on that. The
  // closing entry has no key; the tests read it back as transformForWhiteBalance.
  return {{{ColorMatrixKey{std::nullopt, ColorMatrixType::adobe}, {kAdobe, {2, 1, 1.5}}},
           {ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin}, {kBuiltin, {2, 1, 1.5}}}},
          {kCamera, {1, 1, 1}}};
}

// A RAW photo in a folder, decoded by LibRaw, 6000 × 4000.
ResolvedPhoto rawPhoto() {
  // Complete enough to yield a render request as it stands; tests then change only the parts they
  // are about. Stored colour matrices and a formation stay absent until a test sets them.
  ResolvedPhoto photo;
  photo.projectItemId = 3;
  photo.importItemStatus = ImportItemStatus::processed;
  photo.rootUrl = RootURL::fromFileSystemPath("/photos/trip");
  // The stored path is percent-encoded: day%201 must come out as the folder "day 1" in the file
  // URL that the render test expects.
  photo.location = ImportItemFile{1, *RelativeURL::fromRawValue("day%201/a.dng")};
  photo.contentType = ContentType("com.adobe.raw-image");
  // The options list LibRaw first, while availableInputTypes is expected to give CIRAW first, so
  // the offered order does not come from this list.
  photo.pipelineDocument =
      PipelineDocument(PipelineDescriptor::libRAW2499(), {{PixelSize(6000, 4000), PipelineInputType::usingLibRAW()},
                                                          {PixelSize(6000, 4000), PipelineInputType::usingCIRAW()}});
  photo.pipelineImageMetadata = rawMetadata();
  photo.inputComponent = InputComponent{PipelineInputType::usingLibRAW()};
  return photo;
}

// An absent key means that the edit made no choice, which is not the same as a key that matches no
// option.
InputComponent inputWithKey(std::optional<ColorMatrixKey> key) {
  InputComponent input{PipelineInputType::usingLibRAW()};
  input.inputs.openDomainFromLibRAW.colorMatrix.value.selection = key;
  // The control's own switch plays no part in the choice.
  input.inputs.openDomainFromLibRAW.colorMatrix.isEnabled = false;
  return input;
}

// The formation type counts only for an open-domain input: LibRaw with a LUT becomes libRAWLUT,
// while an absent or display-domain formation falls back to the 2499 pipeline of the same input.
TEST(ResolvedPhotoRendering, PipelineDescriptorPairsTheInputWithAnOpenDomainFormation) {
  struct Case {
    const char* name;
    std::optional<PipelineInputType> input;
    std::optional<PipelineFormationType> formation;
    std::optional<PipelineDescriptor> expected;
  };
  const Case cases[] = {
      {"no input", std::nullopt, PipelineFormationType::usingLUT(), std::nullopt},
      {"display input", PipelineInputType::displayDomainInput(), PipelineFormationType::usingLUT(),
       PipelineDescriptor::displayDomain()},
      {"open input, no formation", PipelineInputType::usingLibRAW(), std::nullopt, PipelineDescriptor::libRAW2499()},
      {"open input, display formation", PipelineInputType::usingCIRAW(), PipelineFormationType::nothing(),
       PipelineDescriptor::ciRAW2499()},
      {"open input, LUT", PipelineInputType::usingLibRAW(), PipelineFormationType::usingLUT(),
       PipelineDescriptor::libRAWLUT()},
  };
  for (const auto& c : cases) {
    ResolvedPhoto photo = rawPhoto();
    photo.inputComponent = c.input ? std::optional(InputComponent{*c.input}) : std::nullopt;
    photo.formationComponent = FormationComponent{std::nullopt, c.formation, EditFormations::defaultValue()};
    EXPECT_EQ(photo.pipelineDescriptor(), c.expected) << c.name;
    // The rest of the photo is complete, so a request exists exactly when a descriptor does.
    EXPECT_EQ(photo.renderConfig().has_value(), c.expected.has_value()) << c.name;
  }
}

// Sizes need the current pipeline, offered inputs come from the document's options, and offered
// formations follow the domain of the current pipeline. Parts are removed one after another to
// show which answer depends on which.
TEST(ResolvedPhotoRendering, SizesAndOfferedTypesFollowThePipelineDocument) {
  ResolvedPhoto photo = rawPhoto();
  EXPECT_EQ(photo.orientedNativeSize(), (Size{6000, 4000}));
  EXPECT_EQ(photo.availableInputTypes(),
            (std::vector<PipelineInputType>{PipelineInputType::usingCIRAW(), PipelineInputType::usingLibRAW()}));
  EXPECT_EQ(photo.availableFormationTypes(),
            (std::vector<PipelineFormationType>{PipelineFormationType::using2499(), PipelineFormationType::usingLUT()}));

  // Half the crop and a quarter turn, both switched off: the stored values
  // still shape the output.
  photo.geometryComponent.crop.settings.value.scaleAfterFit = 0.5;
  photo.geometryComponent.crop.settings.isEnabled = false;
  photo.geometryComponent.orientation.settings.value = CropOrientation(CropOrientation::right);
  photo.geometryComponent.orientation.settings.isEnabled = false;
  // 6000 × 4000 scaled by 0.5 is 3000 × 2000, and the quarter turn swaps the sides to 2000 × 3000.
  // Honouring the switches would have left 6000 × 4000.
  EXPECT_EQ(photo.outputSize(), (Size{2000, 3000}));

  ResolvedPhoto display = rawPhoto();
  // The input component still says LibRaw here, so the offered formations follow the document and
  // not the component.
  display.pipelineDocument = PipelineDocument::sample(PipelineDescriptor::displayDomain());
  EXPECT_EQ(display.availableFormationTypes(), (std::vector<PipelineFormationType>{PipelineFormationType::nothing()}));

  // Options but no current pipeline: inputs offered, no formations, no sizes.
  ResolvedPhoto noCurrent = rawPhoto();
  noCurrent.pipelineDocument->current.reset();
  EXPECT_EQ(noCurrent.availableInputTypes().size(), 2u);
  EXPECT_TRUE(noCurrent.availableFormationTypes().empty());
  EXPECT_EQ(noCurrent.orientedNativeSize(), std::nullopt);

  // Without a document the sizes are absent, although the LibRaw metadata still holds 6000 × 4000:
  // they are not taken from there.
  ResolvedPhoto noDocument = rawPhoto();
  noDocument.pipelineDocument.reset();
  EXPECT_EQ(noDocument.orientedNativeSize(), std::nullopt);
  EXPECT_EQ(noDocument.outputSize(), std::nullopt);
  EXPECT_TRUE(noDocument.availableInputTypes().empty());
  EXPECT_TRUE(noDocument.availableFormationTypes().empty());
}

// The choice runs in stages. The key comes from the edit if both switches are on, otherwise from
// the default inputs. It is looked up in the stored matrices, or in those derived from LibRaw if
// none are stored. If nothing matches, LibRaw's default transform is used, and without LibRaw
// there is none.
TEST(ResolvedPhotoRendering, CameraTransformFollowsTheEffectiveColorMatrixChoice) {
  const auto libRAWDefault = ResolvedCameraToSRGBTransform::fromLibRAWMetadata(libRAW());
  const ResolvedCameraToSRGBTransform adobe{storedMatrices().transformForWhiteBalance, {kAdobe, {2, 1, 1.5}}};
  const ResolvedCameraToSRGBTransform builtin{storedMatrices().transformForWhiteBalance, {kBuiltin, {2, 1, 1.5}}};
  const ColorMatrixKey builtinKey{std::nullopt, ColorMatrixType::librawBuiltin};
  const ColorMatrixKey ownKey{std::nullopt, ColorMatrixType::pelora};
  const auto defaultKey = EditInputs::defaultValue().openDomainFromLibRAW.colorMatrix.value.selection;

  struct Case {
    const char* name;
    bool stored;
    bool hasLibRAW;
    std::optional<ColorMatrixKey> key;
    bool editEnabled;
    std::optional<ResolvedCameraToSRGBTransform> expected;
  };
  // The two rows with ownKey have the same stored options and differ only in the LibRaw metadata,
  // which decides between the fallback and no transform at all.
  const Case cases[] = {
      {"no key: first type with an option", true, true, std::nullopt, true, adobe},
      {"the chosen type", true, true, builtinKey, true, builtin},
      {"edit off: the default inputs' key", true, true, builtinKey, false,
       *storedMatrices().resolvedTransform(defaultKey)},
      {"a key matching nothing: LibRaw's default", true, true, ownKey, true, libRAWDefault},
      {"nothing stored: derived from LibRaw", false, true, builtinKey, true,
       AvailableColorMatrices::fromLibRAWMetadata(libRAW()).resolvedTransform(builtinKey)},
      {"no key matches and no LibRaw", true, false, ownKey, true, std::nullopt},
      {"neither matrices nor LibRaw", false, false, std::nullopt, true, std::nullopt},
  };
  for (const auto& c : cases) {
    ResolvedPhoto photo = rawPhoto();
    if (c.stored) photo.availableColorMatrices = storedMatrices();
    if (!c.hasLibRAW) photo.pipelineImageMetadata->libRAW.reset();
    photo.inputComponent = inputWithKey(c.key);
    EffectiveValue<Edits> edits(photo.edits(), c.editEnabled, true);
    EXPECT_EQ(photo.cameraToSRGBTransform(edits), c.expected) << c.name;
    // The parent's switch counts like the edit's own.
    EXPECT_EQ(photo.cameraToSRGBTransform(EffectiveValue<Edits>(photo.edits(), true, c.editEnabled)), c.expected)
        << c.name;
  }
  // If the default key were the built-in one, the edit-off case would pass even with the switch
  // ignored.
  ASSERT_NE(defaultKey, builtinKey);

  // Stored matrices win over derived ones: the LibRaw metadata is still present at the second
  // check. Only when both are gone is there nothing to offer.
  ResolvedPhoto derived = rawPhoto();
  EXPECT_EQ(derived.resolvedColorMatrices(), AvailableColorMatrices::fromLibRAWMetadata(libRAW()));
  derived.availableColorMatrices = storedMatrices();
  EXPECT_EQ(derived.resolvedColorMatrices(), storedMatrices());
  derived.availableColorMatrices.reset();
  derived.pipelineImageMetadata->libRAW.reset();
  EXPECT_EQ(derived.resolvedColorMatrices(), std::nullopt);
}

// The request carries no trace of the offline volume or the missing file set here, so a caller
// that needs to know has to ask the photo itself.
TEST(ResolvedPhotoRendering, RenderConfigIgnoresReachability) {
  ResolvedPhoto photo = rawPhoto();
  photo.isVolumeOffline = true;
  photo.isFileMissing = true;
  photo.offlineVolumeName = "Archive";
  photo.availableColorMatrices = storedMatrices();
  // An absent key would give the Adobe matrix, so choosing the built-in one shows that the edit's
  // choice reaches the config.
  photo.inputComponent = inputWithKey(ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin});

  auto config = photo.renderConfig();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->caching, RenderConfig::CachingMode::minimum);
  EXPECT_FALSE(config->isUnavailable);
  EXPECT_EQ(config->pipelineDescriptor, PipelineDescriptor::libRAW2499());
  EXPECT_EQ(config->source, ImageSourceReference::fromFileURL(URL::fileURL("/photos/trip/day 1/a.dng", false)));
  EXPECT_EQ(config->edits.base, photo.edits());
  EXPECT_TRUE(config->edits.isBaseEnabled && config->edits.isParentEnabled);
  const ResolvedCameraToSRGBTransform builtin{storedMatrices().transformForWhiteBalance, {kBuiltin, {2, 1, 1.5}}};
  EXPECT_EQ(config->config, rawMetadata().renderingConfig(builtin));
  EXPECT_EQ(config->orientedNativeSize(), (Size{6000, 4000}));

  // Without LibRaw metadata and matrices the request goes without transform.
  ResolvedPhoto display = rawPhoto();
  display.inputComponent = InputComponent{PipelineInputType::displayDomainInput()};
  // Replacing the metadata drops its LibRaw part, and rawPhoto stores no matrices, so neither
  // source of a transform is left.
  display.pipelineImageMetadata = ImageRenderingMetadata{};
  display.pipelineImageMetadata->ciImage = CIImageRenderingMetadata{PixelSize(640, 480)};
  ASSERT_TRUE(display.renderConfig());
  EXPECT_EQ(display.renderConfig()->config, display.pipelineImageMetadata->renderingConfig(std::nullopt));
}

TEST(ResolvedPhotoRendering, NoRequestWithoutPipelineMetadataOrSource) {
  struct Case {
    const char* name;
    void (*change)(ResolvedPhoto&);
  };
  const Case cases[] = {
      {"no input", [](ResolvedPhoto& p) { p.inputComponent.reset(); }},
      {"no rendering metadata", [](ResolvedPhoto& p) { p.pipelineImageMetadata.reset(); }},
      {"folder row gone", [](ResolvedPhoto& p) { p.rootUrl.reset(); }},
      {"no location", [](ResolvedPhoto& p) { p.location.reset(); }},
  };
  // The untouched photo gives a request, so each absence below is due to the one change made.
  ASSERT_TRUE(rawPhoto().renderConfig());
  for (const auto& c : cases) {
    ResolvedPhoto photo = rawPhoto();
    c.change(photo);
    EXPECT_EQ(photo.renderConfig(), std::nullopt) << c.name;
  }
  ResolvedPhoto orphan = rawPhoto();
  // The location still holds the relative path, but without the folder's root no URL can be built
  // from it.
  orphan.rootUrl.reset();
  EXPECT_EQ(orphan.imageSourceReference(), std::nullopt);
  EXPECT_EQ(orphan.url(), std::nullopt);
}

TEST(ResolvedPhotoRendering, AnAssetOfAnUnknownTypeStillFormsItsSource) {
  ResolvedPhoto photo = rawPhoto();
  // An asset is addressed by its identifiers, so the missing root, which stops a file photo, does
  // not matter here.
  photo.rootUrl.reset();
  photo.location = ImportItemPhotosAsset{PhotosAssetLocalIdentifier{"A1/L0/001"}, PhotosAssetCloudIdentifier{"C"}};
  photo.contentType = ContentType("com.example.unheard-of");
  auto source = photo.imageSourceReference();
  ASSERT_TRUE(source && source->photosAsset());
  EXPECT_EQ(source->photosAsset()->localIdentifier.rawValue, "A1/L0/001");
  EXPECT_EQ(source->photosAsset()->contentType.identifier(), "com.example.unheard-of");
  // The type conforms to itself but not to the image type, so forming the source cannot depend on
  // the asset being known as an image.
  EXPECT_TRUE(source->photosAsset()->contentType.conforms(source->photosAsset()->contentType));
  EXPECT_FALSE(source->photosAsset()->contentType.conforms(UTType::image()));
  ASSERT_TRUE(photo.renderConfig());
  EXPECT_EQ(photo.renderConfig()->source, *source);

  // A record built without a content type is a generic image.
  EXPECT_EQ(ResolvedPhoto{}.contentType, ContentType("public.image"));
}

}  // namespace
}  // namespace pelora
