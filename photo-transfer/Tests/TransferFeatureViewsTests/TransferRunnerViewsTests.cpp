// A running transfer drawn offscreen: the header's lines and keys, the rows
// of finished files, the log of the newest 100 with its Show in File Manager,
// what a finished run did not copy, and the runner view that starts its copy
// once however often it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <mutex>
#include <thread>

#include "Concurrency/Cancellation.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TransferFeatureViews/Internal/ThumbnailView.h"
#include "TransferFeatureViews/TransferEntryView.h"
#include "TransferFeatureViews/TransferHeaderView.h"
#include "TransferFeatureViews/TransferRunnerViews.h"
#include "TransferFeatureViews/TransferStyles.h"
#include "TransferModel/TransferClient.h"

namespace pelora {
namespace {

using R = TransferRunnerFeature;
using Outcome = DestinationCopyResult::Outcome;
using Verdict = FileDelivery::Verdict;

// The statics outlive the call because QApplication keeps references to argc and argv for as long
// as it lives. An application that already exists in the process is reused, since Qt allows just
// one, and it is never deleted here.
QApplication& runnerApplication() {
  static int argc = 1;
  static char name[] = "TransferFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  // Qt reads this variable while the application is constructed, so it has to be set first. A
  // platform already chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                         ? qobject_cast<QApplication*>(QCoreApplication::instance())
                         : new QApplication(argc, argv);
  return *app;
}

// Pumps events until `done` holds, at most five seconds.
template <class Done>
bool settleRunner(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // One more pass delivers what the last step queued, such as a repaint. The condition is then
  // asked again, so the result describes the state after this pass, and a timeout comes back as
  // false for the caller's ASSERT.
  QApplication::processEvents();
  return done();
}

// Renders the widget whether or not an image is wanted, so the paint code runs in every test that
// calls this. The picture is written when PELORA_TEST_IMAGES names a folder.
void saveRunner(QWidget& widget, const char* name) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  widget.render(&image);
  if (const char* folder = std::getenv("PELORA_TEST_IMAGES")) image.save(QString(folder) + "/" + name);
}

const TransferRunID runID{UUID::fromInteger(1)};
const SourceRoot kRunnerCard = SourceRoot::folder(RootURL::fromFileSystemPath("/media/jo/CARD"));
// The last folder of each root is what the rows print, so the expected texts below begin with
// "Photos/" and "Mirror/".
const RootURL first = RootURL::fromFileSystemPath("/media/jo/Backup/Photos");
const RootURL second = RootURL::fromFileSystemPath("/media/jo/Mirror");

// The index matters just when no name is given: 3 alone gives DCIM/IMG_3.RAF, while 3 with
// "DSCF1280.RAF" gives DCIM/DSCF1280.RAF. Equal arguments give equal files, which lets the tests
// compare by value.
SourceFile runnerFileAt(int i, const std::string& name = "") {
  return {kRunnerCard, *RelativeURL::fromPath("DCIM/" + (name.empty() ? "IMG_" + std::to_string(i) + ".RAF" : name)), 100,
          std::nullopt};
}
FileDelivery::Destination copyIn(const RootURL& root, const std::string& path, Outcome outcome) {
  return {root, *RelativeURL::fromPath(path), std::move(outcome), std::nullopt};
}
FileDelivery deliveryOf(const SourceFile& file, Verdict verdict, std::vector<FileDelivery::Destination> to = {}) {
  return {runID, file, std::nullopt, std::move(to), std::move(verdict)};
}
// A run surveyed with files 0 to files - 1 whose log is still empty; tests add entries directly or
// send finished events.
R::State runnerOf(int files) {
  std::vector<SourceFile> included;
  for (int i = 0; i < files; ++i) included.push_back(runnerFileAt(i));
  return R::State(runID, TransferSettings{}, TransferContext{}, SourceSurvey(kRunnerCard, included, {}, {}, {}));
}
// A run whose log holds `count` files, in the order they finished.
R::State runnerWithEntries(int count) {
  auto state = runnerOf(count);
  for (int i = 0; i < count; ++i) {
    auto delivery = deliveryOf(runnerFileAt(i), Verdict::copied(), {copyIn(first, "IMG_" + std::to_string(i) + ".RAF", Outcome::created())});
    // Entries go in oldest first and the log shows them from the other end, so with 150 entries
    // row 0 is file 149.
    state.entries.append({delivery.id(), delivery});
  }
  return state;
}

// Both closures answer with an empty optional, so tests that don't care about pictures never read
// the made-up paths.
ThumbnailClient noPictures() {
  return {[](const URL&, double) { return std::optional<Thumbnail>(); },
          [](const SourceFile&) { return std::optional<Thumbnail>(); }};
}

// One header is taken through its states in order, and the two counters run on to the end. The
// final checks therefore depend on the key presses made at the start.
TEST(TransferHeaderViewTest, TheLabelSaysWhatTheRunDoesAndTheButtonFollows) {
  runnerApplication();
  int cancels = 0, dones = 0;
  QWidget window;
  auto* header = new TransferHeaderView([&] { ++cancels; }, [&] { ++dones; }, &window);
  window.resize(500, 80);
  header->resize(500, 80);
  window.show();
  window.activateWindow();
  // Qt delivers keyboard shortcuts to the active window, so the key presses below would mean
  // nothing without this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // Before the first file: "Starting…" and Cancel, on Escape.
  EXPECT_EQ(header->firstLine()->text(), "Starting…");
  EXPECT_TRUE(header->secondLine()->isHidden());
  EXPECT_EQ(header->button()->text(), "Cancel");
  EXPECT_LE(header->progressBar()->parentWidget()->maximumWidth(), 250);
  // Return comes before Escape on purpose: afterwards there is one cancel and no done, which shows
  // that Return neither cancels nor closes a run that is under way.
  QTest::keyClick(&window, Qt::Key_Return);
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(dones, 0);

  // Without a summary the header shows the current file by its last path component, and the
  // fraction 0.4 becomes 400 on the bar.
  header->setRun(std::nullopt, 0.4, runnerFileAt(3, "DSCF1280.RAF"));
  EXPECT_EQ(header->firstLine()->text(), "DSCF1280.RAF");
  EXPECT_EQ(header->progressBar()->value(), 400);

  // The first three numbers are the files transferred, skipped and failed, as the texts show: {3,
  // 0, 2} reads 3 transferred and 2 failed. A null second text means the line must be hidden, as
  // for the cancelled run despite its skipped and failed files. The spaces at the ends of the
  // texts are part of the comparison.
  struct Case {
    TransferSummary summary;
    const char* first;
    const char* second;
  } cases[] = {
      {{3, 0, 2, 30, TransferRunStatus::completed}, "Transferred 3 files", "2 files failed. "},
      {{1, 3, 0, 30, TransferRunStatus::running}, "Transferred 1 file", " 3 files skipped."},
      {{1, 0, 0, 30, TransferRunStatus::completed}, "Transferred 1 file", nullptr},
      {{12, 1, 1, 30, TransferRunStatus::cancelled}, "Cancelled", nullptr},
      {{0, 0, 4, 0, TransferRunStatus::sourceRemoved}, "Source removed", "Transferred 0 files before it was removed"},
  };
  for (const auto& c : cases) {
    // The same header is reused, so each case also checks that nothing remains of the one before:
    // the third has to hide the line the second one showed.
    header->setRun(c.summary, 1, std::nullopt);
    EXPECT_EQ(header->firstLine()->text().toStdString(), c.first);
    EXPECT_EQ(header->secondLine()->isHidden(), c.second == nullptr) << c.first;
    if (c.second) {
      EXPECT_EQ(header->secondLine()->text().toStdString(), c.second);
    }
    // The button follows the presence of a summary, not its status: the case that is still running
    // expects Done as well.
    EXPECT_EQ(header->button()->text(), "Done");
  }
  saveRunner(window, "transfer-header-source-removed.png");
  // A run that ended without its delivery says why.
  header->setRun(TransferSummary{0, 0, 0, 0, TransferRunStatus::cancelled}, 0, std::nullopt,
                 std::string("The camera is not connected."));
  EXPECT_EQ(header->firstLine()->text(), "Transfer failed");
  EXPECT_EQ(header->secondLine()->text(), "The camera is not connected.");
  EXPECT_FALSE(header->secondLine()->isHidden());
  EXPECT_EQ(header->button()->text(), "Done");
  saveRunner(window, "transfer-header-failed.png");
  // A finished run closes on Return; Escape no longer cancels.
  QTest::keyClick(&window, Qt::Key_Escape);
  QTest::keyClick(&window, Qt::Key_Return);
  // Still the one cancel from the first Escape, so the Escape just pressed added none.
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(dones, 1);
}

TEST(TransferEntryViewTest, ARowShowsItsFileCopiesAndFailure) {
  FileDelivery hashed = deliveryOf(runnerFileAt(0), Verdict::copied(), {copyIn(first, "2026/IMG_0.RAF", Outcome::created())});
  hashed.hash = ContentHash::fromHex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // The source counts as removed here although the file was copied, which shows that the flag
  // alone does not produce a failure text.
  const TransferEntryView copied(hashed, /*isSourceRemoved=*/true);
  EXPECT_EQ(copied.status(), TransferEntryView::Status::copied);
  // The row shows the first 12 of the 64 hex digits.
  EXPECT_EQ(copied.hashText(), "e3b0c44298fc");
  EXPECT_EQ(copied.failureText(), std::nullopt);  // only a failed file says so
  EXPECT_EQ(copied.thumbnailURL()->absoluteString(), "file:///media/jo/Backup/Photos/2026/IMG_0.RAF");
  // A line is the root's last folder followed by the path inside the root: /media/jo/Backup/Photos
  // and 2026/IMG_0.RAF give Photos/2026/IMG_0.RAF. The flag and the text after it mark a problem
  // and explain it.
  EXPECT_EQ(copied.destinationLines(), (std::vector<TransferEntryView::DestinationLine>{{"Photos/2026/IMG_0.RAF", false, ""}}));

  const TransferEntryView mixed(
      deliveryOf(runnerFileAt(1), Verdict::incomplete(),
                 {copyIn(first, "IMG_1.RAF", Outcome::existingUnconfirmed()),
                  copyIn(second, "IMG_1.RAF", Outcome::differentFile()),
                  copyIn(second, "b/IMG_1.RAF", Outcome::alreadyPresent())}),
      false);
  EXPECT_EQ(mixed.status(), TransferEntryView::Status::incomplete);
  EXPECT_EQ(mixed.hashText(), std::nullopt);
  // Problems are judged per destination, not by the verdict of the file. The delivery is
  // incomplete, yet the unconfirmed and the already present copies are listed without a problem.
  EXPECT_EQ(mixed.destinationLines(),
            (std::vector<TransferEntryView::DestinationLine>{{"Photos/IMG_1.RAF", false, ""},
                                                             {"Mirror/IMG_1.RAF", true, "A different file is already there"},
                                                             {"Mirror/b/IMG_1.RAF", false, ""}}));

  // Kept beside another photo of its name: the thumbnail is its own copy.
  const TransferEntryView beside(deliveryOf(runnerFileAt(5), Verdict::incomplete(),
                                            {copyIn(first, "IMG_5.RAF", Outcome::differentFile()),
                                             copyIn(first, "IMG_5 2.RAF", Outcome::created())}),
                                 false);
  // The first destination holds somebody else's picture under that name, so the second one is
  // taken. The space in "IMG_5 2.RAF" is percent-encoded in the URL but stays a space in the
  // printed line.
  EXPECT_EQ(beside.thumbnailURL()->absoluteString(), "file:///media/jo/Backup/Photos/IMG_5%202.RAF");
  EXPECT_EQ(beside.destinationLines(),
            (std::vector<TransferEntryView::DestinationLine>{{"Photos/IMG_5.RAF", true, "A different file is already there"},
                                                             {"Photos/IMG_5 2.RAF", false, ""}}));

  // A full disk names the destination that is full.
  const TransferEntryView full(
      deliveryOf(runnerFileAt(4), Verdict::incomplete(),
                 {copyIn(first, "IMG_4.RAF", Outcome::created()),
                  copyIn(second, "IMG_4.RAF",
                         Outcome::failed(DestinationFileWriterError::writeFailed("No space left on device")))}),
      false);
  // The writer's "No space left on device" is replaced by a sentence naming the root's last
  // folder, so the user can tell which of two disks is full.
  EXPECT_EQ(full.destinationLines(),
            (std::vector<TransferEntryView::DestinationLine>{
                {"Photos/IMG_4.RAF", false, ""}, {"Mirror/IMG_4.RAF", true, "The disk of \u201CMirror\u201D is full"}}));

  const auto failed = deliveryOf(runnerFileAt(2), Verdict::failed(FileCopyError::cancelled()));
  // The same cancelled delivery reads differently depending on the flag, because losing the source
  // also ends a copy as cancelled.
  EXPECT_EQ(TransferEntryView(failed, true).failureText(), "The source was removed");
  EXPECT_EQ(TransferEntryView(failed, false).failureText(), "Cancelled");
  EXPECT_EQ(TransferEntryView(failed, false).status(), TransferEntryView::Status::failed);
  EXPECT_EQ(TransferEntryView(deliveryOf(runnerFileAt(3), Verdict::skipped()), true).status(),
            TransferEntryView::Status::skipped);

  // Without copies the thumbnail square stays empty: no placeholder, nothing.
  const TransferEntryView bare(failed, false);
  EXPECT_EQ(bare.thumbnailURL(), std::nullopt);
  // The checks above need no application; drawing text does, because Qt's fonts depend on one.
  runnerApplication();
  // The height is rounded up so that a fractional last line of pixels is not cut off. On the white
  // background, any pixel of another colour counts as painted.
  QImage image(400, static_cast<int>(std::ceil(bare.height())), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    // The inner scope ends the painter before the image's pixels are read.
    QPainter painter(&image);
    bare.paint(painter, QRectF(image.rect()), TransferStyles::light(), Qt::gray, nullptr);
  }
  const QRect square = TransferEntryView::thumbnailRect(QRectF(image.rect())).toRect();
  EXPECT_EQ(square.size(), QSize(40, 40));
  int marked = 0;
  // The bounds use <= because QRect's bottom() and right() are the last pixels inside, so the
  // loops visit 40 by 40, or 1600 pixels.
  for (int y = square.top(); y <= square.bottom(); ++y)
    for (int x = square.left(); x <= square.right(); ++x) marked += image.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_EQ(marked, 0);
  // Beside it the text is drawn.
  int drawn = 0;
  // Counting starts at x = 60 to stay clear of the thumbnail. The threshold is low so that
  // different fonts do not decide the result.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 60; x < image.width(); ++x) drawn += image.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(drawn, 50);
}

TEST(TransferEntryViewTest, RevealInFileManagerRevealsTheFirstCopyInPlace) {
  EXPECT_EQ(revealedCopy(deliveryOf(runnerFileAt(0), Verdict::incomplete(),
                                    {copyIn(first, "IMG_0.RAF", Outcome::failed(DestinationFileWriterError::abandoned())),
                                     copyIn(second, "x/IMG 0.RAF", Outcome::created())}))
                ->absoluteString(),
            "file:///media/jo/Mirror/x/IMG%200.RAF");
  // A different file and an abandoned write are both no copy of ours, so there is nothing to
  // reveal. The same holds below for a delivery without destinations.
  EXPECT_EQ(revealedCopy(deliveryOf(runnerFileAt(0), Verdict::incomplete(),
                                    {copyIn(first, "IMG_0.RAF", Outcome::differentFile()),
                                     copyIn(second, "IMG_0.RAF", Outcome::failed(DestinationFileWriterError::abandoned()))})),
            std::nullopt);
  EXPECT_EQ(revealedCopy(deliveryOf(runnerFileAt(0), Verdict::failed(FileCopyError::cancelled()))), std::nullopt);
}

// A log view on a live store, shown in its own window. The order of the members matters: they are
// destroyed in reverse, so the view goes first, then the store, and the loader the view points to
// goes last.
struct Log {
  ThumbnailLoader loader;
  std::shared_ptr<std::vector<URL>> shown = std::make_shared<std::vector<URL>>();
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::unique_ptr<Store<R>> store;
  std::unique_ptr<TransferLogsView> view;
  explicit Log(R::State state, ThumbnailClient pictures = noPictures(),
               std::optional<std::chrono::milliseconds> dwell = std::nullopt)
      : loader(std::move(pictures)) {
    runnerApplication();
    store = std::make_unique<Store<R>>(std::move(state), R{}, [this](DependencyValues& values) {
      values.set<MainQueueKey>(QtMainQueue::make());
      // Records the URLs instead of opening a file manager. The closure holds its own shared
      // pointers to the list and the mutex, and the lock covers calls from another thread.
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{[shown = shown, mutex = mutex](std::vector<URL> urls) {
        std::lock_guard lock(*mutex);
        shown->insert(shown->end(), urls.begin(), urls.end());
      }});
    });
    view = std::make_unique<TransferLogsView>(store->view(), nullptr, &loader);
    // Set before the view is shown, so the first rows on screen already wait this long before they
    // ask for pictures. Without a value the view keeps its own dwell.
    if (dwell) view->setThumbnailDwell(*dwell);
    view->resize(600, 400);
    view->show();
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a
    // constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  std::vector<URL> revealed() const {
    std::lock_guard lock(*mutex);
    return *shown;
  }
};

TEST(TransferLogsViewTest, TheLogShowsTheNewestHundredFiles) {
  Log log(runnerWithEntries(150));
  auto* rows = log.view->rows();
  // With 150 entries the rows run from file 149 down to file 50.
  ASSERT_EQ(rows->rowCount(), 100);
  EXPECT_EQ(rows->element(0)->delivery.file, runnerFileAt(149));
  EXPECT_EQ(rows->element(99)->delivery.file, runnerFileAt(50));
  // Rows are painted, not built: no widget per file.
  EXPECT_LT(log.view->findChildren<QWidget*>().size(), 10);
  saveRunner(*log.view, "transfer-log.png");

  // One more file: it comes first and the hundredth drops out of sight.
  const auto newest = deliveryOf(runnerFileAt(150), Verdict::copied(), {copyIn(first, "IMG_150.RAF", Outcome::created())});
  log.store->send(R::event{TransferEvent::finished(newest)});
  ASSERT_TRUE(settleRunner([&] { return rows->element(0)->delivery.file == runnerFileAt(150); }));
  EXPECT_EQ(rows->rowCount(), 100);
  EXPECT_EQ(rows->element(99)->delivery.file, runnerFileAt(51));
  // The limit of 100 belongs to the rows; the state keeps every entry, now 151.
  EXPECT_EQ(log.store->state().entries.size(), 151u);
  for (int row = 0; row < 100; ++row) EXPECT_FALSE(rows->element(row)->isSourceRemoved);

  // A run that ended with its source removed flags its top row only.
  log.store->send(R::event{TransferEvent::delivered({runID, {runID, {}}, {}, TransferRunStatus::sourceRemoved})});
  ASSERT_TRUE(settleRunner([&] { return rows->element(0)->isSourceRemoved; }));
  for (int row = 1; row < 100; ++row) EXPECT_FALSE(rows->element(row)->isSourceRemoved);
}

// Two calls with the same index give equal deliveries, so a test can compare a row with
// finishedAt(i) instead of keeping what it sent.
FileDelivery finishedAt(int i) {
  return deliveryOf(runnerFileAt(i), Verdict::copied(), {copyIn(first, "IMG_" + std::to_string(i) + ".RAF", Outcome::created())});
}
std::string copyTextOf(int i) { return revealedCopy(finishedAt(i))->absoluteString(); }

// A picture client that records the files it is asked for and, while held,
// keeps each request until it is cancelled or let go.
struct Pictures {
  // The state sits behind shared pointers because the client's closure copies them, and a read on
  // another thread may still use them after this object is gone.
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::vector<std::string>> cancelled = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(false);
  // Lets go of reads that are still waiting, so that their loop ends.
  ~Pictures() { *held = false; }
  ThumbnailClient client() const {
    ThumbnailClient client = noPictures();
    client.thumbnail = [mutex = mutex, asked = asked, cancelled = cancelled, held = held](const URL& url, double) {
      {
        // Recorded before the wait, so a test sees a held request at once. The lock ends with this
        // block; kept during the wait, it would block the other reads and the test's own look at
        // the list.
        std::lock_guard lock(*mutex);
        asked->push_back(url.absoluteString());
      }
      while (*held && !isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (isCancelled()) {
        std::lock_guard lock(*mutex);
        cancelled->push_back(url.absoluteString());
      }
      // A cancelled read returns a picture too. That lets a test check that the loader does not
      // keep the result of a withdrawn request.
      Bitmap bitmap(PixelFormat::rgba8, 4, 4);
      return std::optional<Thumbnail>(Thumbnail{std::make_shared<const Bitmap>(std::move(bitmap))});
    };
    return client;
  }
  std::vector<std::string> askedFor() const {
    std::lock_guard lock(*mutex);
    return *asked;
  }
  std::vector<std::string> cancelledFor() const {
    std::lock_guard lock(*mutex);
    return *cancelled;
  }
};

// Takes a copy and sorts it, for lists whose order depends on threads. Duplicates stay, so a file
// asked for twice still makes a comparison fail.
std::vector<std::string> sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The copies the rows on screen show, and whether each has its picture.
std::vector<std::string> copiesOnScreen(const TransferLogsView& view) {
  std::vector<std::string> copies;
  // The copy is dereferenced unchecked, so every row on screen must have one in place, as
  // deliveries from finishedAt do.
  for (int row : view.rowsOnScreen()) copies.push_back(revealedCopy(view.rows()->element(row)->delivery)->absoluteString());
  return copies;
}
bool everyRowOnScreenHasItsPicture(const TransferLogsView& view, ThumbnailLoader& loader) {
  for (int row : view.rowsOnScreen()) {
    auto kept = loader.cached(ThumbnailSource::file(*revealedCopy(view.rows()->element(row)->delivery)));
    // Two cases count as not there yet: no answer kept for this file, and a kept answer that holds
    // no picture.
    if (!kept || !*kept) return false;
  }
  // An empty screen is false; otherwise the loop would have nothing to reject and a waiting test
  // would go on too early.
  return !view.rowsOnScreen().empty();
}

TEST(TransferLogsViewTest, FilesFinishingFasterThanFramesAskPicturesOnlyOfTheRowsThatStay) {
  Pictures pictures;
  // A dwell no pause of a busy machine between two bursts reaches.
  Log log(runnerOf(3000), pictures.client(), std::chrono::milliseconds(1000));
  auto* rows = log.view->rows();
  int insertions = 0;
  QObject::connect(rows, &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
  QElapsedTimer feeding;
  feeding.start();
  // Each burst pushes more rows than the screen holds.
  for (int i = 0; i < 3000;) {
    // 75 bursts of 40 files with one round of events after each. Fewer than 20 rows fit on the
    // screen, as checked below, so a burst replaces all that was visible.
    for (int k = 0; k < 40; ++k, ++i) log.store->send(R::event{TransferEvent::finished(finishedAt(i))});
    QApplication::processEvents();
  }
  const qint64 fed = feeding.elapsed();
  EXPECT_TRUE(pictures.askedFor().empty()) << "rows flashing by asked for " << pictures.askedFor().size() << " pictures";

  // The last state is shown, and the rows changed at most once a frame.
  ASSERT_TRUE(settleRunner([&] { return rows->rowCount() > 0 && rows->element(0)->delivery == finishedAt(2999); }));
  EXPECT_EQ(rows->element(99)->delivery, finishedAt(2900));
  // One show per elapsed interval, plus two for the show at the start and the one at the end. With
  // an interval of 50 ms, for example, 420 ms would allow 8 + 2 = 10. The time is read again here
  // because rows may also have changed while settling.
  EXPECT_LE(insertions, feeding.elapsed() / RunnerPacing::interval.count() + 2) << "fed in " << fed << " ms";

  // At rest every row on screen gets its picture, asked for once.
  ASSERT_TRUE(settleRunner([&] { return everyRowOnScreenHasItsPicture(*log.view, log.loader); }));
  const auto onScreen = copiesOnScreen(*log.view);
  // The range is wide because the height of a row depends on the fonts of the machine.
  EXPECT_GE(onScreen.size(), 3u);
  EXPECT_LT(onScreen.size(), 20u);
  EXPECT_EQ(onScreen.front(), copyTextOf(2999));
  // Equal lists mean that the rows on screen were asked for once each and that none of the files
  // that flashed by was asked for.
  EXPECT_EQ(sorted(pictures.askedFor()), sorted(onScreen));
  EXPECT_EQ(log.view->requestCount(), 0u);
}

TEST(TransferLogsViewTest, RowsLeavingTheScreenWithdrawTheirRequests) {
  Pictures pictures;
  *pictures.held = true;
  // The client is already holding when the log is built, so no read can finish before the test
  // looks. Files 0 to 29 are in the log, with 29 on top.
  auto state = runnerOf(100);
  for (int i = 0; i < 30; ++i) state.entries.append({finishedAt(i).id(), finishedAt(i)});
  Log log(std::move(state), pictures.client(), std::chrono::milliseconds(50));
  // This local and `second` below hide the roots of the same names; they hold the URLs of the
  // copies on screen before and after the push.
  const auto first = copiesOnScreen(*log.view);
  ASSERT_FALSE(first.empty());
  // The rows that stay get their requests, all under way.
  ASSERT_TRUE(settleRunner([&] { return log.view->requestCount() == first.size(); }));
  // As many reads run as there are requests, so none is waiting in a queue.
  EXPECT_EQ(log.loader.runningCount(), first.size());

  // Newer files push every one of them off the screen: their requests go.
  for (int i = 30; i < 60; ++i) log.store->send(R::event{TransferEvent::finished(finishedAt(i))});
  ASSERT_TRUE(settleRunner([&] { return log.view->rows()->element(0)->delivery == finishedAt(59); }));
  const auto second = copiesOnScreen(*log.view);
  for (const auto& copy : second) EXPECT_EQ(std::count(first.begin(), first.end(), copy), 0) << copy;
  // At most, not exactly: the new rows may still be within their 50 ms dwell and not have asked
  // yet.
  EXPECT_LE(log.view->requestCount(), second.size());
  EXPECT_EQ(log.loader.runningCount(), log.view->requestCount());
  // Every withdrawn request of a started read sees its cancellation.
  ASSERT_TRUE(settleRunner([&] {
    // A request withdrawn before its read began never reached the client, so cancellation is
    // demanded just of the copies that were asked for.
    const auto asked = pictures.askedFor();
    const auto gone = pictures.cancelledFor();
    for (const auto& copy : first)
      if (std::count(asked.begin(), asked.end(), copy) && !std::count(gone.begin(), gone.end(), copy)) return false;
    return true;
  }));
  // The client did return a picture for these reads, so an entry in the cache would mean that a
  // cancelled result was kept.
  for (const auto& copy : first) EXPECT_FALSE(log.loader.cached(ThumbnailSource::file(*URL::fromString(copy)))) << copy;

  // Let go, the rows now on screen get their pictures; hidden, the log asks nothing.
  *pictures.held = false;
  ASSERT_TRUE(settleRunner([&] { return everyRowOnScreenHasItsPicture(*log.view, log.loader); }));
  *pictures.held = true;
  log.store->send(R::event{TransferEvent::finished(finishedAt(60))});
  // Hidden straight after the event, before the new top row can have stayed its 50 ms.
  log.view->hide();
  ASSERT_TRUE(settleRunner([&] { return log.view->rows()->element(0)->delivery == finishedAt(60); }));
  // Three times the dwell, so a hidden log that still asked would have done so by now. The client
  // holds again, so such a request would show in the counts.
  QTest::qWait(150);
  EXPECT_EQ(log.view->requestCount(), 0u);
  EXPECT_EQ(log.loader.runningCount(), 0u);
}

TEST(RunnerPacingTest, ChangesAreShownAtMostOncePerIntervalAndTheLastAlways) {
  runnerApplication();
  QObject owner;
  int version = 0, shownVersion = -1, shows = 0;
  RunnerPacing pacing(&owner, [&] {
    // Copies the version at the moment of showing, which tells the test which change reached the
    // screen and not merely that something was shown.
    shownVersion = version;
    ++shows;
  });
  // The first change of a quiet spell shows at once.
  ++version;
  pacing.changed();
  // No events ran since the change, so the first show happens inside changed() itself.
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(shownVersion, 1);
  QElapsedTimer changing;
  changing.start();
  while (changing.elapsed() < 300) {
    for (int k = 0; k < 10; ++k) {
      ++version;
      pacing.changed();
    }
    QApplication::processEvents();
  }
  EXPECT_LE(shows, changing.elapsed() / RunnerPacing::interval.count() + 2);
  // Makes sure there were far more changes than shows could account for; otherwise the limit above
  // would prove little.
  EXPECT_GE(version, 100);
  // The last changes may still be waiting for their interval. Once nothing is pending, the version
  // shown has to be the newest.
  ASSERT_TRUE(settleRunner([&] { return !pacing.isPending(); }));
  EXPECT_EQ(shownVersion, version);
  // Quiet again: the next change shows at once.
  QTest::qWait(static_cast<int>(RunnerPacing::interval.count()) * 2);
  ++version;
  const int before = shows;
  pacing.changed();
  EXPECT_EQ(shows, before + 1);
  EXPECT_EQ(shownVersion, version);
}

TEST(TransferLogsViewTest, TheContextMenuRevealsTheFirstCopyInPlace) {
  auto state = runnerOf(2);
  const auto placed = deliveryOf(runnerFileAt(0), Verdict::incomplete(),
                                 {copyIn(first, "IMG_0.RAF", Outcome::failed(DestinationFileWriterError::abandoned())),
                                  copyIn(second, "2026/IMG_0.RAF", Outcome::created())});
  const auto refused = deliveryOf(runnerFileAt(1), Verdict::incomplete(),
                                  {copyIn(first, "IMG_1.RAF", Outcome::differentFile())});
  // Not const, because its hash is set afterwards; this is why the loop below casts its address to
  // the pointer type of the others.
  auto failed = deliveryOf(runnerFileAt(2, "A_very_long_file_name_of_a_camera_that_names_files_at_length_0002.RAF"),
                           Verdict::failed(FileCopyError::sourceUnstable(runnerFileAt(2).url())));
  failed.hash = ContentHash::fromHex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const auto full = deliveryOf(runnerFileAt(3), Verdict::incomplete(),
                               {copyIn(first, "IMG_3.RAF", Outcome::created()),
                                copyIn(second, "2026/IMG_3.RAF",
                                       Outcome::failed(DestinationFileWriterError::writeFailed("No space left on device")))});
  // Shown newest first: refused, placed, failed, full.
  for (const FileDelivery* delivery : {&full, static_cast<const FileDelivery*>(&failed), &placed, &refused})
    state.entries.append({delivery->id(), *delivery});
  Log log(state);
  saveRunner(*log.view, "transfer-log-problems.png");
  // The caller owns the menu it gets. Row 0 is the refused file, which has no copy of its own in
  // place, so the menu exists but is empty.
  std::unique_ptr<QMenu> none(log.view->contextMenu(0));
  EXPECT_TRUE(none->actions().isEmpty());
  std::unique_ptr<QMenu> menu(log.view->contextMenu(1));
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), "Show in File Manager");
  menu->actions()[0]->trigger();
  // The action's effect reaches the recorder by way of the store, so events are pumped until it
  // arrives.
  ASSERT_TRUE(settleRunner([&] { return !log.revealed().empty(); }));
  EXPECT_EQ(log.revealed(), std::vector<URL>{URL::fromString("file:///media/jo/Mirror/2026/IMG_0.RAF").value()});
}

// A copy whose events the test yields, counting its calls.
struct Copies {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  AsyncStream<TransferEvent>::Continuation feed;
  std::shared_ptr<std::optional<AsyncStream<TransferEvent>>> stream;
  // Hands one pair to the private constructor, so that the feed and the stream are two ends of the
  // same channel.
  Copies() : Copies(AsyncStream<TransferEvent>::makeStream()) {}
  void install(DependencyValues& values) const {
    auto client = TransferClient::testValue();
    client.copy = [calls = calls, stream = stream](const CopyRequest&, const TransferClient::Ledger&) {
      ++*calls;
      // The first call takes the stream and empties the slot. A later call gets a stream that has
      // already finished, so a mistaken second copy shows in the count and does not hang the test.
      if (!*stream) return AsyncStream<TransferEvent>::finished();
      auto taken = std::move(**stream);
      stream->reset();
      return taken;
    };
    values.set<TransferClient>(client);
    values.set<MainQueueKey>(QtMainQueue::make());
  }

 private:
  explicit Copies(AsyncStream<TransferEvent>::Pair pair)
      : feed(pair.continuation),
        stream(std::make_shared<std::optional<AsyncStream<TransferEvent>>>(std::move(pair.stream))) {}
};

TEST(TransferRunProblemsViewTest, AFinishedRunThatLeftFilesBehindSaysHowManyAndWhy) {
  runnerApplication();
  // Eight files copied without trouble, then one failed and one kept under a new name; the eight
  // must not appear in the texts.
  auto state = runnerWithEntries(8);
  auto failed = deliveryOf(runnerFileAt(8, "IMG_103.JPG"),
                           Verdict::failed(FileCopyError::sourceUnreadable(runnerFileAt(8).url(), "Input/output error")));
  state.entries.append({failed.id(), failed});
  auto beside = deliveryOf(runnerFileAt(9), Verdict::incomplete(),
                           {copyIn(first, "IMG_9.RAF", Outcome::differentFile()),
                            copyIn(first, "IMG_9 2.RAF", Outcome::created())});
  state.entries.append({beside.id(), beside});
  Store<R> store(state);
  QWidget window;
  window.resize(500, 160);
  auto* view = new TransferRunProblemsView(store.view(), &window);
  view->setGeometry(10, 0, 480, 160);
  window.show();
  // Under way it says nothing.
  EXPECT_TRUE(view->isHidden());
  EXPECT_TRUE(view->texts().isEmpty());

  store.send(R::event{TransferEvent::delivered(TransferDelivery{runID, TransferOpened{runID, {}}, {},
                                                                TransferRunStatus::completed})});
  // Checked without pumping events, so the view has to follow the store within send().
  EXPECT_FALSE(view->isHidden());
  // Each headline is followed by its reasons with the file names. The renamed file counts as
  // copied, so the first headline says 1 and not 2.
  EXPECT_EQ(view->texts(), (QStringList{"1 file was not copied", "Input/output error: IMG_103.JPG",
                                        "1 file was copied under a new name",
                                        "A different file is already there: IMG_9.RAF as IMG_9 2.RAF"}));
  QApplication::processEvents();
  saveRunner(window, "transfer-run-problems.png");
}

TEST(TransferRunnerViewTest, ShowingAgainKeepsTheSameRunGoing) {
  runnerApplication();
  Copies copies;
  // The store's closure refers to `copies`, which is therefore declared before it.
  Store<R> store(runnerOf(3), R{}, [&](DependencyValues& values) { copies.install(values); });
  QWidget window;
  auto* runner = new TransferRunnerView(store.view(), &window);
  window.resize(500, 90);
  runner->resize(500, 90);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Nothing was sent by hand: showing the view is what starts the copy.
  ASSERT_TRUE(settleRunner([&] { return *copies.calls == 1; }));
  EXPECT_EQ(runner->header()->firstLine()->text(), "Starting…");

  // Hidden and shown by ordinary window handling: no second copy, and the
  // first goes on.
  window.hide();
  copies.feed.yield(TransferEvent::started(runnerFileAt(1)));
  // The state takes the event while the window is hidden, so the running copy does not hang on the
  // view being visible.
  ASSERT_TRUE(settleRunner([&] { return store.state().current == runnerFileAt(1); }));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  copies.feed.yield(TransferEvent::started(runnerFileAt(2)));
  ASSERT_TRUE(settleRunner([&] { return runner->header()->firstLine()->text() == "IMG_2.RAF"; }));
  EXPECT_TRUE(store.state().copyStarted);
  // Counted at the client, so a second start would be noticed even if the state's flag stayed the
  // same.
  EXPECT_EQ(*copies.calls, 1);
  copies.feed.finish();
}

TEST(TransferRunnerViewTest, CancelAsksAndContinuingClosesTheQuestion) {
  runnerApplication();
  Copies copies;
  Store<R> store(runnerOf(3), R{}, [&](DependencyValues& values) { copies.install(values); });
  QWidget window;
  auto* runner = new TransferRunnerView(store.view(), &window);
  window.resize(500, 90);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  runner->header()->button()->click();
  // The click by itself cancels nothing; it puts the question into the state, and the view answers
  // with a message box.
  ASSERT_TRUE(settleRunner([&] { return runner->cancelConfirmation() != nullptr; }));
  auto* box = qobject_cast<QMessageBox*>(runner->cancelConfirmation());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Cancel Transfer?");
  EXPECT_EQ(box->informativeText(), "The files already on disk are not affected.");
  QAbstractButton* keep = nullptr;
  QStringList labels;
  // The button is looked up by its label and the labels are sorted, because QMessageBox arranges
  // its buttons differently from platform to platform.
  for (auto* button : box->buttons()) {
    labels << button->text();
    if (button->text() == "Continue Transfer") keep = button;
  }
  labels.sort();
  EXPECT_EQ(labels, (QStringList{"Cancel Transfer", "Continue Transfer"}));
  ASSERT_NE(keep, nullptr);
  keep->click();
  // Both sides have to let go: the question in the state and the box in the view.
  ASSERT_TRUE(settleRunner([&] { return !store.state().cancelConfirmation && runner->cancelConfirmation() == nullptr; }));
  // The copy goes on.
  copies.feed.yield(TransferEvent::started(runnerFileAt(0)));
  // An event that still arrives after the answer shows that asking did not stop the stream.
  ASSERT_TRUE(settleRunner([&] { return store.state().current == runnerFileAt(0); }));
  copies.feed.finish();
}

}  // namespace
}  // namespace pelora
