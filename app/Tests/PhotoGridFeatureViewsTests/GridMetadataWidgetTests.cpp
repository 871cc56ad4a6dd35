/*
 * Checks the metadata band of a photo grid in two stages: first the arithmetic that places its
 * parts for a given layout and size, then the widget that shows them. The widget tests set a
 * frame, feed in colour, metadata, source images and layout through the apply calls, and call
 * layout() before they read frames or hidden flags, press or paint. Texts and colours are read
 * without that pass, since the apply calls set them directly. The last test goes as far as pixels,
 * painting the band into an image in its loading and its loaded state.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "PhotoGridFeatureViews/Internal/GridMetadataWidget.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

// The leading :: matters: inside pelora, a plain testing means pelora::testing, which holds the
// project's own helpers, and not GoogleTest's namespace.
class GridMetadataWidgetTests : public ::testing::Test {
 protected:
  // Qt needs an application object before fonts can be measured, and nearly all the expectations
  // here rest on text sizes, so it is requested ahead of the test body.
  void SetUp() override { testing::application(); }
};

// The worked figures: C = 120, I = 80, S = 68, P = 150, D = 130, L = 200.
TEST_F(GridMetadataWidgetTests, PlacementsFollowTheWorkedFigures) {
  // Fixed measures take the place of real text sizes, so the expected placements are plain
  // arithmetic and do not depend on the fonts installed on the machine.
  const MetadataMeasures m{.stars = 68, .cameraSettings = 120, .date = 130, .lens = 200, .imageSize = 80, .picker = 150};
  using P = MetadataPartPlacement;
  struct Case {
    PhotoMetadataLayout layout;
    double width;
    double height;
    MetadataPlacements expected;
  };
  // Line at 900 has room for all: parts follow one another with gaps of 15 (150 + 15 = 165 for the
  // date) and the stars end at the right edge, 900 - 68 = 832. At 500, five gaps, stars, settings
  // and image size leave 500 - 75 - 68 - 120 - 80 = 157, which picker (80) and lens (77) share
  // while the date drops to 0. Compact centres the stars at (425 - 68) / 2 = 178.5 and keeps 5
  // clear on both sides, hence 173.5 for picker and lens. Minimal sets only picker and stars, so
  // the other parts must equal their default placement.
  const Case cases[] = {
      {PhotoMetadataLayout::line, 900, 16,
       {.picker = P{0, 1, 150}, .date = P{165, 1, 130}, .cameraSettings = P{310, 1, 120}, .lens = P{445, 1, 200},
        .imageSize = P{660, 1, 80}, .rating = P{832, 1, 68}}},
      {PhotoMetadataLayout::line, 500, 16,
       {.picker = P{0, 1, 80}, .date = P{95, 1, 0}, .cameraSettings = P{110, 1, 120}, .lens = P{245, 1, 77},
        .imageSize = P{337, 1, 80}, .rating = P{432, 1, 68}}},
      {PhotoMetadataLayout::compact, 425, 50,
       {.picker = P{0, 0, 173.5}, .date = P{0, 17, 130}, .cameraSettings = P{305, 18, 120},
        .lens = P{251.5, 0, 173.5}, .imageSize = P{0, 34, 425}, .rating = P{178.5, 0, 68}}},
      {PhotoMetadataLayout::stacked, 180, 104,
       {.picker = P{0, 0, 180}, .date = P{0, 17, 180}, .cameraSettings = P{0, 68, 120}, .lens = P{0, 34, 180},
        .imageSize = P{0, 50, 180}, .rating = P{0, 88, 68}}},
      {PhotoMetadataLayout::minimal, 90, 32, {.picker = P{0, 0, 90}, .rating = P{0, 18, 68}}},
  };
  for (const Case& c : cases) {
    // The comparison is exact, so a changed gap or rounding shows up here. The width is printed
    // because it differs between the cases and so names the one that failed.
    EXPECT_EQ(metadataPlacements(c.layout, c.width, c.height, m), c.expected) << c.width;
  }

  // A very narrow line band gives no part a negative width.
  const MetadataPlacements narrow = metadataPlacements(PhotoMetadataLayout::line, 100, 16, m);
  // At 100 the five gaps, the stars and the settings alone need 75 + 68 + 120 = 263, so the space
  // left for the other parts is negative before it is clamped. Settings and stars are left out of
  // the loop, as they keep their measured width in the 500 case too.
  for (const P& part : {narrow.picker, narrow.date, narrow.lens, narrow.imageSize}) EXPECT_GE(part.width, 0);
}

// While metadata is loading, a field shows a block as wide as a sample text would be. The test
// measures the samples itself and compares the widths, so changing a placeholder text in the
// widget means changing it here as well.
TEST_F(GridMetadataWidgetTests, LoadingFieldsShowBlocksOfTheSampleWidths) {
  GridMetadataWidget band;
  band.frame = QRectF(0, 0, 180, 104);
  band.applyCanvasColor(CanvasColor::darkGray);
  band.applyMetadata(MetadataDetail::loading);
  // An empty list is the loading state of the file name: it makes the picker show its own
  // placeholder block, independently of the metadata applied above.
  band.applySourceImages({});
  band.applyLayout(PhotoMetadataLayout::stacked);
  band.layout();

  // Measures in the redaction font, because a block's width comes from that font and not from the
  // one the field uses for real text.
  const auto blockWidth = [](const QString& text) {
    return MetadataTextLayer::measuredSize(MetadataTextLayer::redactionFont(), text).width();
  };
  // Guards the date case below: with an empty sample the expected width would be that of no text,
  // and a missing block could pass.
  EXPECT_FALSE(sampleDateText().isEmpty());
  struct Case {
    const MetadataTextLayer* field;
    QString placeholder;
  };
  const Case cases[] = {{&band.dateField, sampleDateText()},
                        {&band.lensField, "Some lens name"},
                        {&band.imageSizeField, QString::fromUtf8("1,000 \u00d7 1,000")},
                        {&band.sourceFileView.textLayer(), "ABC1234.RAW"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(c.field->isRedacted()) << c.placeholder.toStdString();
    EXPECT_EQ(c.field->textSize().width(), blockWidth(c.placeholder)) << c.placeholder.toStdString();
  }
  EXPECT_TRUE(band.cameraSettingsLayer.isRedacted());
  EXPECT_TRUE(band.ratingView.isLoading());
}

// Feeds known values through applyMetadata and reads the strings back, first with everything
// present and then with nothing but a zero rating. No layout() is needed, as the texts are set
// when the metadata is applied.
TEST_F(GridMetadataWidgetTests, LoadedMetadataReadsAsTexts) {
  GridMetadataWidget band;
  band.frame = QRectF(0, 0, 180, 104);
  ImageMetadata metadata;
  metadata.aperture = 2.8;
  // In seconds: 1 / 0.004 = 250, so the pill below reads as the fraction 1∕250, written with
  // U+2215 and not with an ordinary slash.
  metadata.shutterSpeed = 0.004;
  metadata.iso = 100;
  metadata.lensModel = "XF35mmF1.4 R";
  metadata.captureDateTime = CaptureDateTime{.year = 2004, .month = 11, .day = 29, .hour = 21, .minute = 33, .second = 9};
  const PipelineDocument document(PipelineDescriptor::libRAW2499(),
                                  {{PixelSize(6000, 4000), PipelineInputType::usingLibRAW()}});
  band.applyMetadata({.imageMetadata = RequiredMetadata<ImageMetadata>::loaded(metadata),
                      .pipelineDocument = OptionalMetadata<PipelineDocument>::loaded(document),
                      .rating = RequiredMetadata<XMPRating>::loaded(XMPRating::four)});

  EXPECT_EQ(band.imageSizeField.string(), QString::fromUtf8("6,000 \u00d7 4,000"));
  EXPECT_EQ(band.lensField.string(), "XF35mmF1.4 R");
  // The capture time above is the very moment the sample date shows, so a loaded date and its
  // placeholder have the same text.
  EXPECT_EQ(band.dateField.string(), sampleDateText());
  EXPECT_TRUE(band.dateField.string().contains("2004")) << band.dateField.string().toStdString();
  // Holds only for a 12-hour clock: 21:33 must appear as 9:33, and the text "21:33" does not
  // contain "9:33".
  EXPECT_TRUE(band.dateField.string().contains("9:33")) << band.dateField.string().toStdString();
  EXPECT_EQ(band.cameraSettingsLayer.pills()[0].text(), QString::fromUtf8("f\u22152.8"));
  EXPECT_EQ(band.cameraSettingsLayer.pills()[1].text(), QString::fromUtf8("1\u2215250"));
  EXPECT_EQ(band.cameraSettingsLayer.pills()[2].text(), "ISO100");
  EXPECT_EQ(band.ratingView.currentRating(), Rating::four);

  // No capture date, lens or document: empty fields of no width.
  band.applyMetadata({.imageMetadata = RequiredMetadata<ImageMetadata>::loaded(ImageMetadata{}),
                      .pipelineDocument = OptionalMetadata<PipelineDocument>::unavailable(),
                      .rating = RequiredMetadata<XMPRating>::loaded(XMPRating::zero)});
  for (const MetadataTextLayer* field : {&band.dateField, &band.lensField, &band.imageSizeField}) {
    // A missing value must not look like a loading one: the field is empty, with neither a block
    // nor a leftover of the text from the first half of the test.
    EXPECT_FALSE(field->isRedacted());
    EXPECT_EQ(field->string(), "");
    EXPECT_EQ(field->textSize().width(), 0);
  }
}

// Applying a value equal to the current one must not ask for another layout pass, while a changed
// layout must update which parts are hidden and how the lens is aligned.
TEST_F(GridMetadataWidgetTests, EqualValuesChangeNothingAndLayoutsShowTheirParts) {
  GridMetadataWidget band;
  band.frame = QRectF(0, 0, 425, 50);
  band.applyCanvasColor(CanvasColor::white);
  band.applyMetadata(MetadataDetail::loading);
  band.applySourceImages({});
  band.applyLayout(PhotoMetadataLayout::compact);
  EXPECT_TRUE(band.needsLayout());
  // Clears the need for layout. Without this call the flag would still be set from the first
  // round, and the check after the repeated values could not tell the two rounds apart.
  band.layout();
  // In the compact layout the lens occupies the right-hand part of the top row, so its text runs
  // up to the band's right edge. Stacked puts it at the left again, which is checked further down.
  EXPECT_TRUE(band.lensField.rightAligned());
  // The file name contrasts more with the canvas than the other fields do: 0.08 against 0.4 on
  // white, and 1.0 against 0.8 on black.
  EXPECT_EQ(band.sourceFileView.color(), metadataGray(0.08));
  EXPECT_EQ(band.lensField.color(), metadataGray(0.4));

  band.applyCanvasColor(CanvasColor::white);
  band.applyMetadata(MetadataDetail::loading);
  band.applySourceImages({});
  band.applyLayout(PhotoMetadataLayout::compact);
  EXPECT_FALSE(band.needsLayout());

  band.applyLayout(PhotoMetadataLayout::minimal);
  band.layout();
  for (bool hidden : {band.dateField.hidden, band.cameraSettingsLayer.hidden, band.lensField.hidden,
                      band.imageSizeField.hidden}) {
    EXPECT_TRUE(hidden);
  }
  EXPECT_FALSE(band.ratingView.hidden);
  // Going back from minimal shows that hiding is not permanent: the date must reappear and the
  // lens must lose the right alignment of the earlier compact layout.
  band.applyLayout(PhotoMetadataLayout::stacked);
  band.layout();
  EXPECT_FALSE(band.dateField.hidden);
  EXPECT_FALSE(band.lensField.rightAligned());

  // A new canvas colour reaches the fields at once, so no layout() stands between this call and
  // the checks.
  band.applyCanvasColor(CanvasColor::black);
  EXPECT_EQ(band.sourceFileView.color(), metadataGray(1.0));
  EXPECT_EQ(band.dateField.color(), metadataGray(0.8));
}

// Presses are given in band coordinates and must arrive at the right star. In a minimal band 32
// high the stars start at (0, 18), so (20, 25) is (20, 7) within them.
TEST_F(GridMetadataWidgetTests, StarsAndTheFileMenuReachTheActions) {
  GridMetadataWidget band;
  band.frame = QRectF(0, 0, 180, 32);
  band.applyMetadata({.imageMetadata = RequiredMetadata<ImageMetadata>::loaded(ImageMetadata{}),
                      .pipelineDocument = OptionalMetadata<PipelineDocument>::unavailable(),
                      .rating = RequiredMetadata<XMPRating>::loaded(XMPRating::two)});
  band.applySourceImages({SourceImage{.projectItemId = 1, .projectImageId = 2, .isPrimary = true, .fileName = "A.JPG"}});
  band.applyLayout(PhotoMetadataLayout::minimal);
  band.layout();

  // Nothing set: a star press does nothing.
  EXPECT_TRUE(band.hitTest({20, 25}));
  band.mousePress({20, 25}, {});

  std::vector<std::optional<Rating>> ratings;
  band.setRatingAction([&](std::optional<Rating> rating) { ratings.push_back(rating); });
  band.mousePress({20, 25}, {});
  // Stars are 14 apart, so x = 20 falls on the second one. The rating is already two, and pressing
  // the star of the current rating clears it, which is sent as nullopt.
  EXPECT_EQ(ratings, std::vector<std::optional<Rating>>{std::nullopt});
  band.mousePress({50, 25}, {});
  // 50 / 14 is a little over 3, which is the fourth star counted from zero.
  EXPECT_EQ(ratings.back(), Rating::four);

  // A single file's name is not the band's: the cell takes the click.
  EXPECT_FALSE(band.hitTest({5, 7}));
}

TEST_F(GridMetadataWidgetTests, TheBandDraws) {
  GridMetadataWidget band;
  band.frame = QRectF(0, 0, 180, 104);
  band.applyCanvasColor(CanvasColor::black);
  band.applyMetadata(MetadataDetail::loading);
  band.applySourceImages({});
  band.applyLayout(PhotoMetadataLayout::stacked);
  band.layout();
  QImage image(180, 104, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels. Filling it with black also makes a red value above 0 proof
  // that the band painted there.
  image.fill(Qt::black);
  {
    // The inner scope ends the painter before the image is read.
    QPainter painter(&image);
    band.paint(painter);
  }
  // A redaction block at the file name's row, none at the far right.
  EXPECT_GT(image.pixelColor(5, 7).red(), 0);
  // The file name's block is narrower than the band, so x = 175 stays black. A block stretched to
  // the full 180 would fail here.
  EXPECT_EQ(image.pixelColor(175, 7).red(), 0);

  // Loaded, on one line: the stars stand flush right.
  ImageMetadata metadata;
  metadata.aperture = 2.8;
  metadata.shutterSpeed = 0.004;
  metadata.iso = 100;
  metadata.lensModel = "XF35mmF1.4 R";
  metadata.captureDateTime = CaptureDateTime{.year = 2004, .month = 11, .day = 29, .hour = 21, .minute = 33};
  // The same widget is reused with a new frame, so the loaded state must fully replace the loading
  // one painted above.
  band.frame = QRectF(0, 0, 760, 16);
  band.applyMetadata({.imageMetadata = RequiredMetadata<ImageMetadata>::loaded(metadata),
                      .pipelineDocument = OptionalMetadata<PipelineDocument>::loaded(PipelineDocument(
                          PipelineDescriptor::libRAW2499(), {{PixelSize(6000, 4000), PipelineInputType::usingLibRAW()}})),
                      .rating = RequiredMetadata<XMPRating>::loaded(XMPRating::three)});
  band.applySourceImages({SourceImage{.projectItemId = 1, .projectImageId = 2, .role = ProjectImageRole::raw,
                                      .isPrimary = true, .fileName = "DSCF0042.RAF"},
                          SourceImage{.projectItemId = 1, .projectImageId = 3, .role = ProjectImageRole::sooc,
                                      .fileName = "DSCF0042.JPG"}});
  band.applyLayout(PhotoMetadataLayout::line);
  band.layout();
  // The stars are 68 wide, so they start at 760 - 68 = 692. The pixel read below is near the
  // middle of the first star: 6 across, and 8 down plus the 1 by which the line layout lowers its
  // parts.
  EXPECT_EQ(band.ratingView.frame.right(), 760);
  QImage line(760, 16, QImage::Format_ARGB32_Premultiplied);
  line.fill(Qt::black);
  {
    QPainter painter(&line);
    band.paint(painter);
  }
  // The first star, filled, is light.
  EXPECT_GT(line.pixelColor(static_cast<int>(band.ratingView.frame.x()) + 6, 9).red(), 100);
  // The picture is written only when a directory for grabs is set, and then a failed save fails
  // the test. Otherwise nothing touches the disk.
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    EXPECT_TRUE(line.save(QString::fromStdString((*grabs / "band-line.png").string())));
}

}  // namespace
}  // namespace pelora
