// The source picker's block drawn offscreen (not shown, so it lists
// nothing itself): the busy state, the menu's entries, the labels and the
// context menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>

#include "FeatureStore/Store.h"
#include "TransferFeatureViews/SourcePickerView.h"
#include "TransferFeatureViews/TransferWidgets.h"
#include "TransferFeatureViews/TransferStyles.h"

namespace pelora {
namespace {

// Builds the source picker from hand-made states and checks the widgets, menu entries and labels
// that follow from them. Each Picker owns a store and a view on it, so a test edits a state,
// constructs a Picker from it and inspects the result. Since the view is never shown, visibility
// is asked relative to the view itself. Sizes count in decimal gigabytes, the unit the capacity
// label is expected to use.
constexpr std::int64_t GB = 1'000'000'000;

QApplication& pickerApplication() {
  static int argc = 1;
  static char name[] = "TransferFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
  // before that. A value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                         ? qobject_cast<QApplication*>(QCoreApplication::instance())
                         : new QApplication(argc, argv);
  return *app;
}

// Sizes left out stay unknown, which is different from zero: the label then has no capacity line.
SourceVolume card(std::string name, std::optional<std::int64_t> total = std::nullopt,
                  std::optional<std::int64_t> available = std::nullopt) {
  return SourceVolume{URL::fileURL("/media/jo/" + name, true), name, true, true, true, total, available};
}

// Joins the entry texts with bars, so one comparison covers both content and order. Separators
// with text are section headings and are kept, while bare ones are skipped.
std::string entries(QMenu* menu) {
  QStringList list;
  for (auto* action : menu->actions())
    if (!action->isSeparator() || !action->text().isEmpty()) list << action->text();
  return list.join("|").toStdString();
}

// The view works on the store, so it is declared after it: members are destroyed in reverse order
// and the view goes first.
struct Picker {
  std::unique_ptr<Store<SourcePickerFeature>> store;
  std::unique_ptr<SourcePickerView> view;
  explicit Picker(SourcePickerFeature::State state) {
    // No QWidget may be constructed before the application object exists.
    pickerApplication();
    store = std::make_unique<Store<SourcePickerFeature>>(std::move(state));
    view = std::make_unique<SourcePickerView>(store->view());
    setTransferStyles(view.get(), TransferStyles::light());
  }
};

TEST(SourcePickerViewTest, ABusyIndicatorUntilTheFirstListing) {
  Picker picker{SourcePickerFeature::State()};
  // isVisible() would be false for every child of an unshown view; isVisibleTo() tells whether the
  // child would appear if the view were shown.
  EXPECT_TRUE(picker.view->busyIndicator()->isVisibleTo(picker.view.get()));
  EXPECT_FALSE(picker.view->menuButton()->isVisibleTo(picker.view.get()));
  EXPECT_TRUE(picker.view->warningIcon()->isVisibleTo(picker.view.get()));
}

TEST(SourcePickerViewTest, TheMenuListsCardsCamerasAndFolders) {
  SourcePickerFeature::State state;
  // An empty list means the listing has arrived and found nothing, whereas an unset one, as in the
  // test above, still shows the busy indicator.
  state.volumes = std::vector<SourceVolume>{};
  Picker empty{state};
  EXPECT_FALSE(empty.view->busyIndicator()->isVisibleTo(empty.view.get()));
  EXPECT_EQ(entries(empty.view->sourceMenu()), "No SD cards detected|Choose Folder\u2026");

  state.volumes = std::vector<SourceVolume>{card("CARD")};
  state.cameras = {{"cam-1", std::nullopt}, {"cam-2", std::string("X-T5")}};
  // Slots get entries of their own only when a camera has several: cam-1 yields Camera, Camera: A
  // and Camera: B, while cam-2 with its single slot yields just its name. The unnamed cam-1 falls
  // back to "Camera".
  state.slotNames = {{"cam-1", {"A", "B"}}, {"cam-2", {"SD1"}}};
  state.folders = {URL::fileURL("/home/jo/Trips", true)};
  Picker full{state};
  EXPECT_EQ(entries(full.view->sourceMenu()),
            "SD Cards|CARD|Cameras|Camera|Camera: A|Camera: B|X-T5|Folders|Trips|Choose Folder\u2026");
}

TEST(SourcePickerViewTest, LabelsAndTheContextMenu) {
  EXPECT_EQ(SourceLabel::of({SourcePickerFeature::SelectedSource::Camera{{"cam-1", std::nullopt}, std::nullopt}}).subtitle,
            "All card slots");
  // A chosen slot leaves the title alone.
  EXPECT_EQ(SourceLabel::of({SourcePickerFeature::SelectedSource::Camera{{"cam-1", std::nullopt}, std::string("B")}}).title, "Camera");
  EXPECT_EQ(SourceLabel::of({SourcePickerFeature::SelectedSource::Volume{card("CARD")}}).subtitle, std::nullopt);
  // Used space is total minus available: 64 GB - 24 GB = 40 GB.
  EXPECT_EQ(SourceLabel::of({SourcePickerFeature::SelectedSource::Volume{card("CARD", 64 * GB, 24 * GB)}}).subtitle,
            "40 GB used of 64 GB");
  const auto folder = SourceLabel::of({SourcePickerFeature::SelectedSource::Folder{URL::fileURL("/home/jo/Photo Trips", true)}});
  EXPECT_EQ(folder.title, "Photo Trips");
  EXPECT_EQ(folder.subtitle, "/home/jo/Photo Trips");
  EXPECT_EQ(folder.toolTip, "/home/jo/Photo%20Trips/");

  // A folder that matches nothing listed: "Choose Source", yet revealable.
  SourcePickerFeature::State state;
  state.volumes = std::vector<SourceVolume>{};
  state.selection = SourceRoot::folder(RootURL::fromFileSystemPath("/home/jo/Gone"));
  Picker gone{state};
  EXPECT_EQ(gone.view->menuButton()->title(), "Choose Source");
  EXPECT_TRUE(gone.view->warningIcon()->isVisibleTo(gone.view.get()));
  // Made without a parent, the menu has no Qt owner, so the unique_ptr has to delete it.
  std::unique_ptr<QMenu> context(gone.view->makeContextMenu(nullptr));
  ASSERT_TRUE(context);
  EXPECT_EQ(entries(context.get()), "Show in File Manager");

  state.cameras = {{"cam-1", std::string("X-T5")}};
  state.selection = SourceRoot::camera({"cam-1", std::nullopt});
  Picker camera{state};
  // The title is the name from the camera list, found through the id in the selection.
  EXPECT_EQ(camera.view->menuButton()->title(), "X-T5");
  EXPECT_FALSE(camera.view->warningIcon()->isVisibleTo(camera.view.get()));
  // A camera has no folder to show in the file manager, so there is no menu at all instead of an
  // empty one.
  EXPECT_EQ(camera.view->makeContextMenu(nullptr), nullptr);
  // An unshown view gets no layout size from a window, so it is given a fixed width and its hinted
  // height before the image is sized from it.
  camera.view->resize(300, camera.view->sizeHint().height());
  QImage image(camera.view->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(TransferStyles::light().background->rgb());
  camera.view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // The picture is written only when the variable names a folder; otherwise the drawing just has
  // to run through.
  if (const char* folder = std::getenv("PELORA_TEST_IMAGES")) image.save(QString(folder) + "/transfer-source-camera.png");
}

}  // namespace
}  // namespace pelora
