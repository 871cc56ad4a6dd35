// The metadata read-outs: loading placeholders, collapse, texts, the star
// buttons and the source-file pull-down.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include "Calendar/Locale.h"
#include "Dependencies/Dependencies.h"
#include "PhotoInfoFeatureViews/MetadataReadouts.h"
#include "ViewTestSupport.h"

namespace pelora {
namespace {

// Runs the body with the locale fixed to en_US, so that the expected date and number texts do not
// depend on the machine's settings.
template <class F>
void readoutsInEnglish(F body) {
  withDependencies([](DependencyValues& v) { v.set<LocaleKey>(Locale{"en_US"}); }, body);
}

// All images belong to the same photo, 7; only the image id tells them apart in what the picker
// reports.
SourceImage image(std::int64_t id, std::string name, std::optional<ProjectImageRole> role, bool primary) {
  return {7, id, role, primary, std::move(name), SourceImage::Location::file};
}

TEST(MetadataReadouts, LoadingShowsRedactedPlaceholdersUnavailableCollapsesOrKeepsItsLine) {
  viewTestApplication();
  readoutsInEnglish([] {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The flag is collapse: with false an unavailable value keeps its line, with true the line
    // gives up its space.
    auto* date = new MetadataDateView(false, &window);
    auto* lens = new MetadataLensView(false, &window);
    auto* size = new MetadataImageSizeView(true, &window);
    for (QWidget* w : {static_cast<QWidget*>(date), static_cast<QWidget*>(lens), static_cast<QWidget*>(size)})
      column->addWidget(w);
    // isVisible() is false for a child of a window that is not shown, so the visibility checks
    // below need this.
    window.show();

    date->setDate(OptionalMetadata<CaptureDateTime>::loading());
    lens->setLensModel(OptionalMetadata<std::string>::loading());
    size->setOrientedNativeSize(OptionalMetadata<PixelSize>::loading());
    EXPECT_TRUE(date->isRedacted());
    // The placeholder goes through the same formatting as a real date, so it has a realistic
    // width.
    EXPECT_EQ(date->text(), QString::fromStdString(*metadataText(kPlaceholderCaptureDateTime)));
    EXPECT_TRUE(date->text().contains("2004")) << date->text().toStdString();
    EXPECT_EQ(lens->text(), "Some lens name");
    EXPECT_TRUE(lens->isRedacted());
    EXPECT_EQ(size->text(), QString::fromUtf8("1,000 × 1,000"));

    size->setOrientedNativeSize(OptionalMetadata<PixelSize>::loaded(PixelSize(6000, 4000)));
    // A loaded size is written without a thousands separator, while the placeholder above has one.
    EXPECT_EQ(size->text(), QString::fromUtf8("6000 × 4000"));
    EXPECT_FALSE(size->isRedacted());
    lens->setLensModel(OptionalMetadata<std::string>::loaded("XF 23mm F1.4 R"));
    EXPECT_EQ(lens->text(), "XF 23mm F1.4 R");

    // Unavailable: kept as a blank line without collapse, gone with it.
    lens->setLensModel(OptionalMetadata<std::string>::unavailable());
    size->setOrientedNativeSize(OptionalMetadata<PixelSize>::unavailable());
    // The layout has to settle before the height of the lens line is read.
    window.adjustSize();
    QCoreApplication::processEvents();
    EXPECT_FALSE(lens->isVisible());
    // Both views are hidden by now. What tells them apart is the retained size: the lens line
    // still has a height, and the size line, which collapses, does not reserve one.
    EXPECT_GT(lens->height(), 0);
    EXPECT_TRUE(lens->sizePolicy().retainSizeWhenHidden());
    EXPECT_FALSE(size->sizePolicy().retainSizeWhenHidden());
    EXPECT_FALSE(size->isVisible());
    // And back.
    lens->setLensModel(OptionalMetadata<std::string>::loaded("Lens"));
    EXPECT_TRUE(lens->isVisible());
  });
}

TEST(MetadataReadouts, ARedactedLineIsAFaintBarAsWideAsItsPlaceholder) {
  viewTestApplication();
  readoutsInEnglish([] {
    QWidget window;
    // White text on black lets a pixel's red channel be read directly as the opacity of what was
    // drawn there.
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    auto* file = new MetadataSourceFilePicker({}, &window);
    auto* date = new MetadataDateView(false, &window);
    auto* settings = new MetadataCameraSettingsView(false, &window);
    auto* lens = new MetadataLensView(false, &window);
    auto* size = new MetadataImageSizeView(false, &window);
    auto* ratings = new MetadataRatingsView({}, &window);
    // Left alignment keeps the layout from stretching the views to the width of the column.
    for (QWidget* w : std::initializer_list<QWidget*>{file, date, settings, lens, size, ratings})
      column->addWidget(w, 0, Qt::AlignLeft);
    // The source-file picker gets no value, because it shows its redacted placeholder from the
    // start.
    date->setDate(OptionalMetadata<CaptureDateTime>::loading());
    settings->setImageMetadata(RequiredMetadata<ImageMetadata>::loading());
    lens->setLensModel(OptionalMetadata<std::string>::loading());
    size->setOrientedNativeSize(OptionalMetadata<PixelSize>::loading());
    ratings->setValue(RequiredMetadata<XMPRating>::loading());
    window.resize(220, 150);
    window.show();
    QCoreApplication::processEvents();
    saveGrab(window, "readouts-loading");

    const QImage image = window.grab().toImage();
    // Measured in the view's own font, since the bar is as wide as the placeholder text would be
    // in it.
    const QFontMetricsF metrics(lens->font());
    const int barWidth = int(metrics.horizontalAdvance("Some lens name"));
    const QRect box = lens->geometry();
    const int middle = box.center().y();
    // Inside the bar: white at a fifth over black; past it: the background.
    EXPECT_NEAR(image.pixelColor(box.left() + barWidth / 2, middle).redF(), 0.2, 0.05);
    EXPECT_EQ(image.pixelColor(box.left() + barWidth + 3, middle), QColor(Qt::black));
    // Two pixels above the line the background shows too, so the bar does not spill into the gap
    // between lines.
    EXPECT_EQ(image.pixelColor(box.left() + barWidth / 2, box.top() - 2), QColor(Qt::black));
  });
}

TEST(MetadataReadouts, CaptureDateShowsTheRecordedWallClock) {
  viewTestApplication();
  readoutsInEnglish([] {
    MetadataDateView date(true);
    date.setDate(OptionalMetadata<CaptureDateTime>::loaded(
        CaptureDateTime{.year = 2024, .month = 3, .day = 9, .hour = 7, .minute = 5, .second = 3}));
    // The recorded hour and minute appear unchanged and the seconds are dropped. The character
    // before AM is a narrow no-break space, U+202F, so an ordinary space would not match.
    EXPECT_EQ(date.text().toStdString(), "Mar 9, 2024, 7:05\u202FAM");
    // A widget without a parent starts out hidden, and the test never calls show(). False
    // therefore means that the view made itself visible, although it was created with collapse.
    EXPECT_FALSE(date.isHidden());
  });
}

TEST(MetadataReadouts, CameraSettingsKeepAMissingCapsuleInvisibleInItsPlace) {
  viewTestApplication();
  ImageMetadata metadata;
  // Only the first and last capsules get a value, which leaves the middle one to show how a gap is
  // handled.
  metadata.aperture = ImageMetadata::Aperture(2.8);
  metadata.iso = ImageMetadata::ISO(400);
  MetadataCameraSettingsView view(true);
  view.setImageMetadata(RequiredMetadata<ImageMetadata>::loaded(metadata));
  // The list is taken once and read again after the change to loading, so the view has to keep its
  // capsule objects and not make new ones for each value.
  const auto& capsules = view.capsules();
  EXPECT_EQ(capsules[0]->text(), QString::fromStdString(metadata.aperture->formatted()));
  EXPECT_TRUE(capsules[1]->isInvisible());
  EXPECT_GT(capsules[1]->sizeHint().width(), 0);  // its padded frame still takes room
  EXPECT_EQ(capsules[2]->text(), "ISO400");

  view.setImageMetadata(RequiredMetadata<ImageMetadata>::loading());
  EXPECT_TRUE(view.isLoading());
  std::vector<int> widths;
  for (auto* capsule : capsules) {
    EXPECT_TRUE(capsule->isLoading());
    widths.push_back(capsule->sizeHint().width());
  }
  // While loading, the widths are fixed and do not come from a text.
  EXPECT_EQ(widths, (std::vector<int>{24, 34, 44}));  // 20, 30, 40 and the 2 + 2 padding

  // Nothing at all: gone with collapse, three invisible capsules without.
  view.setImageMetadata(RequiredMetadata<ImageMetadata>::loaded(ImageMetadata{}));
  EXPECT_TRUE(view.isHidden());
  MetadataCameraSettingsView kept(false);
  kept.setImageMetadata(RequiredMetadata<ImageMetadata>::loaded(ImageMetadata{}));
  // Without collapse the view stays, and its three capsules hold the line although none of them
  // shows anything.
  EXPECT_FALSE(kept.isHidden());
  for (auto* capsule : kept.capsules()) EXPECT_TRUE(capsule->isInvisible());
}

TEST(MetadataReadouts, StarsLightUpToTheRatingAndTheLitTopStarClearsIt) {
  viewTestApplication();
  // A cleared rating arrives as an entry holding nullopt, which is different from an empty vector,
  // where no click was reported.
  std::vector<std::optional<Rating>> sent;
  MetadataRatingsView view([&](std::optional<Rating> r) { sent.push_back(r); });
  view.show();
  view.setValue(RequiredMetadata<XMPRating>::loading());
  EXPECT_TRUE(view.placeholder()->isVisible());
  EXPECT_EQ(view.placeholder()->text(), "aaabbbcccdde");
  EXPECT_FALSE(view.buttons()[0]->isVisible());

  // The field lit is the number of stars expected to be filled, and reported is what the click
  // sends, nullopt meaning that the rating is cleared.
  struct Case {
    XMPRating stored;
    int lit;
    int clicked;  // 1 to 5
    std::optional<Rating> reported;
  };
  // Only a click on the highest lit star clears: with three stored, 3 sends nullopt, while 1 sends
  // one even though that star is lit too. A rejected photo lights no star and can be rated like an
  // unrated one.
  const Case cases[] = {
      {XMPRating::rejected, 0, 3, Rating::three},
      {XMPRating::zero, 0, 1, Rating::one},
      {XMPRating::three, 3, 3, std::nullopt},
      {XMPRating::three, 3, 5, Rating::five},
      {XMPRating::three, 3, 1, Rating::one},
  };
  for (const Case& c : cases) {
    // The stored rating is set anew in each round, so a case does not depend on the click before
    // it.
    view.setValue(RequiredMetadata<XMPRating>::loaded(c.stored));
    EXPECT_FALSE(view.placeholder()->isVisible());
    int lit = 0;
    // Each lit button adds one, so this counts the lit stars.
    for (auto* button : view.buttons()) lit += button->isLit();
    EXPECT_EQ(lit, c.lit) << rawValue(c.stored);
    // Emptied before the click, so that sent holds just this click's report.
    sent.clear();
    // Stars count from 1 and buttons from 0: star 3 is buttons()[2].
    QTest::mouseClick(view.buttons()[c.clicked - 1], Qt::LeftButton);
    EXPECT_EQ(sent, (std::vector<std::optional<Rating>>{c.reported})) << rawValue(c.stored) << " " << c.clicked;
  }
  // Lit stars are filled in the text colour; the others are faint outlines.
  QPalette palette = view.palette();
  // With black behind and white for text, the red channel tells a filled star from an outline.
  palette.setColor(QPalette::Window, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::white);
  view.setPalette(palette);
  view.setAutoFillBackground(true);
  view.setValue(RequiredMetadata<XMPRating>::loaded(XMPRating::two));
  const QImage image = view.grab().toImage();
  saveGrab(view, "rating-buttons-two");
  auto centre = [&](int i) { return image.pixelColor(view.buttons()[i]->geometry().center()); };
  // Two stars are stored, so index 1 is the last filled one. Index 2 is the first outline, and its
  // centre stays dark.
  EXPECT_GT(centre(1).redF(), 0.8);
  EXPECT_LT(centre(2).redF(), 0.1);
  EXPECT_EQ(view.buttons()[2]->toolTip().toStdString(), "Set 3\u2605 \u2013 Ctrl+3");
  // A click on a star must not take the keyboard focus away from where the user was working.
  EXPECT_EQ(view.buttons()[2]->focusPolicy(), Qt::NoFocus);
}

TEST(MetadataReadouts, SourceFileIsAPullDownOnlyForSeveralFilesWithAPrimary) {
  viewTestApplication();
  std::vector<SourceFileSelection> sent;
  MetadataSourceFilePicker picker([&](const SourceFileSelection& s) { sent.push_back(s); });
  // Before any images are set the label already shows a redacted placeholder, not the "Unknown
  // File" of an empty list.
  EXPECT_TRUE(picker.label()->isRedacted());
  EXPECT_EQ(picker.label()->text(), "ABC1234.RAW");

  struct Case {
    const char* name;
    std::vector<SourceImage> images;
    QString label;
    bool pullDown;
  };
  // A pull-down needs both more than one file and a primary. One primary file gives its name and
  // no menu; two files without a primary give "Unknown File" and no menu either.
  const Case cases[] = {
      {"none", {}, "Unknown File", false},
      {"one", {image(11, "IMG_1.JPG", ProjectImageRole::sooc, true)}, "IMG_1.JPG", false},
      {"two, none primary",
       {image(11, "IMG_1.CR3", ProjectImageRole::raw, false), image(12, "IMG_1.JPG", ProjectImageRole::sooc, false)},
       "Unknown File",
       false},
      {"two, RAW primary",
       {image(11, "IMG_1.CR3", ProjectImageRole::raw, true), image(12, "IMG_1.JPG", ProjectImageRole::sooc, false)},
       "IMG_1.CR3",
       true},
  };
  for (const Case& c : cases) {
    picker.setImages(RequiredMetadata<std::vector<SourceImage>>::loaded(c.images));
    EXPECT_EQ(picker.label()->text(), c.label) << c.name;
    EXPECT_FALSE(picker.label()->isRedacted()) << c.name;
    EXPECT_EQ(picker.hasChevron(), c.pullDown) << c.name;
    EXPECT_EQ(picker.menu() != nullptr, c.pullDown) << c.name;
  }
  // The checks from here on use the state left by the last case, the one with a menu, so that case
  // has to stay last.
  QMenu* menu = picker.menu();
  ASSERT_TRUE(menu);
  // The whole label opens the pull-down.
  picker.resize(picker.sizeHint());
  picker.show();
  // The click lands two pixels from the left edge, well away from the chevron. The menu must open
  // without blocking, or the test would not get to the next line.
  QTest::mouseClick(&picker, Qt::LeftButton, {}, QPoint(2, picker.height() / 2));
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  ASSERT_EQ(menu->actions().size(), 2);
  // The entries follow the order of the images and carry file name and role.
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "IMG_1.CR3 \u2022 RAW");
  EXPECT_EQ(menu->actions()[1]->text().toStdString(), "IMG_1.JPG \u2022 SOOC");
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  EXPECT_FALSE(menu->actions()[1]->isChecked());
  // Choosing the checked file still reports it, and stays checked.
  menu->actions()[0]->trigger();
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  menu->actions()[1]->trigger();
  ASSERT_EQ(sent.size(), 2u);
  // A choice is reported by image id, 11 and then 12, not by its place in the menu or its role.
  EXPECT_EQ(sent[0], SourceFileSelection{SourceFileSelection::image{11}});
  EXPECT_EQ(sent[1], SourceFileSelection{SourceFileSelection::image{12}});
}

// The marks show which file is the source; a choice moves them only once
// the images come back with a new primary. Until then (and for good when the
// write failed) the other file must not look chosen as well.
TEST(MetadataReadouts, ChoosingAnotherFileMovesNoMarkBeforeTheImagesSayItIsTheSource) {
  viewTestApplication();
  std::vector<SourceFileSelection> sent;
  MetadataSourceFilePicker picker([&](const SourceFileSelection& s) { sent.push_back(s); });
  // Kept as a variable so that the same two images can be handed back later with their primary
  // flags swapped.
  std::vector<SourceImage> images{image(11, "IMG_1.CR3", ProjectImageRole::raw, true),
                                  image(12, "IMG_1.JPG", ProjectImageRole::sooc, false)};
  picker.setImages(RequiredMetadata<std::vector<SourceImage>>::loaded(images));
  ASSERT_TRUE(picker.menu());
  // Qt toggles a checkable action itself when it is triggered, before the picker hears of it. The
  // picker has to put the marks back, or both files would look chosen.
  picker.menu()->actions()[1]->trigger();
  EXPECT_EQ(sent, std::vector<SourceFileSelection>{SourceFileSelection{SourceFileSelection::image{12}}});
  EXPECT_TRUE(picker.menu()->actions()[0]->isChecked());
  EXPECT_FALSE(picker.menu()->actions()[1]->isChecked());

  // Stands for a successful write: the images come back with the JPEG as primary.
  images[0].isPrimary = false;
  images[1].isPrimary = true;
  picker.setImages(RequiredMetadata<std::vector<SourceImage>>::loaded(images));
  // The menu is asked for again and no earlier pointer is used, since setting images may replace
  // it.
  EXPECT_FALSE(picker.menu()->actions()[0]->isChecked());
  EXPECT_TRUE(picker.menu()->actions()[1]->isChecked());
}

}  // namespace
}  // namespace pelora
