// Software updates: the feed of releases of the running build's channel is
// read off the GUI thread, and a newer release is offered with its link.
// Installing it is the package manager's work.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Concurrency/Task.h"
#include "DistributionClient/ReleaseChannel.h"

namespace pelora {

// One entry of a feed.
struct UpdateRelease {
  ReleaseVersion version;
  std::string link;
  bool operator==(const UpdateRelease&) const = default;
};

// The releases of a feed's text:
//   <releases><release version="1.2.4" link="https://…"/>…</releases>
// The text is untrusted: entries with an empty or overlong version, or a link
// that is not http(s), are skipped. Throws std::runtime_error when the text
// is not such a feed.
std::vector<UpdateRelease> parseUpdateFeed(std::string_view xml);

// The newest release newer than the running build on its channel, if any.
// Within a release line (same major and minor) a higher patch or a final
// after a pre-release still counts as newer.
std::optional<UpdateRelease> newestUpdate(const std::vector<UpdateRelease>& releases, const ReleaseTag& running);

// The update server cannot be reached: no network, no name service, or
// nothing listening. Being offline is a normal state, not a failure.
struct UpdateServerUnreachable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text at `url` (https, or file for a local feed), at most 1 MiB.
// Throws UpdateServerUnreachable when its host cannot be resolved or
// connected to, and std::runtime_error with a readable reason when it
// cannot be read otherwise.
std::string fetchUpdateFeed(const std::string& url);

// Answers the feed URL for the current distribution environment's channel:
// <host>/appcast.xml for release, <host>/appcast-<channel>.xml otherwise.
class UpdateFeedDelegate {
 public:
  explicit UpdateFeedDelegate(std::string host) : host_(std::move(host)) {}
  std::string feedURLString() const;

 private:
  std::string host_;
};

// What the user is told. Called on the main queue.
struct UpdatePresenter {
  std::function<void(const UpdateRelease&)> offerUpdate;
  std::function<void()> upToDate;
  std::function<void(const std::string&)> checkFailed;
};

// Checks the feed: on request, saying what it found; or in the background at
// most once a day (the time of the last check kept in `lastCheckFile`),
// speaking only when a newer release exists. An unreachable server is one
// notice in the log (an error for any other failure); a check asked for
// says it failed either way.
class UpdateController {
 public:
  UpdateController(std::shared_ptr<UpdateFeedDelegate> delegate, std::filesystem::path lastCheckFile,
                   UpdatePresenter presenter);
  void startUpdater();
  void checkForUpdates();
  // The check under way or last run (for tests and shutdown).
  std::optional<Task<void>> currentCheck() const { return check_; }

 private:
  void check(bool userInitiated);
  std::shared_ptr<UpdateFeedDelegate> delegate_;
  std::filesystem::path lastCheckFile_;
  std::shared_ptr<const UpdatePresenter> presenter_;
  std::optional<Task<void>> check_;
};

struct SoftwareUpdaterConfiguration {
  std::string feedHost;
  std::filesystem::path lastCheckFile;
  UpdatePresenter presenter;
};

// Behind one client value: makes its delegate and controller on first use
// and keeps them. Main thread only.
class SoftwareUpdater {
 public:
  explicit SoftwareUpdater(SoftwareUpdaterConfiguration configuration) : configuration_(std::move(configuration)) {}
  void startUpdater();
  void checkForUpdates();
  const std::shared_ptr<UpdateFeedDelegate>& delegate() const { return delegate_; }
  const std::shared_ptr<UpdateController>& controller() const { return controller_; }

 private:
  void setUp();
  SoftwareUpdaterConfiguration configuration_;
  std::shared_ptr<UpdateFeedDelegate> delegate_;
  std::shared_ptr<UpdateController> controller_;
};

// Registered as `updaterClient`. Main thread only. The test value reports
// each operation as unimplemented; the preview value does nothing.
struct UpdaterClient {
  std::function<void()> checkForUpdates;
  std::function<void()> startUpdater;

  static constexpr std::string_view dependencyName = "updaterClient";
  static UpdaterClient liveValue();
  static UpdaterClient testValue();
  static UpdaterClient previewValue();
  // A client whose operations drive `updater`.
  static UpdaterClient driving(std::shared_ptr<SoftwareUpdater> updater);
};

}  // namespace pelora
