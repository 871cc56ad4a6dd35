// The transfer form drawn offscreen over a live store: what a new form
// shows, the sections a preset brings, the footer's problems, the dimming of
// an inactive window, Return on "Start Transfer", the tags field's Tab, and
// the destination lines and rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "Dependencies/Dependencies.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"
#include "TransferFeature/TransferPreferenceKeys.h"
#include "TransferFeatureViews/DestinationPickerView.h"
#include "TransferFeatureViews/Internal/ThumbnailView.h"
#include "TransferFeatureViews/ProblemView.h"
#include "TransferFeatureViews/SettingsPickerView.h"
#include "TransferFeatureViews/SourcePickerView.h"
#include "TransferFeatureViews/TransferContextViews.h"
#include "TransferFeatureViews/TransferFormView.h"
#include "TransferFeatureViews/TransferWidgets.h"
#include "TransferFeatureViews/TransferStyles.h"
#include "TransferModel/DestinationVolumeClient.h"
#include "TransferModel/TransferClient.h"
#include "TransferModel/SourceCameraClient.h"
#include "TransferModel/SourceVolumeClient.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {
namespace {

// Decimal gigabytes, so that 2 * kFormGB reads as "2 GB" in the free space text.
constexpr std::int64_t kFormGB = 1'000'000'000;

// Returns the process's one QApplication, existing or new. Every fixture calls it before its first
// widget.
QApplication& formApplication() {
  static int argc = 1;
  static char name[] = "TransferFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  // Takes effect only if it is set before the application is constructed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                         ? qobject_cast<QApplication*>(QCoreApplication::instance())
                         : new QApplication(argc, argv);
  return *app;
}

// Pumps events until `done` holds, at most two seconds.
template <class Done>
bool settleForm(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // One more round after the condition holds delivers what the change itself queued, so widgets
  // are up to date when the test reads them.
  QApplication::processEvents();
  return done();
}

// Lets queued work run for a moment.
void pump() {
  // Always takes the full 100 ms. It serves checks that something did not happen, where there is
  // no condition to wait for.
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Draws the widget in every run, so painting is exercised even when the variable is unset and no
// picture is written.
void saveForm(QWidget& widget, const char* name) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  widget.render(&image);
  if (const char* folder = std::getenv("PELORA_TEST_IMAGES")) image.save(QString(folder) + "/" + name);
}

RootURL rootAt(const std::string& path) { return RootURL::fromFileSystemPath(path); }

// Reports every given root as lying on one volume, whatever its path, so a root under Archive is
// placed on Backup too.
DestinationVolumes volumesOf(const std::vector<RootURL>& roots) {
  return {{{URL::fileURL("/media/jo/Backup", true), std::string("Backup"), 100 * kFormGB, std::nullopt, true, roots}}};
}

// Each preset brings the same two destinations; only the name and the path template differ between
// tests.
SettingsOption preset(std::uint64_t id, std::string name, std::string pathTemplate) {
  TransferSettings settings;
  settings.destinations = {rootAt("/media/jo/Backup/Photos"), rootAt("/media/jo/Archive/Cards")};
  settings.templateValue = TransferPathTemplate{std::move(pathTemplate)};
  return {UUID::fromInteger(id), std::move(name), settings};
}


// Serves both as the client's answer to a survey request and as the ready survey that surveyed()
// puts into a state.
SourceSurvey surveyOf(const SourceRoot& source, int count) {
  std::vector<SourceFile> files;
  for (int i = 0; i < count; ++i)
    files.push_back({source, *RelativeURL::fromPath("DCIM/IMG_" + std::to_string(i) + ".RAF"), 1000, std::nullopt});
  return SourceSurvey(source, std::move(files), {}, {}, {});
}

// One form in a window over its own preferences and a resolver of volumes.
struct Form {
  // Each form has its own preferences in memory, so tags remembered in one test do not reach
  // another.
  std::shared_ptr<UserPreferences> preferences = UserPreferences::inMemory();
  std::shared_ptr<SharedReferences> references = SharedReferences::make({});
  std::function<void(DependencyValues&)> prepare;
  // The state receives only a reader of this list, so the list belongs to the form and has to be
  // filled before the state is made.
  Shared<std::vector<SettingsOption>> presets{std::vector<SettingsOption>{}};
  std::unique_ptr<Store<TransferFeature>> store;
  // Surveyed files have no pictures here.
  ThumbnailLoader loader{ThumbnailClient{[](const URL&, double) { return std::optional<Thumbnail>(); },
                                         [](const SourceFile&) { return std::optional<Thumbnail>(); }}};
  // Declared last and therefore destroyed first, before the store and the loader it uses.
  std::unique_ptr<TransferFormView> view;

  // Builds the dependencies, the state, the store and the view in that order, since each step uses
  // the one before. `adjust` may change the state before the store takes it over.
  explicit Form(std::vector<SettingsOption> options = {}, std::optional<UUID> selection = std::nullopt,
                std::function<void(TransferFeature::State&)> adjust = {}) {
    formApplication();
    // Captures the shared pointers by copy instead of `this`, so the copy handed to the store does
    // not depend on this object.
    prepare = [preferences = preferences, references = references](DependencyValues& values) {
      values.set<UserPreferencesKey>(preferences);
      values.set<SharedReferencesKey>(references);
      // Work for the main queue goes through Qt's event loop, which is why the tests have to pump
      // events before they see its results.
      values.set<MainQueueKey>(QtMainQueue::make());
      values.set<DestinationVolumeClient>(
          DestinationVolumeClient{[](const std::vector<RootURL>& roots) { return volumesOf(roots); }});
      // Starts from the test client and replaces just the operations the form reaches in these
      // tests.
      auto transfers = TransferClient::testValue();
      transfers.survey = [](const SurveyRequest& request, const TransferClient::Ledger&) {
        return surveyOf(request.source, 3);
      };
      // A started run copies nothing and tells nothing here.
      transfers.copy = [](const CopyRequest&, const TransferClient::Ledger&) {
        // The closure neither yields nor finishes, so a started run stays in its transferring
        // state while the test looks at it.
        return AsyncStream<TransferEvent>([](AsyncStream<TransferEvent>::Continuation) {});
      };
      values.set<TransferClient>(transfers);
      // No cards and no cameras.
      SourceVolumeClient volumes;
      volumes.mountedVolumes = [] { return std::vector<SourceVolume>{}; };
      // A finished stream ends the subscription at once, with no change reported.
      volumes.changes = [] { return AsyncStream<SourceVolumeClient::Change>::finished(); };
      values.set<SourceVolumeClient>(volumes);
      auto cameras = SourceCameraClient::testValue();
      cameras.connectedCameras = [] { return std::vector<ConnectedCamera>{}; };
      cameras.changes = [] { return AsyncStream<SourceCameraClient::Change>::finished(); };
      values.set<SourceCameraClient>(cameras);
    };
    presets.set(std::move(options));
    // The state is built under the same dependencies the store gets, so whatever it reads while
    // being constructed comes from this fixture as well.
    auto state = withDependencies(prepare, [&] {
      TransferFeature::State s(FileKindFilter::defaultFilter(), presets.reader(), selection);
      if (adjust) adjust(s);
      return s;
    });
    store = std::make_unique<Store<TransferFeature>>(std::move(state), TransferFeature{}, prepare);
    view = std::make_unique<TransferFormView>(store->view(), nullptr, &loader);
    view->resize(760, 620);
    view->show();
    view->activateWindow();
    // A constructor cannot use the ASSERT macros, which return from the function, so these are
    // EXPECT.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Focus, the Return key and the dimming depend on an active window, so the tests begin only
    // once it is.
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    pump();
  }
  const TransferFeature::State& state() const { return store->state(); }
};

// Joins the texts of the labels that would be visible with the widget. isVisibleTo ignores whether
// the widget itself is on screen, and hidden labels are left out.
QString labelTexts(QWidget* widget) {
  QStringList texts;
  for (auto* label : widget->findChildren<QLabel*>())
    if (label->isVisibleTo(widget)) texts << label->text();
  return texts.join("|");
}

// With no preset the destinations and tags stay hidden, and the warning stands at the settings
// picker. The footer shows no problem for what is merely not filled in yet, and the start button
// is simply disabled.
TEST(TransferFormViewTest, ANewFormShowsThePickersAndNoSource) {
  Form form;
  saveForm(*form.view, "transfer-form-new.png");
  EXPECT_TRUE(form.view->form()->settingsPicker()->isVisible());
  EXPECT_TRUE(form.view->form()->sourcePicker()->isVisible());
  // No card is mounted: the menu offers to choose one.
  ASSERT_TRUE(settleForm([&] { return form.view->form()->sourcePicker()->menuButton()->isVisible(); }));
  EXPECT_EQ(form.view->form()->sourcePicker()->menuButton()->title(), "Choose Source");
  EXPECT_FALSE(form.view->form()->destinationPicker()->isVisible());
  EXPECT_FALSE(form.view->form()->tagsRow()->isVisible());
  EXPECT_TRUE(form.view->form()->settingsPicker()->warningIcon()->isVisible());
  const QString images = labelTexts(form.view->imagesArea());
  EXPECT_TRUE(images.contains("No Source")) << images.toStdString();
  EXPECT_TRUE(images.contains("Insert an SD Card, Camera, or choose a folder"));
  EXPECT_FALSE(form.view->problems()->isVisible());
  auto* start = form.view->confirmation()->findChild<StartTransferButton*>();
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->isEnabled());
  EXPECT_EQ(start->text(), "Start Transfer");
}

TEST(TransferFormViewTest, APresetBringsItsDestinationsAndATagsTemplateTheTagsField) {
  Form form({preset(1, "Backup", "{path}/{original}"), preset(2, "Tagged", "{tags}/{original}")}, UUID::fromInteger(1));
  // The volumes are resolved after the form has appeared, so their arrival is waited for before
  // the lines are read.
  ASSERT_TRUE(settleForm([&] { return form.state().destinationVolumes.has_value(); }));
  auto* destinations = form.view->form()->destinationPicker();
  EXPECT_TRUE(destinations->isVisible());
  ASSERT_EQ(destinations->lines().size(), 2u);
  // The title is the folder's last path component, the subtitle its whole path.
  EXPECT_EQ(destinations->lines()[0]->title(), "Photos");
  EXPECT_EQ(destinations->lines()[0]->subtitle(), "/media/jo/Backup/Photos");
  saveForm(*destinations, "transfer-destinations.png");
  // The window is active and the box enabled: nothing dims.
  EXPECT_EQ(destinations->lines()[0]->parentWidget()->parentWidget()->graphicsEffect(), nullptr);
  EXPECT_FALSE(form.view->form()->tagsRow()->isVisible());
  EXPECT_FALSE(form.view->form()->settingsPicker()->warningIcon()->isVisible());

  // Sends the choice as the settings picker's action wrapped in the form's own, the way it reaches
  // the parent's state.
  form.store->send(TransferFeature::settingsPicker{SettingsPickerFeature::selectionChanged{UUID::fromInteger(2)}});
  ASSERT_TRUE(settleForm([&] { return form.state().templateValue().usesTags(); }));
  saveForm(*form.view, "transfer-form-tags.png");
  EXPECT_TRUE(form.view->form()->tagsRow()->isVisible());
  EXPECT_TRUE(form.view->form()->tagsRow()->warningIcon()->isVisible());
  // The field takes the focus when the template brings it in, so the missing tags can be typed
  // straight away.
  EXPECT_TRUE(form.view->form()->tagsRow()->field()->hasFocus());
  // The missing tags show in the row, not in the footer.
  EXPECT_FALSE(form.view->problems()->isVisible());
}

// A misspelt token is a problem of the preset and has no row of its own, so it belongs in the
// footer, unlike missing tags. The footer must show exactly the state's problems, and the message
// has to name the token.
TEST(TransferFormViewTest, AnUnknownTokenShowsItsMessageInTheFooter) {
  Form form({preset(1, "Typo", "{tgas}/{original}")}, UUID::fromInteger(1));
  ASSERT_TRUE(settleForm([&] { return form.state().destinationVolumes.has_value(); }));
  saveForm(*form.view, "transfer-form-unknown-token.png");
  const auto problems = form.state().problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(form.view->problems()->isVisible());
  ASSERT_EQ(form.view->problems()->problems(), problems);
  auto lines = form.view->problems()->findChildren<ProblemView*>();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->accessibleName().toStdString(), problems[0].text());
  EXPECT_NE(problems[0].text().find("tgas"), std::string::npos);
}

// A form with a surveyed card; its preset brings the destinations.
void surveyed(TransferFeature::State& state) {
  auto survey = surveyOf(SourceRoot::folder(rootAt("/media/jo/CARD")), 3);
  // The presented survey shares the form's file kinds and incremental flag, so the two states
  // agree.
  SurveyFeature::State presented(survey.root, state.fileKinds, {}, state.isIncremental);
  presented.selection.setSurvey(survey);
  state.survey = std::move(presented);
}

TEST(TransferFormViewTest, ReturnStartsOnlyWhileStartTransferIsEnabled) {
  {
    // Neither a preset nor a source is chosen here, so Return must have no effect; pump gives a
    // mistaken start time to show itself.
    Form blocked;
    QTest::keyClick(blocked.view.get(), Qt::Key_Return);
    pump();
    EXPECT_FALSE(blocked.state().isTransferring());
  }
  // The survey is put in place through `adjust`, while the preset supplies the destinations.
  // Together they are enough to enable the button.
  Form ready({preset(1, "Backup", "{path}/{original}")}, UUID::fromInteger(1), surveyed);
  auto* start = ready.view->confirmation()->findChild<StartTransferButton*>();
  ASSERT_TRUE(settleForm([&] { return start->isEnabled(); }));
  saveForm(*ready.view, "transfer-form-ready.png");
  // The key goes to the window instead of the button, so this checks that Return works without the
  // button having the focus.
  QTest::keyClick(ready.view.get(), Qt::Key_Return);
  ASSERT_TRUE(settleForm([&] { return ready.state().isTransferring(); }));
  // While it runs the card takes no input and the runner replaces the bar.
  EXPECT_FALSE(ready.view->card()->isEnabled());
  // Visibility is asked relative to the footer, so the answer does not depend on the footer itself
  // being on screen.
  EXPECT_FALSE(ready.view->problems()->isVisibleTo(ready.view->footer()));
  EXPECT_FALSE(start->isVisibleTo(ready.view.get()));
}

TEST(TransferFormViewTest, AnInactiveWindowDimsOnlyTheImagesArea) {
  Form form;
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.view.get()));
  EXPECT_EQ(form.view->imagesArea()->graphicsEffect(), nullptr);
  QWidget other;
  other.resize(100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // The result is not used: if the effect never comes, the null check below fails the test.
  settleForm([&] { return form.view->imagesArea()->graphicsEffect() != nullptr; });
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(form.view->imagesArea()->graphicsEffect());
  ASSERT_NE(effect, nullptr);
  EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
  EXPECT_EQ(form.view->card()->graphicsEffect(), nullptr);
  EXPECT_EQ(form.view->footer()->graphicsEffect(), nullptr);
  saveForm(*form.view, "transfer-form-inactive.png");
}

TEST(TransferFormViewTest, TabTakesTheRememberedTagsAndKeepsTheFocus) {
  Form form({preset(1, "Tagged", "{tags}/{original}")}, UUID::fromInteger(1));
  ASSERT_TRUE(settleForm([&] { return form.view->form()->tagsRow()->isVisible(); }));
  // The remembered tags of the last transfer.
  withDependencies(form.prepare, [] { lastUsedTransferTags().set("Harbour"); });
  auto* field = form.view->form()->tagsRow()->field();
  // The suggestion shows as placeholder text, so the field is still empty at this point.
  ASSERT_TRUE(settleForm([&] { return field->placeholderText() == "Harbour (press tab to use)"; }));
  field->setFocus();
  // With a suggestion on offer, Tab puts it into the field and the state and is used up by that,
  // so the focus stays.
  QTest::keyClick(field, Qt::Key_Tab);
  ASSERT_TRUE(settleForm([&] { return form.state().context.tags == "Harbour"; }));
  EXPECT_EQ(field->text(), "Harbour");
  EXPECT_TRUE(field->hasFocus());
  EXPECT_FALSE(form.view->form()->tagsRow()->warningIcon()->isVisible());
  // No suggestion once the field holds text: Tab moves on.
  QTest::keyClick(field, Qt::Key_Tab);
  pump();
  EXPECT_EQ(form.state().context.tags, "Harbour");
  EXPECT_FALSE(field->hasFocus());
}

TEST(TransferFormViewTest, ThePostProcessingMenuOffersTheChosenApplication) {
  formApplication();
  Store<TransferContextFeature> store(TransferContextFeature::State{});
  TransferContextNextStepSection section(store.view());
  // Lists the menu as one line with a star after the checked entry. A separator with a text is a
  // section heading and is kept; a plain separator is skipped.
  auto titles = [&] {
    QStringList list;
    for (auto* action : section.stepMenu()->actions())
      if (!action->isSeparator() || !action->text().isEmpty()) list << action->text() + (action->isChecked() ? "*" : "");
    return list.join("|").toStdString();
  };
  EXPECT_EQ(titles(), "When Finished|Do Nothing*|Show in File Manager|Choose Application\u2026");
  // The entry shows the application's name without its folder or its suffix, with the space as a
  // space.
  store.send(TransferContextFeature::nextStepChanged{
      TransferNextStep::open(URL::fileURL("/usr/share/applications/Photo Tool.app", false))});
  EXPECT_EQ(titles(), "When Finished|Do Nothing|Show in File Manager|Open in Photo Tool*|Choose Application\u2026");
  // The entry for an application exists only while one is chosen, so moving to another step
  // removes it again.
  store.send(TransferContextFeature::nextStepChanged{TransferNextStep::reveal()});
  EXPECT_EQ(titles(), "When Finished|Do Nothing|Show in File Manager*|Choose Application\u2026");
}

TEST(TransferFormViewTest, DestinationLinesAndRows) {
  formApplication();
  Store<DestinationPickerFeature> store(DestinationPickerFeature::State{});
  DestinationPickerView picker(store.view());
  setTransferStyles(&picker, TransferStyles::light());
  // An empty list is shown as one line with a hint instead of no lines at all.
  ASSERT_EQ(picker.lines().size(), 1u);
  EXPECT_EQ(picker.lines()[0]->title(), "No destinations ");
  EXPECT_EQ(picker.lines()[0]->subtitle(), "Edit the preset to add folders.");

  // The volume has 5 GB free and 2 GB as its reclaimable figure. The text uses the reclaimable
  // figure when there is one and the plain one otherwise; without a volume there is no text.
  DestinationVolume volume{URL::fileURL("/media/jo/Backup", true), std::string("Backup"), 5 * kFormGB, 2 * kFormGB, true, {}};
  EXPECT_EQ(DestinationRowView::freeSpaceText(volume), "2 GB free");
  volume.reclaimable.reset();
  EXPECT_EQ(DestinationRowView::freeSpaceText(volume), "5 GB free");
  EXPECT_EQ(DestinationRowView::freeSpaceText(std::nullopt), std::nullopt);
  int removed = 0;
  // The row only reports the click through this callback; removing the destination is up to
  // whoever made the row.
  DestinationRowView row(URL::fileURL("/media/jo/Backup/Photo Trips", true), volume, [&] { ++removed; });
  EXPECT_TRUE(row.showsExternalDrive());
  // Without a volume the row still shows its path, but no sign of an external drive.
  DestinationRowView internal(URL::fileURL("/home/jo/Pictures", true), std::nullopt, {});
  EXPECT_FALSE(internal.showsExternalDrive());
  EXPECT_EQ(internal.detailText().toStdString(), "/home/jo/Pictures");
  row.removeButton()->click();
  EXPECT_EQ(removed, 1);
  row.resize(360, row.sizeHint().height());
  setTransferStyles(&row, TransferStyles::light());
  saveForm(row, "transfer-destination-row.png");
}

TEST(TransferFormViewTest, ADisabledTargetMenuDrawsItsRowAtAQuarterOnAHalfBox) {
  formApplication();
  QWidget window;
  setTransferStyles(&window, TransferStyles::light());
  auto* menu = new TargetMenuButton(&window);
  menu->setLabel(drawUnknownCardSymbol, "Choose Source");
  menu->resize(240, 54);
  window.resize(240, 54);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Renders the menu over white and samples a point near the top edge, where the box shows without
  // the row's symbol and text.
  auto boxPixel = [&] {
    QImage image(menu->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The window background is left out, so half-transparent parts mix with the white fill.
    menu->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(menu->width() / 2, 3);
  };
  const QColor surface = TransferStyles::light().surface2;
  EXPECT_NEAR(boxPixel().redF(), surface.redF(), 0.01);
  menu->setEnabled(false);
  // surface2 at 0.5 over white.
  EXPECT_NEAR(boxPixel().redF(), 0.5 * surface.redF() + 0.5, 0.01);
  // The pixel above tells only the box's opacity, so the row's quarter is checked through the
  // function that yields both.
  const auto opacities = targetMenuOpacities(false, true, false);
  EXPECT_DOUBLE_EQ(opacities.row, 0.25);
  EXPECT_DOUBLE_EQ(opacities.box, 0.5);
  saveForm(*menu, "transfer-target-menu-disabled.png");
}

}  // namespace
}  // namespace pelora
