#include "ProjectApp/AppDelegate.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QPalette>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "CatalogDatabase/Schema.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskPool.h"
#include "DamagedDatabaseFiles/SetAsideDatabases.h"
#include "Database/DefaultDatabase.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "DocumentArchitecture/DocumentController.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "MenuSupport/MenuSupport.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "PaintingThreads/PaintingThreads.h"
#include "PeloraStyles/ApplicationIcon.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectApp/AppClient.h"
#include "ProjectApp/AppDocumentController.h"
#include "ProjectApp/ClosingWrites.h"
#include "ProjectApp/LaunchArguments.h"
#include "ProjectApp/ProcessExit.h"
#include "ProjectApp/ProjectDocument.h"
#include "ProjectApp/SingleInstance.h"
#include "ProjectApp/WindowHandOver.h"
#include "ProjectStorageClient/Client.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "SQLiteUndo/UndoEngine.h"
#include "SettingsModel/PreferenceKeys.h"
#include "SettingsModel/SettingsDatabase.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"
#include "TransferCore/StagedFileSweep.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TransferWindowFeature/TransferWindowController.h"

namespace pelora {

namespace {

AppDelegate* currentDelegate = nullptr;
std::unique_ptr<Store<AppFeature>> globalStore;

const Logger& delegateLogger() {
  static const Logger instance("AppFeature");
  return instance;
}

// Runs `work` on the main thread, waiting for it when called from elsewhere.
template <class F>
auto onMainThread(F work) -> decltype(work()) {
  if (!qApp || QThread::currentThread() == qApp->thread()) return work();
  using R = decltype(work());
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
  } else {
    R result{};
    QMetaObject::invokeMethod(qApp, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
  }
}

AppDocumentController* appDocumentController() {
  return dynamic_cast<AppDocumentController*>(DocumentController::shared());
}

AppClient liveAppClient() {
  return {
      .closeAllDocumentsAndAuxiliaryWindows =
          [] {
            onMainThread([] {
              if (auto* controller = DocumentController::shared()) {
                auto documents = controller->documents();
                for (const auto& document : documents) document->close();
              }
              if (auto* delegate = AppDelegate::current(); delegate && delegate->windows) delegate->windows->closeAll();
            });
          },
      .openDocumentsCount =
          [] {
            return onMainThread([] {
              auto* controller = DocumentController::shared();
              return controller ? int(controller->documents().size()) : 0;
            });
          },
      .openDocuments =
          [](const std::vector<URL>& urls) {
            onMainThread([&] {
              auto* controller = appDocumentController();
              if (!controller) return;
              auto* delegate = AppDelegate::current();
              for (const auto& due : delegate ? delegate->handOvers().arrive(urls) : std::vector<std::vector<URL>>{urls})
                controller->openDocumentsForApplication(due);
            });
          },
      .openUntitledDocument =
          [] {
            // Begun on the main queue; the caller does not wait for it.
            QMetaObject::invokeMethod(qApp, [] {
              auto* controller = appDocumentController();
              if (!controller) return;
              try {
                controller->openUntitledProject(std::nullopt, true);
              } catch (const std::exception& error) {
                reportIssue(std::string("openUntitledDocument failed: ") + error.what());
              }
            }, Qt::QueuedConnection);
          },
      .openProjectsWindow = [] { onMainThread([] { sendApplicationAction("openProjects:"); }); },
      .openSettingsWindow = [] { onMainThread([] { sendApplicationAction("openSettings:"); }); },
      .openTransferWindow =
          [](bool open) { onMainThread([open] { sendApplicationAction(open ? "openTransfer:" : "closeTransfer:"); }); },
      .currentProjectCatalogId =
          []() -> std::optional<CatalogProject::ID> {
        return onMainThread([]() -> std::optional<CatalogProject::ID> {
          auto* controller = appDocumentController();
          if (!controller) return std::nullopt;
          auto document = controller->currentProjectDocument();
          if (!document) return std::nullopt;
          return document->catalogProjectId();
        });
      },
      .ensureProjectForHandoff = [](const TransferHandoff& handoff) -> ProjectDatabaseReference {
        std::shared_ptr<StoragePreparation> preparation;
        std::optional<ProjectDatabaseReference> prepared;
        std::exception_ptr failure;
        onMainThread([&] {
          auto* controller = appDocumentController();
          if (!controller) {
            failure = std::make_exception_ptr(MissingDocumentControllerError());
            return;
          }
          try {
            auto document = controller->ensureProjectForHandoff(handoff);
            prepared = document->databaseReference();
            preparation = document->preparation();
          } catch (...) {
            failure = std::current_exception();
          }
        });
        if (failure) std::rethrow_exception(failure);
        if (prepared) return *prepared;
        return preparation->databaseReference();
      },
      .beginTransferIntoProject =
          [](const ProjectTransferStart& start) {
            onMainThread([&] {
              if (auto* controller = appDocumentController()) controller->beginTransferIntoProject(start);
            });
          },
      .failTransferIntoProject =
          [](const ProjectTransferStart& start, const std::string& message) {
            onMainThread([&] {
              if (auto* controller = appDocumentController()) controller->failTransferIntoProject(start, message);
            });
          },
      .closeAbandonedTransferWatches =
          [](const ProjectDatabaseReference& reference, const std::set<UUID>& running) {
            onMainThread([&] {
              auto* controller = appDocumentController();
              if (!controller) return;
              if (auto document = controller->projectDocument(reference)) {
                document->closeAbandonedTransferWatches(running);
              }
            });
          },
      .saveCurrentProject =
          [] {
            onMainThread([] {
              auto* controller = appDocumentController();
              if (!controller) return;
              if (auto document = std::dynamic_pointer_cast<ProjectDocument>(
                      controller->sharedPointer(controller->currentDocument()))) {
                document->saveDocument();
              }
            });
          },
      .showOnboarding =
          [](bool show) { onMainThread([show] { sendApplicationAction(show ? "openOnboarding:" : "closeOnboarding"); }); },
  };
}

// The dark appearance, whatever the desktop's setting.
void applyDarkAppearance() {
  // Its scroll bars span whole views: drawn in bands, they wait for no
  // painting thread (PaintingThreads.h).
  QApplication::setStyle(bandedStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
  QPalette palette;
  const QColor window(40, 40, 40), base(28, 28, 28), text(230, 230, 230), disabled(120, 120, 120);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, window);
  palette.setColor(QPalette::ToolTipBase, base);
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, window);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, Qt::red);
  palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
  palette.setColor(QPalette::HighlightedText, Qt::black);
  palette.setColor(QPalette::PlaceholderText, disabled);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, disabled);
  }
  QApplication::setPalette(palette);
}

// Directories are directory URLs whether or not the path ends with "/":
// the file system says which is which.
std::vector<URL> absoluteURLs(const std::vector<std::string>& paths) {
  std::vector<URL> urls;
  for (const auto& path : paths) urls.push_back(documentURL(path));
  return urls;
}

bool hasVisibleWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->isWindow()) return true;
  }
  return false;
}

// A termination signal (the session ending, `kill`, Ctrl+C in a terminal)
// quits as the menu's Quit does, so that the projects' work is stopped and
// awaited before the process ends. The handler only writes to a pipe; the
// event loop reads it. A main thread busy with a long job reads it late, or
// never: the handler also arms a deadline, which ends the process should the
// quit not have begun by then (the quit replaces it with its own). The
// signals' former handling comes back at the end.
class QuitOnSignals {
 public:
  QuitOnSignals() {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    writer() = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
      char bytes[16];
      while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
      }
      delegateLogger().info("Quitting on a termination signal");
      setQuitCause(QuitCause::signal);
      QApplication::quit();
    });
    struct sigaction action {};
    prepareSignalExitDeadline(kSignalQuitDeadline, EXIT_FAILURE);
    action.sa_handler = [](int) {
      const char byte = 1;
      [[maybe_unused]] const auto written = ::write(writer(), &byte, 1);
      armSignalExitDeadline();
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &former_[i]);
  }
  ~QuitOnSignals() {
    if (!notifier_) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &former_[i], nullptr);
    notifier_.reset();
    writer() = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  // Time for the event loop to take the quit up after a signal.
  static constexpr std::chrono::seconds kSignalQuitDeadline{5};
  static int& writer() {
    static int descriptor = -1;
    return descriptor;
  }
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction former_[std::size(kSignals)] {};
};

// Calls `shown` once, when the first window the user can see shows, then
// goes.
class FirstShownWindow : public QObject {
 public:
  explicit FirstShownWindow(std::function<void()> shown) : QObject(qApp), shown_(std::move(shown)) {
    qApp->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && shown_ && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && hasShownWindow()) {
      qApp->removeEventFilter(this);
      std::exchange(shown_, {})();
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> shown_;
};

// From the first window shown on, every database set aside (at launch, or
// by a part opened later) is told of in the root's alert.
void tellOfSetAsideDatabasesOnceAWindowShows() {
  new FirstShownWindow([] {
    dependency<SetAsideDatabasesKey>()->deliverTo([](std::vector<SetAsideDatabase> databases) {
      QCoreApplication* application = QCoreApplication::instance();
      if (!application) return;
      QMetaObject::invokeMethod(
          application,
          [databases = std::move(databases)] {
            // Not after the windows went at the end.
            auto* delegate = AppDelegate::current();
            if (!globalStore || !delegate || !delegate->windows) return;
            appStore().send(AppFeature::databasesSetAside{databases});
          },
          Qt::QueuedConnection);
    });
  });
}

class QuitWatcher : public QObject {
 public:
  explicit QuitWatcher(AppDelegate& delegate) : delegate_(delegate) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A quit asked again while one is handled (the last window's close
    // asks for one) belongs to it.
    if (event->type() != QEvent::Quit || watched != qApp || !delegate_.windows || handling_)
      return QObject::eventFilter(watched, event);
    // The quit is under way: a signal's deadline for getting here gives
    // way to the quit's own, within which the project windows close and
    // wait for their last writes.
    if (quitCause() == QuitCause::none) setQuitCause(QuitCause::command);
    armQuitDeadline();
    delegate_.noteRestorableWindows();
    // Nobody is there to answer for a termination signal: a transfer under
    // way is not asked about (which would drop the quit until the deadline
    // ended the process with its run still open) but cancelled, as a
    // confirmed cancel ends it, and its run is closed on the way out.
    if (quitCause() == QuitCause::signal)
      if (auto* transfer = delegate_.windows->transfer()) transfer->closeWindow();
    // The auxiliary windows only hide when closed, refusing the close
    // itself; Qt stops closing windows at the first refusal and then drops
    // the quit while a window is still shown. Closed here first, they no
    // longer stand in front of the document windows.
    delegate_.windows->closeAll();
    // Qt closes the windows; one that refuses (a transfer that asks first)
    // makes it drop the quit, which is then over: the next one is taken up
    // anew, with bounds of its own.
    handling_ = true;
    QCoreApplication::sendEvent(qApp, event);
    handling_ = false;
    if (!event->isAccepted()) {
      delegateLogger().info("A window stayed open: the quit is dropped");
      dropQuitDeadline();
      if (quitCause() == QuitCause::command) setQuitCause(QuitCause::none);
    }
    return true;
  }

 private:
  AppDelegate& delegate_;
  bool handling_ = false;
};

// The toolkit reports a display that went away with this message, then ends
// the process itself with `exit` from its event loop: without the way out's
// clean-up, and tearing the statics down under the threads still running.
// The handler takes the application out its own way before that.
QtMessageHandler formerMessageHandler = nullptr;

bool reportsALostDisplay(const QString& message) {
  return message.startsWith(QLatin1String("The X11 connection broke"));
}

void onToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (formerMessageHandler) formerMessageHandler(type, context, message);
  if (!reportsALostDisplay(message)) return;
  if (qApp && QThread::currentThread() == qApp->thread()) {
    if (auto* delegate = AppDelegate::current()) delegate->applicationDidLoseDisplay();
    return;  // no application to take out: the toolkit's end it is
  }
  // Told on another thread (the toolkit's connection to the display is read
  // there too): the main thread hears of it at its next turn of the event
  // loop and leaves; this thread must not go on to the toolkit's `exit`.
  // Should the main thread not get there, the deadline ends the process.
  armSignalExitDeadline();
  for (;;) ::pause();
}

}  // namespace

Store<AppFeature>& appStore() {
  if (!globalStore) globalStore = std::make_unique<Store<AppFeature>>(AppFeature::State());
  return *globalStore;
}

AppDelegate::AppDelegate() {
  if (!currentDelegate) currentDelegate = this;
}

AppDelegate::~AppDelegate() {
  if (currentDelegate == this) currentDelegate = nullptr;
}

AppDelegate* AppDelegate::current() { return currentDelegate; }

void prepareDependencies() {
  // (a) The default database code uses when it names none.
  Database defaultDatabase = Database::inMemory();
  registerLiveValue<DefaultDatabaseKey>([defaultDatabase] { return defaultDatabase; });
  // (b) Undoable writes outside a project go to an engine that tracks nothing.
  UndoEngine engine(defaultDatabase, {}, {});
  registerLiveValue<UndoEngine>([engine] { return engine; });
  // (c, d) Whether this installation was used before decides, once, how the
  // number row and repeated assignments behave. Both tests precede the
  // opening of the settings database.
  const bool createsSettings = !settingsDatabaseExists();
  setNumberRowModeOnce(!createsSettings);
  setToggleOnRepeatOnce(!createsSettings);
  // (e) settings, (f) catalog, (g) transfer ledger.
  Database settings = openSettingsDatabase();
  // A new installation owes the first-run flow a run, until one ends; a
  // preference that says otherwise (kept from an earlier installation) stands.
  if (createsSettings && !dependency<UserPreferencesKey>()->text(kOnboardingPendingPreference))
    setOnboardingPending(true);
  registerLiveValue<SettingsDatabaseKey>([settings] { return settings; });
  Database catalog = openCatalogDatabase();
  registerLiveValue<CatalogDatabaseKey>([catalog] { return catalog; });
  URL transferURL = transferDatabaseURL();
  std::printf("open \"%s\"\n", transferURL.fileSystemPath().c_str());
  std::fflush(stdout);
  Database transfer = openTransferDatabaseSettingAsideDamage(transferURL);
  registerLiveValue<TransferDatabaseKey>([transfer] { return transfer; });
  std::shared_ptr<const TransferLedger> ledger = std::make_shared<TransferDatabaseLedger>(transfer);
  registerLiveValue<TransferLedgerKey>([ledger] { return ledger; });
}

void AppDelegate::applicationWillFinishLaunching(bool opensDocuments) {
  delegateLogger().debug("applicationWillFinishLaunching");
  const auto environment = DistributionEnvironment::current();
  delegateLogger().info("DistributionEnvironment channel: %s, version: %s, application: %s",
                std::string(enumText(environment.channel)).c_str(), environment.version.rawValue.c_str(),
                environment.applicationID.c_str());
  try {
    prepareDependencies();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Pelora cannot start: %s\n", error.what());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
  // Runs left running by a process that ended during a copy are over, and
  // the staging files they left under their roots go, away from the launch.
  try {
    auto roots = dependency<TransferDatabaseKey>().write([](Connection& c) {
      auto interrupted = rootsOfRunningRuns(c);
      closeInterruptedRuns(c);
      return interrupted;
    });
    if (!roots.empty()) Task<void>::detached([roots = std::move(roots)] { removeStagedLeftovers(roots); });
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    reportIssue(std::string("Closing the transfer runs left running failed: ") + error.what());
  }
  dependency<ProjectStorageClient>().purgeHostScratch();
  applyDarkAppearance();
  // The first document controller made is the shared one.
  documentController_ = std::make_unique<AppDocumentController>(appStore());
  registerLiveValue<AppClient>([] { return liveAppClient(); });
  registerLiveValue<ApplicationActions>([] {
    return ApplicationActions{.send = [](std::string_view selector) {
      auto* delegate = AppDelegate::current();
      return delegate && delegate->handleAction(selector);
    }};
  });
  launchTask_ = appStore().send(AppFeature::applicationWillFinishLaunching{opensDocuments});
  appMenuBuilder = std::make_unique<AppMenuBuilder>(appStore().view());
  windows = std::make_unique<WindowControllers>(appStore().view(), appMenuBuilder.get());
  tellOfSetAsideDatabasesOnceAWindowShows();
  // Only the projects window comes back from the last session.
  for (const auto& identifier : readRestorableWindows()) {
    if (QWidget* window = windows->restoreWindow(identifier)) WindowControllers::show(window);
  }
}

void AppDelegate::applicationDidFinishLaunching() {
  delegateLogger().debug("applicationDidFinishLaunching");
  appStore().send(AppFeature::applicationDidFinishLaunching{});
}

void AppDelegate::applicationOpenURLs(const std::vector<URL>& urls) {
  delegateLogger().info("application(_:open:) %ld url(s)", long(urls.size()));
  handOvers_.note(urls);
  appStore().send(AppFeature::applicationOpenURLs{urls});
}

bool AppDelegate::applicationShouldHandleReopen(bool visible) {
  delegateLogger().debug("application applicationShouldHandleReopen");
  if (!visible) handleAction("openProjects:");
  return visible;
}

void AppDelegate::closeDocuments() {
  if (!documentController_) return;
  auto documents = documentController_->documents();
  for (const auto& document : documents) document->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The closed projects' work (their preparation and migrations, writes,
  // observations) is cancelled with their stores; it ends before anything
  // it reads goes away. Some of it ends on the main queue, which runs
  // meanwhile. Work that does not end (a read blocked in the system) is
  // left by the quit's bound for it, which the way out's own waits share.
  const auto deadline = std::chrono::steady_clock::now() + quitTimeLeft(kExitWorkBound);
  while (!waitForCancelledEffects(std::chrono::milliseconds(10))) {
    if (std::chrono::steady_clock::now() >= deadline) {
      delegateLogger().error("Work of closed projects was still running at shutdown");
      break;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  documentController_.reset();
}

void AppDelegate::applicationWillTerminate() { delegateLogger().debug("applicationWillTerminate"); }

void AppDelegate::noteRestorableWindows() {
  if (restorableWindowsNoted_ || !windows) return;
  restorableWindowsNoted_ = true;
  writeRestorableWindows(windows->restorableIdentifiers());
}

void AppDelegate::applicationDidLoseDisplay() {
  static bool leaving = false;
  const auto steps = liveExitSteps(kExitWorkBound, kQuitDeadline, [] { return true; });
  // Asked again from within the way out (something it ran turned the event
  // loop, which finds the display gone once more): what is left of it would
  // wait on this very thread, so the process ends here.
  if (std::exchange(leaving, true)) steps.endNow(EXIT_SUCCESS);
  delegateLogger().info("The display went away: quitting");
  // A quit already under way keeps the time it was taken up at.
  setQuitCause(QuitCause::lostDisplay);
  armExitDeadline(quitTimeLeft(kQuitDeadline), EXIT_FAILURE);
  // What the quit does first: note the windows to bring back, save the
  // preferences held back, tell the delegate.
  setQuitBegun(true);
  noteRestorableWindows();
  dependency<SharedReferencesKey>()->flush();
  applicationWillTerminate();
  // The background services and every project's work end; each project
  // writes what its window holds unwritten and closes its database. Their
  // windows stay: there is no display left to take them down from. What
  // ends on the main queue is delivered meanwhile, without the event loop,
  // which would only find the display gone again.
  launchTask_.cancel();
  if (documentController_) {
    for (const auto& document : documentController_->documents()) {
      if (auto project = std::dynamic_pointer_cast<ProjectDocument>(document)) project->closeStorage();
    }
  }
  awaitWritesOfClosedProjects(quitTimeLeft(kExitWaitBound));
  const auto running = dependency<RunningLaunchEffects>();
  const auto deadline = std::chrono::steady_clock::now() + quitTimeLeft(kExitWorkBound);
  auto deliverUntil = [&](const auto& ended) {
    while (!ended() && std::chrono::steady_clock::now() < deadline) QCoreApplication::sendPostedEvents();
  };
  deliverUntil([&] { return waitForCancelledEffects(std::chrono::milliseconds(10)) && *running == 0; });
  // The root store's own work (the watch of mounted cards, say) ends with
  // it; the windows' views keep what they read. ExifTool's idle release,
  // which would keep a task asleep for a minute, ends now too.
  globalStore.reset();
  steps.endIdleWork();
  deliverUntil([] {
    return waitForCancelledEffects(std::chrono::milliseconds(10)) &&
           TaskPool::shared().waitUntilQuiet(std::chrono::milliseconds(10));
  });
  // Then the way out's own waits; the process ends whatever they find, as
  // `main` is out of reach.
  leaveWithoutReturning(EXIT_SUCCESS, steps);
}

bool AppDelegate::handleAction(std::string_view selector) {
  if (WindowControllers::isWindowAction(selector)) return windows && windows->perform(selector);
  QWidget* active = QApplication::activeWindow();
  if (selector == "newDocument:" || selector == "openDocument:") {
    auto* controller = appDocumentController();
    if (!controller) return false;
    if (selector == "openDocument:") {
      controller->openDocument();
      return true;
    }
    try {
      controller->openUntitledProject(std::nullopt, true);
    } catch (...) {
      controller->presentError(std::current_exception());
    }
    return true;
  }
  if (selector == "hide:") {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible() && window->isWindow()) window->showMinimized();
    }
    return true;
  }
  if (selector == "terminate:") {
    // The quit closes the windows, after noting which are to come back.
    QApplication::quit();
    return true;
  }
  if (selector == "performClose:") return active && active->close();
  if (selector == "performMiniaturize:") {
    if (!active) return false;
    active->showMinimized();
    return true;
  }
  if (selector == "performZoom:") {
    if (!active) return false;
    active->isMaximized() ? active->showNormal() : active->showMaximized();
    return true;
  }
  if (selector == "arrangeInFront:") {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible() && window->isWindow()) window->raise();
    }
    return true;
  }
  return false;
}

int runPeloraApplication(int argc, char** argv, std::function<void(AppDelegate&)> launched) {
  QApplication application(argc, argv);
  // The toolkit paints large fills and images in parts on threads of its
  // own pool and waits for them: a part whose thread cannot start would
  // hold the window for good. Its few threads start now and are kept, so
  // painting never starts one (and an idle window holds four of them, not
  // one per core for half a minute).
  keepPaintingThreads();
  // Read after the toolkit took out its own options (-platform, -style, …),
  // so that only paths (or the file URLs of the desktop entry) remain.
  const std::vector<std::string> arguments{argv + (argc > 0 ? 1 : 0), argv + argc};
  if (auto option = unknownOption(arguments)) {
    std::fprintf(stderr, "pelora: unknown option '%s'\nTry 'pelora --help' for more information.\n",
                 option->c_str());
    return 2;
  }
  const std::vector<std::string> paths = launchPaths(arguments);
  QApplication::setApplicationName(QStringLiteral("Pelora"));
  QApplication::setOrganizationName(QStringLiteral("Pelora"));
  // The desktop entry the windows belong to: Wayland's application id. On
  // X11 the windows' class is the application's name, which the entry names
  // as its StartupWMClass.
  QGuiApplication::setDesktopFileName(QStringLiteral("co.sorvanel.Pelora"));
  // Every window's own icon (X11's _NET_WM_ICON, the About window's).
  QApplication::setWindowIcon(applicationIcon());
  // The last window closed ends the application, but only once the event
  // loop has seen it stay closed: a window giving way to the next one (the
  // first run's to the new project's) does not.
  QApplication::setQuitOnLastWindowClosed(false);
  setQuitBegun(false);
  setQuitCause(QuitCause::none);
  QObject::connect(&application, &QGuiApplication::lastWindowClosed, &application,
                   [] { QMetaObject::invokeMethod(qApp, quitIfNoWindowRemains, Qt::QueuedConnection); });
  // A running instance takes the paths (or a reopen) and this one ends.
  std::vector<std::string> absolutePaths;
  for (const URL& url : absoluteURLs(paths)) absolutePaths.push_back(url.fileSystemPath());
  if (SingleInstance::handOff(absolutePaths)) return EXIT_SUCCESS;

  installQtMainQueue();
  registerNativeDomainLiveValues();
  // One render service, with its caches, serves every window.
  registerPhotoRenderingClientLiveValue();
  // The photo library's collections are shown selected in the file manager.
  registerLiveValue<PhotosLibraryClient>([] {
    return PhotosLibraryClient::liveValue([](const std::string& folder) {
      const auto url = URL::fromString(folder);
      return url && revealInFileManager({*url}, {}, {});
    });
  });
  QObject::connect(&application, &QCoreApplication::aboutToQuit,
                   [] { dependency<SharedReferencesKey>()->flush(); });
  // PELORA_QUIT_AFTER_MS lets scripts and tests start the application and
  // have it quit by itself once the event loop has run. A precise timer: a
  // coarse one may fire up to 5 % early, and whoever set the time tells the
  // quit it asked for from an end that came too soon by it.
  if (const char* quitAfter = std::getenv("PELORA_QUIT_AFTER_MS")) {
    QTimer::singleShot(std::atoi(quitAfter), Qt::PreciseTimer, &application, [] {
      delegateLogger().info("Quitting as PELORA_QUIT_AFTER_MS asked");
      QApplication::quit();
    });
  }

  AppDelegate delegate;
  // The instance is claimed before anything is opened or purged: a start
  // that lost the race to another one since the hand-off above hands its
  // paths over now, without touching the databases or the scratch folders.
  // Requests arrive once the event loop runs, after the launch.
  auto instance = std::make_unique<SingleInstance>([&delegate](std::vector<std::string> requested) {
    if (requested.empty()) {
      delegate.applicationShouldHandleReopen(hasVisibleWindows());
    } else {
      std::vector<URL> urls;
      for (const auto& path : requested) urls.push_back(documentURL(path));
      delegate.applicationOpenURLs(urls);
    }
  });
  if (!instance->isListening() && SingleInstance::handOff(absolutePaths)) return EXIT_SUCCESS;
  delegate.applicationWillFinishLaunching(!paths.empty());
  // Paths of the command line are opened as files opened from the desktop:
  // together, right after the launch.
  if (!paths.empty()) delegate.applicationOpenURLs(absoluteURLs(paths));
  QTimer::singleShot(0, &application, [&delegate, launched] {
    delegate.applicationDidFinishLaunching();
    if (launched) launched(delegate);
  });
  // Quitting closes every window first: what is restored next time is what
  // was open when the quit began.
  QuitWatcher quitWatcher(delegate);
  application.installEventFilter(&quitWatcher);
  QuitOnSignals quitOnSignals;
  formerMessageHandler = qInstallMessageHandler(onToolkitMessage);
  QObject::connect(&application, &QCoreApplication::aboutToQuit, [&delegate] {
    setQuitBegun(true);
    delegate.applicationWillTerminate();
  });

  const int status = QApplication::exec();
  // Later starts are not served while the windows and documents go away.
  instance.reset();
  // The background services run until their effect is cancelled; some stop
  // on the main queue, which only runs while events are processed.
  delegate.launchTask().cancel();
  const auto running = dependency<RunningLaunchEffects>();
  const auto deadline = std::chrono::steady_clock::now() + quitTimeLeft(kExitWorkBound);
  while (*running > 0 && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  delegate.closeDocuments();
  // Writes of projects closed earlier that were still running then.
  awaitWritesOfClosedProjects(quitTimeLeft(kExitWaitBound));
  delegate.windows.reset();
  delegate.appMenuBuilder.reset();
  globalStore.reset();
  qInstallMessageHandler(formerMessageHandler);
  return status;
}

}  // namespace pelora
