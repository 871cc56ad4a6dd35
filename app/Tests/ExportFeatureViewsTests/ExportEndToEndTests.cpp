// From the command to files on disk: a project window's export feature with
// its presentation over the window content, the real export engine, and a
// render service that paints each photo as a gradient.
// Before Qt, whose `emit` macro the undo stack's member would meet.
#include "ProjectFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QWidget>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "Clocks/Clock.h"
#include "Coding/Coding.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ExportClient/ExportClient.h"
#include "ExportFeature/ExportFeature.h"
#include "ExportFeature/ExportShareDelegate.h"
#include "ExportFeatureTestSupport.h"
#include "ExportFeatureViews/ExportSessionsToolbarView.h"
#include "ExportFeatureViews/ExportShareMenu.h"
#include "ExportFeatureViews/ExportViewModifier.h"
#include "ExportViewTesting.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Image.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotographyCore/ManagedImage.h"
#include "SettingsModel/SettingsDatabase.h"
#include "SettingsTestDatabase.h"
#include "TestSupport/ManualQueue.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using F = ExportFeature;

using exportviews::application;
using exportviews::grab;


// Red rises from left to right and green from top to bottom, with blue fixed and alpha opaque. At
// width 60, x = 0 gives red 0, x = 30 gives 255 * 30 / 59 = 129 and x = 59 gives 255. The max(1,
// ...) keeps an image one pixel wide or high from dividing by zero.
ImagePtr gradient(int width, int height) {
  Bitmap bitmap(PixelFormat::rgba8, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) {
      row[4 * x] = static_cast<std::uint8_t>(255 * x / std::max(1, width - 1));
      row[4 * x + 1] = static_cast<std::uint8_t>(255 * y / std::max(1, height - 1));
      row[4 * x + 2] = 96;
      row[4 * x + 3] = 255;
    }
  }
  return Image::make(std::move(bitmap), ColorProfile::named(NamedColorSpace::sRGB));
}

// Surrounds the feature with two databases, the project's and the settings', the live export
// client, a stubbed render service and a clock moved by hand. The project fixture posts its
// background work to `background`, which stands still until eventually() runs it; tests therefore
// wait through eventually() and not by sleeping.
class ExportEndToEnd : public ::testing::Test {
 protected:
  ExportEndToEnd() {
    application();
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    // Runs settings observations at once on the calling thread, so they need no queue to be
    // turned.
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    // Opened in the constructor body because it needs the temporary folder's path and the
    // configuration above. It is migrated before anything else uses it, since the tables come from
    // the migration.
    settings = Database::openPool((folder.path() / "Settings.sqlite").string(), configuration);
    settingsDatabaseMigrator().migrate(*settings);
    root = folder.path() / "Exported";
  }

  // Order matters: TestMachine installs its values first and those set after it take precedence.
  // The function captures `this`, so the fixture must outlive the stores prepared with it.
  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      testing::TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(project.database);
      values.set<SettingsDatabaseKey>(*settings);
      values.set<MainQueueKey>(mainQueue);
      values.set<ContinuousClockKey>(clock);
      values.set<ExportClient>(ExportClient::liveValue());
      PhotoRenderingClient renders = PhotoRenderingClient::testValue();
      // Every config renders to the same 60 by 40 gradient, so the .dng names need no real raw
      // data behind them.
      renders.renderForExport = [](const RenderConfig&) { return std::optional<ManagedImage>(ManagedImage(gradient(60, 40))); };
      renders.openImageSource = [](const ImageSourceReference&) { return std::optional<ImageSourceFileRef>(); };
      renders.fulfillForDisplay = [](double, const RenderConfig&) {
        return std::optional<DisplayRenderResponse>(DisplayRenderResponse{1, gradient(60, 40)});
      };
      values.set<PhotoRenderingClient>(renders);
    };
  }

  // Makes a photo complete enough to export: an import row marked processed with its pipeline
  // documents, the project item over it, and a current edit. The steps depend on one another, as
  // project.photo() needs the import item's id and the edit needs the image that call created.
  std::int64_t photo(std::int64_t folderId, const std::string& name) {
    const auto item = project.file(folderId, name);
    // Only the pipeline documents of this shape are used; its id of 0 is not stored.
    const ResolvedPhoto shape = renderable(0, name);
    project.database.write([&](Connection& c) {
      c.execute("UPDATE importItems SET status = 'processed', pipelineDocument = ?, pipelineImageMetadata = ?, "
                "contentType = 'com.adobe.raw-image', originalFileName = ? WHERE id = ?",
                encodeJSON(*shape.pipelineDocument), encodeJSON(*shape.pipelineImageMetadata), name, item);
    });
    const auto id = project.photo({item});
    project.database.write([&](Connection& c) {
      // INSERT from SELECT looks up the primary image by the item's id; with no such item it would
      // insert nothing.
      c.execute("INSERT INTO projectEdits (dataVersion, projectImageId, status, editsInputType) "
                "SELECT 4, primaryImageId, 'current', ? FROM projectItems WHERE id = ?",
                encodeJSON(PipelineInputType::usingLibRAW()), id);
    });
    return id;
  }

  // Declared before the databases and so destroyed after them: the settings file is closed before
  // its directory object goes.
  testing::TemporaryDirectory folder;
  fs::path root;
  // Whether `condition` holds within 20 s, the database's observations and
  // the event loop turning meanwhile.
  bool eventually(const std::function<bool()>& condition) {
    // Real time, not the TestClock, so advancing the fixture's clock inside a condition does not
    // use up the 20 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      // The condition is tested before the deadline, so one that already holds returns true
      // without turning either queue.
      if (std::chrono::steady_clock::now() > deadline) return false;
      background.runAll();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }

  // Must come before `project`, which takes this queue's poster when it is constructed.
  testing::ManualQueue background;
  testing::ProjectFixture project{background.poster()};
  std::optional<Database> settings;
  // Made once the application exists: its jobs run on the application's loop.
  std::shared_ptr<QtMainQueue> mainQueue = (application(), QtMainQueue::make());
  // Stands still until a test advances it, so the wait after success cannot run out by itself.
  std::shared_ptr<TestClock> clock = TestClock::make();
};

TEST_F(ExportEndToEnd, ExportSelectedWritesEachPhotoUnderThePresetsFolder) {
  const auto folderId = project.folder(RootURL::fromFileSystemPath((folder.path() / "photos").string()).rawValue());
  const auto a = photo(folderId, "DSC01.dng");
  const auto b = photo(folderId, "DSC02.dng");
  project.show({a, b}, {a, b}, a);
  // The registration points at `root`, and the exported files are later looked for below it in the
  // "Web" folder.
  const auto web = settings->write([&](Connection& c) {
    auto registration = testing::insertRegistration(c, root.string());
    ExportPreset::Draft draft{.name = "Web"};
    draft.rootPathRegistrationId = registration.id;
    return insertReturning(c, draft);
  });
  // The preset lives in the settings database and the project in its own, so the link is made by
  // id once the insert has returned it.
  project.sql("UPDATE projects SET currentExportPresetId = '" + web.id.lowercaseString() + "' WHERE id = 1");

  Shared<std::optional<ProjectLocation>> opened{std::optional<ProjectLocation>()};
  Shared<WorkingSetScope> scope{WorkingSetScope::selected};
  // Both the state and the store are built under the prepared dependencies, so that the state's
  // reads go to the fixture's databases.
  auto state = withDependencies(prepare(), [&] { return F::State(1, opened.reader(), scope.reader()); });
  auto store = withDependencies(prepare(), [&] { return std::make_unique<Store<F>>(std::move(state), F{}, prepare()); });
  QWidget content;
  content.resize(600, 400);
  // Attached to `content`, which is declared after the store and so is destroyed before the state
  // it shows.
  auto* presentation = new ExportViewModifier(store->view(), &content);
  content.show();
  // The content's appearance loads the presets.
  ASSERT_TRUE(eventually([&] { return store->state().canExportSelected(); }))
      << "project " << store->state().project.get().has_value() << ", presets " << store->state().presets().size()
      << ", photos " << store->state().exportIds().size();

  // What the toolbar shows: one entry per session, its progress and count.
  double lastProgress = -1;
  auto toolbar = store->view().observe(
      [](const F::State& s) {
        // No session reads as -1 and a session without progress as 0. Taking the maximum keeps the
        // highest value after the session has gone and the reading falls back to -1.
        return s.sessions.sessions.empty() ? -1.0 : s.sessions.sessions[0].progress.value_or(0.0);
      },
      [&](double progress) { lastProgress = std::max(lastProgress, progress); });

  store->send(F::exportSelectedComand{});
  ASSERT_TRUE(eventually([&] { return !store->state().sessions.sessions.empty(); }));
  EXPECT_EQ(store->state().sessions.sessions[0].batch.items.size(), 2u);
  ASSERT_TRUE(eventually([&] { return presentation->sessionsView()->rows().size() == 1; }));
  // Written, then complete half a second after success.
  ASSERT_TRUE(eventually([&] { return fs::exists(root / "Web" / "DSC02.jpg"); }));
  // Checked without waiting, so this relies on the first photo being written before the second.
  EXPECT_TRUE(fs::exists(root / "Web" / "DSC01.jpg"));
  ASSERT_TRUE(eventually([&] { return lastProgress == 1.0; }));
  // The clock has not moved yet, so success alone must not remove the session.
  EXPECT_FALSE(store->state().sessions.sessions.empty()) << "the session stays for half a second";
  // The completion waits on the clock from when `success` arrived.
  ASSERT_TRUE(eventually([&] {
    // Advances in small steps because success may arrive after the first of them, and time passed
    // earlier does not count. Once the wait has begun, five steps of 100 ms end it.
    clock->advance(std::chrono::milliseconds(100));
    return store->state().sessions.sessions.empty();
  }));
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(root / "Web")) written.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"DSC01.jpg", "DSC02.jpg"}));

  // Showing the content again starts nothing twice.
  content.hide();
  content.show();
  QCoreApplication::processEvents();
  // Counting also catches a second export written under other names, which looking for the two
  // known paths would miss.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "Web"), fs::directory_iterator()), 2);

  // Sharing: "Copy" hands a consumer the encoded bytes of one photo.
  ExportShareDelegate delegate(store->view(), store->state().workingSet.reader(), scope.reader(),
                               DependenciesBox{withDependencies(prepare(), [] { return DependencyValues::current(); })});
  ExportShareMenu menu(&delegate);
  menu.refresh();
  ASSERT_EQ(menu.actions().size(), 4);  // two photos, a separator, "Copy"
  // The menu shows the original name, while the exported file of the same photo ends in .jpg.
  EXPECT_EQ(menu.actions()[0]->text().toStdString(), "DSC01.dng");
  EXPECT_FALSE(menu.actions()[0]->icon().isNull());
  grab(&menu, "export-share-menu");
  ASSERT_TRUE(menu.copyAction()->isEnabled());
  // The caller owns the returned object here, hence the unique_ptr.
  std::unique_ptr<QMimeData> data(menu.makeMimeData());
  EXPECT_EQ(data->formats(), (QStringList{"image/jpeg", "text/uri-list"}));
  const QByteArray jpeg = data->data("image/jpeg");
  ASSERT_GT(jpeg.size(), 4);
  // A JPEG stream starts with the bytes FF D8, so this shows encoded data and not raw pixels.
  EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
  const QList<QUrl> urls = data->urls();
  // The image data carries one photo, but the URL list names a file for both.
  ASSERT_EQ(urls.size(), 2);
  EXPECT_TRUE(fs::exists(urls[1].toLocalFile().toStdString()));
  EXPECT_EQ(fs::path(urls[1].toLocalFile().toStdString()).filename(), "DSC02.jpg");

  // Through the clipboard, as a consumer pastes it.
  menu.copyAction()->trigger();
  // The clipboard owns this object, so unlike `data` above it must not be deleted here.
  const QMimeData* pasted = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->data("image/jpeg"), jpeg);
}

}  // namespace
}  // namespace pelora
