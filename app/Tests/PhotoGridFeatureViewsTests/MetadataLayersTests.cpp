/*
 * Tests the parts of the metadata band one by one: the text layer with its redaction block, the
 * camera setting pills, the rating stars and the source file picker. They share a pattern: a value
 * or a loading state goes in through a setter or update(), and the tests read back sizes,
 * rectangles and strings. The stars and the picker also report choices through callbacks. Expected
 * sizes are mostly derived from the layers' own measuring functions, so they hold for whichever
 * font is in use, while gaps and fixed heights are written as numbers.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetricsF>
#include <QMenu>

#include "PhotoGridFeatureViews/Internal/MetadataLayers.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

// A single character, U+2026, and not three dots, so a shortened name spends the width of one
// glyph on it.
const QString ellipsis = QString(QChar(0x2026));

// Builds a source image with a fixed project item and location, so that the tests vary only what
// the picker depends on: id, name, role and which image is primary.
SourceImage image(std::int64_t imageId, std::string name, std::optional<ProjectImageRole> role, bool primary) {
  return SourceImage{.projectItemId = 7, .projectImageId = imageId, .role = role, .isPrimary = primary,
                     .fileName = std::move(name), .location = SourceImage::Location::file};
}

class MetadataLayersTests : public ::testing::Test {
 protected:
  void SetUp() override { testing::application(); }
};

// Fitting shortens a name in the middle, so both its start and its extension stay readable. The
// test checks the result at several widths and then the two extremes, where the whole name fits
// and where nothing does.
TEST_F(MetadataLayersTests, ALongNameKeepsItsEndsAroundAnEllipsis) {
  SourceFilePickerView picker;
  picker.setImages({image(1, "DSCF0042-holiday-in-the-mountains.RAF", std::nullopt, true)});
  const double full = picker.textLayer().textSize().width();
  // Makes sure that the widths tried below, 40 among them, are really too narrow for the whole
  // name.
  ASSERT_GT(full, 60);

  struct Case {
    double width;
  };
  // The second width is larger than the first, so the picker has to fit from the full name again.
  // Working from the already shortened string could never bring characters back.
  for (const Case c : {Case{full / 2}, Case{full - 1}, Case{40}}) {
    const double fitted = picker.fitText(c.width);
    const QString shown = picker.textLayer().string();
    EXPECT_TRUE(shown.startsWith("D")) << c.width << " " << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("F")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
    // The returned width is rounded up, so it may pass the limit by a fraction. With a limit of
    // 120.5, a text 120.3 wide fits and is reported as 121, which is the limit rounded up.
    EXPECT_LE(fitted, std::ceil(c.width));
    // The return value must describe the string now shown, ellipsis included, and not the full
    // name or the width asked for.
    EXPECT_EQ(fitted, std::ceil(QFontMetricsF(picker.textLayer().resolvedFont()).horizontalAdvance(shown)));
    // The full name stays the measured one.
    EXPECT_EQ(picker.textLayer().lastMeasuredText(), "DSCF0042-holiday-in-the-mountains.RAF");
  }

  // Room for the whole name gives it back whole.
  EXPECT_EQ(picker.fitText(full + 10), full);
  EXPECT_EQ(picker.textLayer().string(), "DSCF0042-holiday-in-the-mountains.RAF");
  // Too narrow for one character and the ellipsis: nothing at all.
  EXPECT_EQ(picker.fitText(3), 0);
  EXPECT_EQ(picker.textLayer().string(), "");
}

// An accented letter may be stored as a base letter followed by a combining accent. A cut between
// the two would leave a bare "e" before the ellipsis or a stray accent after it.
TEST_F(MetadataLayersTests, TruncationNeverSplitsACharacterOfSeveralCodePoints) {
  SourceFilePickerView picker;
  // "é" as e and a combining accent at both ends.
  const QString name = QString::fromUtf8("e\u0301tude-of-a-very-long-file-name-e\u0301");
  picker.setImages({image(1, name.toStdString(), std::nullopt, true)});
  picker.fitText(picker.textLayer().textSize().width() / 2);
  const QString shown = picker.textLayer().string();
  // Checks for the pair, as a test for "e" alone would also pass if the accent had been cut off.
  EXPECT_TRUE(shown.startsWith(QString::fromUtf8("e\u0301"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QString::fromUtf8("e\u0301"))) << shown.toStdString();
}

// Sizes are cached by text and font and shared between layers, so a grid that repeats the same
// text does not measure it again. The counter belongs to the process, and that is why only
// differences are compared.
TEST_F(MetadataLayersTests, ATextIsMeasuredOncePerFont) {
  // The size cache is the process's and never forgets: a text no earlier
  // run of this test measured, so that a repeated run counts afresh.
  static int run = 0;
  const QString text = QString("Measured once 9f3a, run %1").arg(++run);
  const int before = MetadataTextLayer::measurementCount();
  MetadataTextLayer a(false, MetadataTextLayer::Truncation::end);
  MetadataTextLayer b(false, MetadataTextLayer::Truncation::end);
  a.setText(text);
  a.setText(text);
  b.setText(text);
  // Three calls on two layers cost one measurement: the repeat on a and the first call on b are
  // both answered without measuring.
  EXPECT_EQ(MetadataTextLayer::measurementCount(), before + 1);
  EXPECT_EQ(a.textSize(), b.textSize());

  // After a redaction the same text is measured again into the layer (from
  // the cache) and shows the text's size, not the block's.
  a.setRedacted("Some lens name");
  EXPECT_TRUE(a.isRedacted());
  // The layer no longer holds a measured text, so setting the old string again must not be
  // mistaken for a repeat that leaves the block's size in place.
  EXPECT_EQ(a.lastMeasuredText(), std::nullopt);
  EXPECT_EQ(a.textSize().height(), 11);
  // Taken after setRedacted, because measuring the placeholder may itself raise the counter.
  const int afterRedaction = MetadataTextLayer::measurementCount();
  a.setText(text);
  EXPECT_EQ(a.lastMeasuredText(), text);
  EXPECT_EQ(a.textSize(), b.textSize());
  EXPECT_EQ(MetadataTextLayer::measurementCount(), afterRedaction);
}

// The block is 11 high and centred in the field: (14 - 11) / 2 = 1.5. Its horizontal place follows
// the alignment, and its width is limited by the field.
TEST_F(MetadataLayersTests, ARedactionBlockSitsAtTheAlignedEdgeAndIsClippedToTheField) {
  MetadataTextLayer field(false, MetadataTextLayer::Truncation::middle);
  field.setRedacted("Some lens name");
  const double width = field.redactedSize().width();
  // The field is 50 wider than the block, so the block starts at 0 when left-aligned and at 50
  // when right-aligned.
  field.frame = QRectF(0, 0, width + 50, 14);
  EXPECT_EQ(field.redactedRect(), QRectF(0, 1.5, width, 11));
  field.setRightAligned(true);
  EXPECT_EQ(field.redactedRect(), QRectF(50, 1.5, width, 11));
  field.frame = QRectF(0, 0, width / 2, 14);
  EXPECT_EQ(field.redactedRect().width(), width / 2);
}

// While loading, three blocks take the place of the pills, sized from sample texts. Once loaded,
// only the settings that have a value take up room.
TEST_F(MetadataLayersTests, CameraSettingsShowPillsOrBlocksOfTheSampleSizes) {
  CameraSettingsLayer layer;
  layer.update(RequiredMetadata<ImageMetadata>::loading());
  ASSERT_TRUE(layer.isRedacted());
  const QString samples[] = {QString::fromUtf8("f\u22151"), "100\"", "ISO100"};
  double x = 0;
  for (int i = 0; i < 3; ++i) {
    // A block is 4 wider and 2 higher than the measured text, and is centred in a height of 14.
    const QSizeF size = PillLayer::measuredSize(samples[i]) + QSizeF(4, 2);
    EXPECT_EQ(layer.redactedLayers()[i].rect, QRectF(x, (14 - size.height()) / 2, size.width(), size.height()));
    x += size.width() + 2;
  }
  // The loop adds a gap of 2 after the last block too, and the total leaves it out. Block widths
  // of 20, 25 and 40 start at 0, 22 and 49, x ends at 91, and the total is 89.
  EXPECT_EQ(layer.totalSize().width(), x - 2);

  ImageMetadata metadata;
  metadata.aperture = 2.8;
  layer.update(RequiredMetadata<ImageMetadata>::loaded(metadata));
  EXPECT_FALSE(layer.isRedacted());
  EXPECT_EQ(layer.pills()[0].text(), QString::fromUtf8("f\u22152.8"));
  EXPECT_EQ(layer.pills()[0].frame.x(), 0);
  // A setting without a value hides its pill and also drops its gap, so the total is the width of
  // the first pill alone.
  EXPECT_TRUE(layer.pills()[1].hidden);
  EXPECT_EQ(layer.totalSize().width(), layer.pills()[0].pillSize().width());

  metadata.shutterSpeed = 0.004;
  metadata.iso = 100;
  layer.update(RequiredMetadata<ImageMetadata>::loaded(metadata));
  EXPECT_EQ(layer.pills()[1].text(), QString::fromUtf8("1\u2215250"));
  EXPECT_EQ(layer.pills()[2].text(), "ISO100");
  EXPECT_EQ(layer.pills()[2].frame.x(),
            layer.pills()[0].pillSize().width() + 2 + layer.pills()[1].pillSize().width() + 2);

  // With no settings at all the total must be exactly 0. Taking off a trailing gap without
  // checking for this case would give -2.
  layer.update(RequiredMetadata<ImageMetadata>::loaded(ImageMetadata{}));
  EXPECT_EQ(layer.totalSize().width(), 0);
}

// Covers how a rating is drawn and how a press turns into one. A press on star n sends n, or
// nullopt when n is the rating already shown.
TEST_F(MetadataLayersTests, StarsShowTheRatingAndAClickRatesOrClears) {
  RatingStarsView stars;
  stars.frame = QRectF(0, 0, 68, 14);
  stars.layout();
  // Five stars of 12 with four gaps of 2 make 60 + 8 = 68.
  EXPECT_EQ(stars.intrinsicContentSize(), QSizeF(68, 12));
  std::vector<std::optional<Rating>> sent;
  stars.onRatingTapped = [&](std::optional<Rating> rating) { sent.push_back(rating); };

  // Loading: a bar, and presses go nowhere.
  stars.update(RequiredMetadata<XMPRating>::loading());
  EXPECT_TRUE(stars.isLoading());
  EXPECT_EQ(stars.redactedRect(), QRectF(0, 1.5, 68, 11));
  stars.mousePress({30, 7});
  EXPECT_TRUE(sent.empty());

  stars.update(RequiredMetadata<XMPRating>::loaded(XMPRating::three));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(stars.starLayers()[i].filled, i < 3) << i;
    EXPECT_EQ(stars.starLayers()[i].opacity, i < 3 ? 1.0 : 0.3) << i;
    // Stars start every 14 (12 plus the gap of 2). In a view 14 high they sit on the bottom edge,
    // at y = 14 - 12 = 2.
    EXPECT_EQ(stars.starLayers()[i].rect, QRectF(14 * i, 2, 12, 12)) << i;
  }

  struct Case {
    double x;
    std::optional<Rating> sends;
  };
  // The star is x divided by 14, rounded down: 30 gives 2, the third, 66 gives 4, the fifth, and
  // 13 still gives 0, the first.
  const Case cases[] = {
      {30, std::nullopt},    // the third star, the rating shown: cleared
      {66, Rating::five},    // the fifth
      {13, Rating::one},     // the gap after the first star counts for it
      {0, Rating::one},
  };
  // A press only reports and does not change the rating shown, which is set by update(). The last
  // two cases depend on this: had the press at 13 set the rating to one, the press at 0 would
  // clear it instead of sending one again.
  for (const Case& c : cases) {
    sent.clear();
    stars.mousePress({c.x, 7});
    ASSERT_EQ(sent.size(), 1u) << c.x;
    EXPECT_EQ(sent[0], c.sends) << c.x;
  }
  // Past the fifth star (a view wider than its stars): ignored.
  sent.clear();
  stars.mousePress({72, 7});
  EXPECT_TRUE(sent.empty());

  // Rejected has no star of its own, so it is shown like zero: no current rating and no filled
  // star.
  for (XMPRating none : {XMPRating::zero, XMPRating::rejected}) {
    stars.update(RequiredMetadata<XMPRating>::loaded(none));
    EXPECT_EQ(stars.currentRating(), std::nullopt);
    for (const auto& star : stars.starLayers()) EXPECT_FALSE(star.filled);
  }
}

// Walks the picker through its states: no files (a placeholder block), one file (plain text that
// ignores the mouse), several files (a name with a chevron and a menu) and several files without a
// primary one.
TEST_F(MetadataLayersTests, OneFileLetsClicksThroughAndSeveralOfferAMenu) {
  SourceFilePickerView picker;
  picker.frame = QRectF(0, 0, 200, 14);

  picker.setImages({});
  EXPECT_TRUE(picker.textLayer().isRedacted());
  EXPECT_EQ(picker.contentSize().width(), picker.textLayer().redactedSize().width());

  picker.setImages({image(4, "IMG_0001.JPG", std::nullopt, true)});
  EXPECT_FALSE(picker.isInteractive());
  EXPECT_TRUE(picker.chevronHidden());
  // A hit test that fails lets the click go to whatever lies beneath the name.
  EXPECT_FALSE(picker.hitTest({5, 7}));
  EXPECT_EQ(picker.contentSize().width(), picker.textLayer().textSize().width());

  std::vector<SourceFileSelection> chosen;
  picker.onSelectionChanged = [&](const SourceFileSelection& selection) { chosen.push_back(selection); };
  // The primary image comes second on purpose: the name shown and the checked menu entry must
  // follow isPrimary and not the order of the list.
  picker.setImages({image(5, "DSC_0001.NEF", ProjectImageRole::raw, false),
                    image(6, "DSC_0001.JPG", ProjectImageRole::sooc, true)});
  EXPECT_TRUE(picker.isInteractive());
  EXPECT_EQ(picker.textLayer().string(), "DSC_0001.JPG");
  // The chevron is placed after the text, 2 to its right, so its rectangle is read only after a
  // layout pass.
  picker.layout();
  EXPECT_FALSE(picker.chevronHidden());
  EXPECT_EQ(picker.chevronRect().x(), picker.textLayer().textSize().width() + 2);
  EXPECT_TRUE(picker.hitTest({5, 7}));
  EXPECT_EQ(picker.contentSize().width(),
            picker.textLayer().textSize().width() + SourceFilePickerView::chevronSize().width() + 2);

  auto menu = picker.makeMenu();
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  // Menu entries keep the order of the list and add the role after a bullet, which tells apart
  // files that differ only in their extension.
  EXPECT_EQ(actions[0]->text(), QString::fromUtf8("DSC_0001.NEF \u2022 RAW"));
  EXPECT_EQ(actions[1]->text(), QString::fromUtf8("DSC_0001.JPG \u2022 SOOC"));
  EXPECT_FALSE(actions[0]->isChecked());
  EXPECT_TRUE(actions[1]->isChecked());
  actions[0]->trigger();
  ASSERT_EQ(chosen.size(), 1u);
  // The callback gets the image's id, 5, and not its position in the menu, which is 0.
  EXPECT_EQ(chosen[0], SourceFileSelection{SourceFileSelection::image{5}});
  // A tag outside the list (it changed while the menu was open) is ignored.
  picker.imageSelected(2);
  EXPECT_EQ(chosen.size(), 1u);

  picker.setImages({image(5, "DSC_0001.NEF", ProjectImageRole::raw, false),
                    image(6, "DSC_0001.JPG", ProjectImageRole::sooc, false)});
  // Without a primary image there is no name to show, and the picker offers no menu even though it
  // has two files.
  EXPECT_EQ(picker.textLayer().string(), "Unknown File");
  EXPECT_FALSE(picker.isInteractive());
}

// The source image serves as a mask: its alpha decides where colour appears, and its own colour is
// replaced. An opaque black pixel takes the tint, a transparent one stays transparent, and a null
// image gives a null image back.
TEST_F(MetadataLayersTests, TintingKeepsTheShapeAndTakesTheColour) {
  QImage mask(4, 4, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  mask.setPixelColor(1, 1, QColor(0, 0, 0, 255));
  const QImage tinted = tintedImage(mask, QColor(200, 10, 10));
  EXPECT_EQ(tinted.pixelColor(1, 1), QColor(200, 10, 10));
  EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0);
  EXPECT_TRUE(tintedImage(QImage(), Qt::red).isNull());
  // One tinted pair per colour.
  EXPECT_EQ(&RatingStarsView::tintedStars(Qt::red), &RatingStarsView::tintedStars(QColor(Qt::red)));
}

}  // namespace
}  // namespace pelora
