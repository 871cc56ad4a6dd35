// The information strip: what each read-out receives, the two layouts'
// orders and collapse rules, and the actions its controls send.
#include <gtest/gtest.h>

#include <QTest>

#include "Calendar/Locale.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Store.h"
#include "PeloraStyles/Palette.h"
#include "PhotoInfoFeatureViews/PhotoInfoViews.h"
#include "ViewTestSupport.h"

namespace pelora {
namespace {

// The strip's state and actions, the actions recorded instead of written.
struct RecordingInfo {
  using State = PhotoInfoFeature::State;
  using Action = PhotoInfoFeature::Action;
  // Points at the list owned by the test's Strip, which outlives the store that holds this
  // reducer.
  std::vector<Action>* sent;
  Effect<Action> reduce(State&, const Action& action) const {
    sent->push_back(action);
    return Effect<Action>::none();
  }
};

// The item id 7 is the one the tests' source images carry. Without images the list is still a
// loaded one, just empty.
PhotoInfoFeature::State stateWith(const MetadataDetail& detail, std::vector<SourceImage> images = {}) {
  PhotoInfoFeature::State state;
  state.projectItemId = 7;
  state.metadataDetail = SharedFetch<MetadataDetail>(detail);
  state.sourceImages = SharedFetch<std::vector<SourceImage>>(std::move(images));
  return state;
}

// A photo whose metadata has arrived, with or without a capture date. The pipeline document is
// unavailable, which hides the size read-out, so a test that wants the size in place has to change
// that field. The rating is three, which makes the third star the current one.
MetadataDetail loadedDetail(bool withDate) {
  ImageMetadata metadata;
  if (withDate) metadata.captureDateTime = CaptureDateTime{.year = 2024, .month = 3, .day = 9, .hour = 7, .minute = 5};
  metadata.lensModel = "XF 23mm F1.4 R";
  metadata.aperture = ImageMetadata::Aperture(2.8);
  metadata.iso = ImageMetadata::ISO(400);
  PipelineDocument document;
  MetadataDetail detail;
  detail.imageMetadata = RequiredMetadata<ImageMetadata>::loaded(metadata);
  detail.pipelineDocument = OptionalMetadata<PipelineDocument>::unavailable();
  detail.rating = RequiredMetadata<XMPRating>::loaded(XMPRating::three);
  return detail;
}

// One strip on screen in a window of its own.
struct Strip {
  // Members are initialised in the order they are declared, so this one must stay first: the comma
  // expression creates the application before the QWidget below is built, and Qt aborts on a
  // widget without one.
  bool hasApplication = (viewTestApplication(), true);
  // Declared before the store, whose reducer keeps a pointer to it.
  std::vector<PhotoInfoFeature::Action> sent;
  Store<RecordingInfo> store;
  QWidget window;
  // Owned by the window as its Qt child. The window is declared after the store, so it goes first
  // and takes the view with it while the store is still alive.
  PhotoInfoView* view;
  Strip(PhotoInfoFeature::State state, PhotoInfoView::Layout layout)
      : store(std::move(state), RecordingInfo{&sent}),
        view(new PhotoInfoView(store.view(), layout, &window)) {
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.9f, 0.9f, 0.9f));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    // Three different greys for the foreground levels, light enough to read on the black window in
    // the saved grabs.
    view->setForegroundStyles(Color::gray90(), Color::gray55(), Color::gray32());
    // The line layout gets 760 by 28 and the stacked one 240 by 130. Taking off margins of 6 at
    // the sides and 4 above and below leaves the view 748 by 20 or 228 by 122.
    window.resize(layout == PhotoInfoView::Layout::line ? 760 : 240, layout == PhotoInfoView::Layout::line ? 28 : 130);
    view->setGeometry(QRect(QPoint(6, 4), window.size() - QSize(12, 8)));
    window.show();
    // Pending layout and show events have to run before a test reads positions or visibility.
    QCoreApplication::processEvents();
  }
  // Maps into the window's coordinates, so that widgets with different parents can be compared
  // with each other.
  QRect at(QWidget* w) const { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); }
};

// Runs the body with the locale fixed to en_US, so that texts such as "1,000" do not depend on the
// machine's settings. Strips have to be built inside the body to get it.
template <class F>
void inEnglish(F body) {
  withDependencies([](DependencyValues& v) { v.set<LocaleKey>(Locale{"en_US"}); }, body);
}

TEST(PhotoInfoView, BeforeTheFirstFetchEveryReadoutShowsItsPlaceholder) {
  inEnglish([] {
    for (auto layout : PhotoInfoView::kAllLayouts) {
      Strip strip(PhotoInfoFeature::State{}, layout);
      PhotoInfoView& view = *strip.view;
      // The file list is always handed over loaded: empty reads "Unknown File".
      EXPECT_EQ(view.text(), "Unknown File");
      EXPECT_TRUE(view.date()->isRedacted());
      // The redacted date still holds a real text, here one with the year 2004, so it takes up
      // room while nothing is known yet.
      EXPECT_TRUE(view.date()->text().contains("2004"));
      EXPECT_EQ(view.lens()->text(), "Some lens name");
      EXPECT_EQ(view.imageSize()->text(), QString::fromUtf8("1,000 × 1,000"));
      EXPECT_TRUE(view.cameraSettings()->isLoading());
      EXPECT_TRUE(view.ratings()->placeholder()->isVisible());
      saveGrab(strip.window, layout == PhotoInfoView::Layout::line ? "info-line-loading" : "info-stacked-loading");
    }
  });
}

// A photo whose import failed says why, under its file's name when stacked
// and after it on one line (whole in its tooltip); a photo that did not fail
// shows no such line.
TEST(PhotoInfoView, APhotoThatFailedToBeAddedSaysWhy) {
  inEnglish([] {
    const std::string reason = "The file could not be read as an image: the file is a GIMP XCF document, a kind Pelora does not read.";
    const std::vector<SourceImage> images{{7, 11, ProjectImageRole::sooc, true, "layers.xcf", SourceImage::Location::file}};
    for (auto layout : PhotoInfoView::kAllLayouts) {
      const bool stacked = layout == PhotoInfoView::Layout::stacked;
      SCOPED_TRACE(stacked ? "stacked" : "line");
      MetadataDetail detail = loadedDetail(false);
      detail.importFailure = reason;
      Strip strip(stateWith(detail, images), layout);
      // The wrapped reason needs more height than the usual 130 pixels.
      if (stacked) strip.window.resize(240, 190);
      // The window has no layout of its own to resize the view, so the geometry is set again by
      // hand: 228 by 182 when stacked. The events that follow let the strip arrange itself before
      // its parts are measured.
      strip.view->setGeometry(QRect(QPoint(6, 4), strip.window.size() - QSize(12, 8)));
      QCoreApplication::processEvents();
      QLabel* failure = strip.view->importFailure();
      EXPECT_TRUE(failure->isVisible());
      EXPECT_EQ(failure->text(), QString::fromStdString(reason));
      EXPECT_EQ(failure->toolTip(), QString::fromStdString(reason));
      const QRect file = strip.at(strip.view->sourceFile()), line = strip.at(failure);
      // Stacked, the reason sits between the file's name and the date; on one line, between the
      // file's name and the lens. These details have no date, so the lens is the next read-out
      // there.
      if (stacked) {
        EXPECT_GE(line.top(), file.bottom());
        EXPECT_LT(line.top(), strip.at(strip.view->date()).top());
        EXPECT_GT(line.height(), failure->fontMetrics().height()) << "wrapped";
      } else {
        EXPECT_GE(line.left(), file.right());
        EXPECT_LE(line.right(), strip.at(strip.view->lens()).left());
      }
      saveGrab(strip.window, stacked ? "info-stacked-failed" : "info-line-failed");

      // The same photo without a failure: the label has to be hidden and also emptied, so no
      // earlier or default text stays in it.
      Strip read(stateWith(loadedDetail(false), images), layout);
      EXPECT_FALSE(read.view->importFailure()->isVisible());
      EXPECT_EQ(read.view->importFailure()->text(), QString());
    }
  });
}

TEST(PhotoInfoView, LineOrderIsSourceDateLensSizeSettingsWithTheRatingAtTheEnd) {
  inEnglish([] {
    const std::vector<SourceImage> images{{7, 11, ProjectImageRole::raw, true, "IMG_0001.CR3", SourceImage::Location::file},
                                          {7, 12, ProjectImageRole::sooc, false, "IMG_0001.JPG",
                                           SourceImage::Location::file}};
    MetadataDetail detail = loadedDetail(true);
    // A document that is still loading keeps the size read-out in the line. With the unavailable
    // one from loadedDetail it would be hidden and could not be measured in its place.
    detail.pipelineDocument = OptionalMetadata<PipelineDocument>::loading();
    Strip strip(stateWith(detail, images), PhotoInfoView::Layout::line);
    PhotoInfoView& view = *strip.view;
    saveGrab(strip.window, "info-line");
    EXPECT_EQ(view.text(), "IMG_0001.CR3");
    // Two files give the user a choice, and the chevron shows it.
    EXPECT_TRUE(view.sourceFile()->hasChevron());
    const std::vector<QWidget*> order{view.sourceFile(), view.date(), view.lens(), view.imageSize(),
                                      view.cameraSettings()};
    // QRect::right() is the last pixel inside, so the 1 steps past it and the 20 is the gap. A
    // read-out 100 wide at 6 ends at 105, and the next one starts at 126.
    for (std::size_t i = 1; i < order.size(); ++i)
      EXPECT_EQ(strip.at(order[i]).left(), strip.at(order[i - 1]).right() + 1 + 20) << i;
    // The rating is held to the right edge of the strip instead of following the settings, so it
    // is left out of the loop above.
    EXPECT_EQ(strip.at(view.ratings()).right(), strip.at(&view).right());

    // Without a date the lens moves up to the file: no room is kept.
    Strip noDate(stateWith(loadedDetail(false), images), PhotoInfoView::Layout::line);
    EXPECT_FALSE(noDate.view->date()->isVisible());
    EXPECT_EQ(noDate.at(noDate.view->lens()).left(), noDate.at(noDate.view->sourceFile()).right() + 1 + 20);
    saveGrab(noDate.window, "info-line-no-date");
  });
}

TEST(PhotoInfoView, StackedOrderIsSourceDateSettingsLensSizeRatingAndAMissingDateKeepsItsLine) {
  inEnglish([] {
    // The same positions are expected with and without a date, unlike on one line, where a missing
    // date gives up its room.
    for (bool withDate : {true, false}) {
      Strip strip(stateWith(loadedDetail(withDate)), PhotoInfoView::Layout::stacked);
      PhotoInfoView& view = *strip.view;
      saveGrab(strip.window, withDate ? "info-stacked" : "info-stacked-no-date");
      const std::vector<QWidget*> order{view.sourceFile(), view.date(), view.cameraSettings(), view.lens(),
                                        view.imageSize(), view.ratings()};
      for (std::size_t i = 1; i < order.size(); ++i) {
        // Every line keeps its place, even the date's and the size's hidden ones.
        EXPECT_EQ(strip.at(order[i]).top(), strip.at(order[i - 1]).bottom() + 1 + 3) << withDate << " " << i;
        EXPECT_EQ(strip.at(order[i]).left(), strip.at(&view).left());
      }
      EXPECT_EQ(view.date()->isVisible(), withDate);
      // The date has a height even when hidden, which is what holds its line open.
      EXPECT_GT(view.date()->height(), 0);
      EXPECT_FALSE(view.imageSize()->isVisible());  // no pipeline document
    }
  });
}

TEST(PhotoInfoView, StarsAndFilesSendTheFeaturesActions) {
  const std::vector<SourceImage> images{{7, 11, ProjectImageRole::raw, true, "A.CR3", SourceImage::Location::file},
                                        {7, 12, ProjectImageRole::sooc, false, "A.JPG", SourceImage::Location::file}};
  // The state's rating is three and the reducer never changes it, so both clicks below are judged
  // against three stars.
  Strip strip(stateWith(loadedDetail(true), images), PhotoInfoView::Layout::line);
  PhotoInfoView& view = *strip.view;
  QTest::mouseClick(view.ratings()->buttons()[2], Qt::LeftButton);  // the current rating: cleared
  // Index 3 is the fourth star. It differs from the current rating, so it sends four instead of
  // clearing.
  QTest::mouseClick(view.ratings()->buttons()[3], Qt::LeftButton);
  ASSERT_TRUE(view.sourceFile()->menu());
  // The entries follow the order of the images, so index 1 is the JPEG, image 12.
  view.sourceFile()->menu()->actions()[1]->trigger();
  using F = PhotoInfoFeature;
  EXPECT_EQ(strip.sent, (std::vector<F::Action>{F::ratingButtonTapped{std::nullopt}, F::ratingButtonTapped{Rating::four},
                                                F::setSourceFile{SourceFileSelection{SourceFileSelection::image{12}}}}));
}

}  // namespace
}  // namespace pelora
