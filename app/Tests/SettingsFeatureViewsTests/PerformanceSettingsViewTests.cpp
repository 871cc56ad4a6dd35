/*
 * Checks the performance pane: its read-outs, the two halves of a slider move (drag, then commit),
 * the display profile menu, wheel handling and the question before the disk cache is emptied.
 * open() fixes what the cache client answers and seeds the state with the same values, so polling
 * can't change the texts. Widgets act on the real feature through a recording store. takeActions()
 * both returns and clears what was recorded, which is why several tests call it once after
 * opening, to drop what showing the pane sent.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <fstream>
#include <utility>

#include "CacheBudgetClient/CacheBudgetClient.h"
#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "SettingsFeatureViews/PerformanceSettingsView.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsFeatureViews/WarningLabel.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using PerformanceF = PerformanceSettingsFeature;
// Both units are powers of two, though the pane's texts write GB: 3 * GiB reads as 3 GB.
constexpr std::int64_t GiB = gibibyte;
constexpr std::int64_t MiB = std::int64_t{1} << 20;

// The pane's feature, keeping every action it reduces.
struct RecordingPerformance {
  using State = PerformanceF::State;
  using Action = PerformanceF::Action;
  // The pointer is shared with the store's copy of this struct, so takeActions() has to empty the
  // vector, not replace the pointer.
  std::shared_ptr<std::vector<Action>> actions = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    actions->push_back(action);
    return PerformanceF{}.reduce(state, action);
  }
};

class PerformanceSettingsViewTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::application(); }
  void TearDown() override {
    view.reset();
    store.reset();
  }

  // A pane whose client answers `sample` and `disk` however often it is
  // asked, so what the view shows does not depend on when the polls run.
  void open(PerformanceF::Sample shown, std::optional<DiskCacheUsage> disk) {
    sample = shown;
    diskUsage = disk;
    // Reads the members when it runs; each client function then keeps its own copy. The fixture
    // has to outlive this closure, as it captures this.
    auto prepare = [this](DependencyValues& values) {
      CacheBudgetClient client = CacheBudgetClient::testValue();
      client.getMemoryUsage = [s = sample] { return s.memoryCaches; };
      client.getProcessFootprint = [s = sample] { return s.footprint; };
      client.getPeakProcessFootprint = [s = sample] { return s.peakFootprint; };
      client.getProcessingUsage = [s = sample] { return s.processing; };
      // Without a disk reading the client still has to return a value, so it answers with an empty
      // one; the state set below keeps the nullopt.
      client.getDiskUsage = [d = diskUsage] { return d.value_or(DiskCacheUsage{}); };
      client.clearDiskCache = [] {};
      values.set<CacheBudgetClient>(client);
    };
    PerformanceF::State state = withDependencies(prepare, [] { return PerformanceF::State(); });
    state.sample = sample;
    state.diskUsage = diskUsage;
    store = withDependencies(prepare, [&] { return std::make_unique<Store<RecordingPerformance>>(state, recording, prepare); });
    view = std::make_unique<PerformanceSettingsView>(store->view());
    view->resize(640, 760);
    view->show();
    QCoreApplication::processEvents();
  }
  // Swaps in an empty vector, so a second call returns only what came after the first.
  std::vector<PerformanceF::Action> takeActions() { return std::exchange(*recording.actions, {}); }

  // The caches add up to 256 + 512 + 256 = 1024 MiB, shown as 1 GB, and differ from the footprint
  // of 3 GiB and the peak of 5 GiB. A read-out wired to the wrong number is therefore caught.
  static PerformanceF::Sample busySample(std::int64_t inFlight, std::int64_t waiting) {
    PerformanceF::Sample s;
    s.memoryCaches.nativeWorking1k.bytesUsed = 256 * MiB;
    s.memoryCaches.nativeLarger.bytesUsed = 512 * MiB;
    s.memoryCaches.display.bytesUsed = 256 * MiB;
    s.footprint = 3 * GiB;
    s.peakFootprint = 5 * GiB;
    s.processing = ProcessingUsage{inFlight, waiting};
    return s;
  }

  PerformanceF::Sample sample;
  std::optional<DiskCacheUsage> diskUsage;
  RecordingPerformance recording;
  std::unique_ptr<Store<RecordingPerformance>> store;
  std::unique_ptr<PerformanceSettingsView> view;
};

TEST_F(PerformanceSettingsViewTest, FourSectionsWithTheirReadOuts) {
  open(busySample(2, 0), DiskCacheUsage{.bytesUsed = 3 * GiB, .fileCount = 9, .volumeCapacityBytes = 1000 * GiB});
  EXPECT_EQ(view->sectionTitles(),
            (QStringList{"Processing", "In-Memory Cache", "On-Disk Cache", "Statistics", "Display"}));
  EXPECT_EQ(view->processingFooter()->text(), "Currently processing 2 images");
  // The three caches' bytes, not the process footprint.
  EXPECT_EQ(view->memoryFooter()->text(), "Currently using 1 GB");
  EXPECT_EQ(view->diskFooter()->text(), "Currently using 3 GB");
  EXPECT_EQ(view->activeMemory()->text(), "3 GB");
  EXPECT_EQ(view->peakMemory()->text(), "5 GB");
  EXPECT_EQ(view->concurrencySlider()->label()->text(), "Max 2 images at a time");
  EXPECT_EQ(view->memorySlider()->label()->text(), "Max 4 GB");
  EXPECT_EQ(view->memorySlider()->minimumLabel()->text(), "1 GB");
  EXPECT_EQ(view->memorySlider()->maximumLabel()->text(), "8 GB");
  EXPECT_TRUE(view->diskSlider()->isVisible());
  EXPECT_EQ(view->diskSlider()->label()->text(), "Max 50 GB");
  testing::grab(view.get(), "performance-pane");
}

// The display profile menu shows the setting and sends the choice; a
// chosen file shows by its name, and a cancelled choice changes nothing.
TEST_F(PerformanceSettingsViewTest, TheDisplayProfileMenuShowsAndSendsTheChoice) {
  open(busySample(0, 0), DiskCacheUsage{});
  QComboBox* menu = view->displayProfileMenu();
  const auto items = [&] {
    QStringList texts;
    for (int i = 0; i < menu->count(); ++i) texts << menu->itemText(i);
    return texts;
  };
  EXPECT_EQ(items(), (QStringList{"Monitor Profile", "sRGB (no management)", "", "Choose Profile File\u2026"}));
  EXPECT_EQ(menu->currentText(), "Monitor Profile");
  takeActions();

  // Emits activated as a pick by the user does; setCurrentIndex() would not emit it. The emit
  // alone leaves the menu's index as it was, so the text checked next comes back through the
  // store.
  emit menu->activated(1);
  EXPECT_EQ(store->state().displayColorProfile.get(), "sRGB");
  EXPECT_EQ(menu->currentText(), "sRGB (no management)");

  QString answer;
  // Replaces the file dialog, which would wait for a user. It captures answer by reference, so
  // changing the variable changes the next pick.
  view->chooseProfileFile = [&](QWidget*) { return answer; };
  emit menu->activated(menu->count() - 1);  // cancelled
  EXPECT_EQ(store->state().displayColorProfile.get(), "sRGB");
  EXPECT_EQ(menu->currentText(), "sRGB (no management)");
  answer = "/home/me/profiles/Studio Display.icc";
  emit menu->activated(menu->count() - 1);
  EXPECT_EQ(store->state().displayColorProfile.get(), "/home/me/profiles/Studio Display.icc");
  EXPECT_EQ(menu->currentText(), "Studio Display.icc (not in use)") << "there is no such file";
  emit menu->activated(0);
  EXPECT_EQ(store->state().displayColorProfile.get(), "");
  // Four entries were picked but three choices are expected: the cancelled dialog sends none.
  std::vector<std::string> sent;
  for (const auto& action : takeActions()) {
    if (const auto* chosen = std::get_if<PerformanceF::displayColorProfileChosen>(&action)) sent.push_back(chosen->choice);
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"sRGB", "/home/me/profiles/Studio Display.icc", ""}));
  testing::grab(view.get(), "performance-pane-display");
}

// A chosen profile file shows as in use only when it is one: a FIFO, a
// file that is no ICC profile or one that is gone is shown as not in use,
// with why, and the photos go unmatched.
TEST_F(PerformanceSettingsViewTest, AChosenProfileThatCannotBeUsedIsShownAsNotInUseWithWhy) {
  testing::TemporaryDirectory folder;
  const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    const auto file = folder.path() / name;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is used. The mode is binary so they arrive unchanged.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file.string();
  };
  const std::string fifo = (folder.path() / "Pipe.icc").string();
  // Opening a FIFO to read waits until somebody opens it to write. Were the view to open the file
  // before looking at its type, this case would hang rather than fail.
  testing::placeSpecialFile(fifo, testing::SpecialFile::fifo);
  const std::string note = "profile.icc is on the other disk";
  struct Case {
    std::string path;
    QString item;
    QString problem;
  };
  const Case cases[] = {
      {write("Studio.icc", testing::displayP3Profile()), "Studio.icc", ""},
      {fifo, "Pipe.icc (not in use)",
       "Not in use: It is a named pipe (FIFO), not a file. Photos are shown without color matching."},
      {write("profile.icc", std::vector<std::uint8_t>(note.begin(), note.end())), "profile.icc (not in use)",
       "Not in use: It is not an ICC profile. Photos are shown without color matching."},
      {(folder.path() / "Gone.icc").string(), "Gone.icc (not in use)",
       "Not in use: It doesn\u2019t exist. Photos are shown without color matching."},
  };
  open(busySample(0, 0), DiskCacheUsage{});
  QComboBox* menu = view->displayProfileMenu();
  // One pane takes the choices in turn, from usable to unusable, so the warning has to appear and
  // then change its words with each file. The path is stored even when it can't be used.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    view->chooseProfileFile = [&](QWidget*) { return QString::fromStdString(c.path); };
    emit menu->activated(menu->count() - 1);
    EXPECT_EQ(store->state().displayColorProfile.get(), c.path);
    EXPECT_EQ(menu->currentText(), c.item);
    EXPECT_EQ(view->displayProfileProblem()->isVisible(), !c.problem.isEmpty());
    if (!c.problem.isEmpty()) {
      EXPECT_EQ(view->displayProfileProblem()->label()->text(), c.problem);
    }
  }
  testing::grab(view.get(), "performance-pane-display-not-in-use");
  emit menu->activated(1);
  EXPECT_FALSE(view->displayProfileProblem()->isVisible()) << "no file, nothing to say";
  store->state().displayColorProfile.set("");
}

TEST_F(PerformanceSettingsViewTest, TheProcessingFooterFollowsTheLoad) {
  struct Case {
    std::int64_t inFlight, waiting;
    const char* text;
  };
  // Idle needs both numbers at 0: with 0 in flight and 3 waiting the footer still reports. One
  // image is written in the singular.
  for (const Case& c : {Case{0, 0, "Processing is idle"}, Case{1, 0, "Currently processing 1 image"},
                        Case{0, 3, "Currently processing 0 images, with 3 images waiting"}}) {
    open(busySample(c.inFlight, c.waiting), std::nullopt);
    EXPECT_EQ(view->processingFooter()->text(), c.text);
  }
}

TEST_F(PerformanceSettingsViewTest, WithoutADiskBudgetTheSliderIsAbsentButTheBytesShow) {
  // There are two ways to lack a budget: no reading at all, and a reading without a volume
  // capacity. The footer shows the bytes in either case, 0 for the first.
  open(busySample(0, 0), std::nullopt);
  EXPECT_FALSE(view->diskSlider()->isVisible());
  EXPECT_EQ(view->diskFooter()->text(), "Currently using 0 bytes");
  open(busySample(0, 0), DiskCacheUsage{.bytesUsed = 2 * GiB, .fileCount = 1, .volumeCapacityBytes = std::nullopt});
  EXPECT_FALSE(view->diskSlider()->isVisible());
  EXPECT_EQ(view->diskFooter()->text(), "Currently using 2 GB");
}

TEST_F(PerformanceSettingsViewTest, DraggingPastEitherEndSendsOnlyValuesOnTheGrid) {
  open(busySample(0, 0), DiskCacheUsage{.bytesUsed = 0, .fileCount = 0, .volumeCapacityBytes = 1000 * GiB});
  takeActions();
  QSlider* slider = view->diskSlider()->slider();
  // Held down, the slider reports drags, and the commit is expected on release. The moves below
  // therefore count as one drag with a single commit.
  slider->setSliderDown(true);
  // Between 5 and 100 GiB there are 95 / 5 = 19 intervals, so 40 steps of one interval run into
  // the end from any start.
  for (int i = 0; i < 40; ++i) slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  for (int i = 0; i < 40; ++i) slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
  slider->triggerAction(QAbstractSlider::SliderToMaximum);
  slider->setSliderDown(false);
  std::vector<std::int64_t> sent;
  int commits = 0;
  for (const PerformanceF::Action& action : takeActions()) {
    if (const auto* dragged = std::get_if<PerformanceF::diskSizeDragged>(&action)) sent.push_back(dragged->bytes);
    if (std::holds_alternative<PerformanceF::diskSizeCommitted>(action)) ++commits;
  }
  ASSERT_FALSE(sent.empty());
  // Each dragged value is checked, not just the last: 55 GiB leaves remainder 0, 52 GiB would
  // leave 2 GiB.
  for (std::int64_t bytes : sent) {
    EXPECT_GE(bytes, 5 * GiB);
    EXPECT_LE(bytes, 100 * GiB);
    EXPECT_EQ(bytes % (5 * GiB), 0) << bytes;
  }
  EXPECT_EQ(sent.back(), 100 * GiB);
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(store->state().diskSize.get(), 100 * GiB);
  EXPECT_EQ(view->diskSlider()->label()->text(), "Max 100 GB");
}

TEST_F(PerformanceSettingsViewTest, AKeyboardStepDragsAndCommitsAtOnce) {
  open(busySample(0, 0), std::nullopt);
  takeActions();
  view->concurrencySlider()->slider()->setFocus();
  QTest::keyClick(view->concurrencySlider()->slider(), Qt::Key_Right);
  const auto actions = takeActions();
  // Asserted first, since the next lines index into the vector. A key press has no drag to end, so
  // the step from 2 to 3 sends its commit right after it.
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0], PerformanceF::Action(PerformanceF::concurrencyDragged{3}));
  EXPECT_EQ(actions[1], PerformanceF::Action(PerformanceF::concurrencyCommitted{}));
  EXPECT_EQ(store->state().concurrency.get(), 3);
  EXPECT_EQ(view->concurrencySlider()->label()->text(), "Max 3 images at a time");
}

// Six notches of the wheel over the pane, the way to its bottom: no slider
// or menu moves until one is clicked or focused, each leaves the wheel to
// the pane around it (an ignored wheel event goes on to the parents); then
// the wheel steps the focused slider. The settings view does the same for
// every pane it shows.
TEST_F(PerformanceSettingsViewTest, TheWheelIsLeftToThePaneUntilASliderHasTheFocus) {
  open(busySample(0, 0), DiskCacheUsage{.bytesUsed = 2 * GiB, .fileCount = 1, .volumeCapacityBytes = 500 * GiB});
  takeWheelOnlyWhenFocused(view.get());
  int chosenFiles = 0;
  // Counts dialogs instead of opening one: a wheel that ran through the menu could reach its last
  // entry and ask for a file.
  view->chooseProfileFile = [&](QWidget*) {
    ++chosenFiles;
    return QString();
  };
  // Low enough that the content overflows; the assertion below guards this, because a pane that
  // can't scroll would prove little.
  view->resize(640, 260);
  QCoreApplication::processEvents();
  auto* scroll = view->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the pane does not scroll at this height";

  takeActions();
  ASSERT_TRUE(view->diskSlider()->isVisible());
  for (QSlider* slider :
       {view->concurrencySlider()->slider(), view->memorySlider()->slider(), view->diskSlider()->slider()}) {
    // StrongFocus takes the focus by Tab and click; WheelFocus would also take it by wheel and
    // undo the rule under test.
    EXPECT_EQ(slider->focusPolicy(), Qt::StrongFocus);
    const int before = slider->value();
    for (int notch = 0; notch < 6; ++notch) EXPECT_FALSE(testing::wheelNotch(slider)) << "the slider kept the wheel";
    EXPECT_EQ(slider->value(), before);
  }
  auto* profile = view->findChild<QComboBox*>();
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->focusPolicy(), Qt::StrongFocus);
  const int shown = profile->currentIndex();
  const std::string storedProfile = store->state().displayColorProfile.get();
  // Both directions are tried, 120 being one notch in Qt: a menu on its first entry can't go
  // further up, so one direction alone could pass for no reason.
  for (const int delta : {-120, 120})
    for (int notch = 0; notch < 6; ++notch) EXPECT_FALSE(testing::wheelNotch(profile, delta)) << "the menu kept the wheel";
  EXPECT_EQ(profile->currentIndex(), shown);
  EXPECT_EQ(chosenFiles, 0);
  EXPECT_EQ(store->state().displayColorProfile.get(), storedProfile);
  EXPECT_TRUE(takeActions().empty());

  QSlider* focused = view->concurrencySlider()->slider();
  focused->setFocus();
  const int before = focused->value();
  EXPECT_TRUE(testing::wheelNotch(focused));
  EXPECT_NE(focused->value(), before);
  EXPECT_FALSE(takeActions().empty());
}

TEST_F(PerformanceSettingsViewTest, ClearingTheDiskAsksFirstAndCancelSendsNoConfirmation) {
  open(busySample(0, 0), std::nullopt);
  takeActions();
  view->clearDiskButton()->click();
  auto* box = qobject_cast<QMessageBox*>(view->alert());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Empty the disk cache?");
  QStringList buttons;
  QAbstractButton* cancel = nullptr;
  // Finds the buttons by title, as their order in a message box depends on the platform.
  for (QAbstractButton* button : box->buttons()) {
    buttons << button->text();
    if (button->text() == "Cancel") cancel = button;
  }
  EXPECT_TRUE(buttons.contains("Empty Cache"));
  ASSERT_NE(cancel, nullptr);
  testing::grab(box, "performance-pane-alert");
  cancel->click();
  QCoreApplication::processEvents();
  for (const PerformanceF::Action& action : takeActions()) {
    // Cancelling may still send this action, but the test accepts it only as a dismissal.
    if (const auto* confirm = std::get_if<PerformanceF::confirmClearDisk>(&action)) {
      EXPECT_TRUE(confirm->action.isDismiss());
    }
  }
  EXPECT_FALSE(store->state().confirmClearDisk.has_value());
}

}  // namespace
}  // namespace pelora
