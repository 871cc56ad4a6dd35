/*
 * Downloads a feed of releases, picks the newest one that beats the running build and reports the
 * outcome through a presenter. The closures of UpdaterClient call SoftwareUpdater, which builds
 * its controller on first use; the controller then runs each check in a Task that fetches, parses
 * and compares. What the task needs is copied into it beforehand, and its results go back through
 * the main queue, where the presenter can open dialogs. A check that gets through the comparison
 * also writes its time to a file, which startUpdater reads to decide whether a day has passed.
 */
#include "ProjectApp/SoftwareUpdater.h"

#include <curl/curl.h>
#include <pugixml.hpp>

#include <QAbstractButton>
#include <QPushButton>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include <sstream>
#include <stdexcept>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "AtomicFiles/AtomicFiles.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "DistributionClient/SemanticVersion.h"
#include "Logging/Logger.h"
#include "ApplicationResources/ApplicationResources.h"
#include "UserFiles/UserFiles.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

namespace {

const Logger& updaterLogger() {
  static const Logger logger("Updater");
  return logger;
}

constexpr std::size_t kMaximumFeedSize = 1 << 20;
constexpr std::size_t kMaximumVersionLength = 64;
constexpr double kSecondsBetweenBackgroundChecks = 24 * 60 * 60;

bool isWebLink(std::string_view link) {
  auto colon = link.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 0x7F can be.
  for (char c : link.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return (scheme == "https" || scheme == "http") && link.substr(colon).starts_with("://") && link.size() > colon + 3;
}

// Refuses control bytes, newline and tab included. Bytes from 0x80 up pass, so UTF-8 text is
// accepted; the loop variable is unsigned because as signed chars those bytes would fall below
// 0x20.
bool isPlainText(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

// A bad entry costs only itself, while malformed XML or a missing root element throws for the
// whole feed. A root without entries gives an empty list, which newestUpdate answers with no
// update.
std::vector<UpdateRelease> parseUpdateFeed(std::string_view xml) {
  pugi::xml_document document;
  auto result = document.load_buffer(xml.data(), xml.size(), pugi::parse_default);
  if (!result) throw std::runtime_error(std::string("the feed is not valid XML: ") + result.description());
  auto root = document.child("releases");
  if (!root) throw std::runtime_error("the feed holds no list of releases");
  std::vector<UpdateRelease> releases;
  for (auto entry : root.children("release")) {
    // A missing attribute reads as an empty string, so the checks below drop that entry too.
    std::string version = entry.attribute("version").as_string();
    std::string link = entry.attribute("link").as_string();
    if (version.empty() || version.size() > kMaximumVersionLength || !isPlainText(version)) continue;
    if (!isWebLink(link) || !isPlainText(link)) continue;
    releases.push_back({{std::move(version)}, std::move(link)});
  }
  return releases;
}

std::optional<UpdateRelease> newestUpdate(const std::vector<UpdateRelease>& releases, const ReleaseTag& running) {
  // Newer than `than`: by the channel's comparison, or, since the release
  // channel counts a whole major.minor line as one, by semantic order there.
  auto newer = [&](const ReleaseVersion& candidate, const ReleaseVersion& than) {
    if (VersionComparison::compare({running.channel, than}, {running.channel, candidate}) ==
        VersionComparison::newer) {
      return true;
    }
    // On dev the channel's comparison is final. Elsewhere semantic order has the last word: with
    // 1.2.3 running, 1.2.4 counts as newer even where the channel treats 1.2 as one line. A
    // version that does not parse, on either side, is not newer by this rule.
    if (running.channel == ReleaseChannel::dev) return false;
    auto a = SemanticVersion::parse(than.rawValue);
    auto b = SemanticVersion::parse(candidate.rawValue);
    return a && b && *a < *b;
  };
  std::optional<UpdateRelease> best;
  for (const auto& release : releases) {
    if (!newer(release.version, running.version)) continue;
    // A later entry must be strictly newer to replace the best so far, so among equals the first
    // in the feed wins.
    if (!best || newer(release.version, best->version)) best = release;
  }
  return best;
}

namespace {

// libcurl calls this for each chunk received. Returning less than the chunk's size makes the
// transfer end with CURLE_WRITE_ERROR, which fetchUpdateFeed turns into its "too large" message.
// The size is tested before appending, so the body never grows past the limit.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
  auto& body = *static_cast<std::string*>(target);
  if (body.size() + size * count > kMaximumFeedSize) return 0;  // aborts the transfer
  body.append(data, size * count);
  return size * count;
}

}  // namespace

std::string fetchUpdateFeed(const std::string& url) {
  // The static is initialised once even if several threads arrive together. A failed start is
  // remembered as well: later calls throw without trying again.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) throw std::runtime_error("the network library could not start");
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw std::runtime_error("the network library could not start");
  std::string body;
  // Zeroed because libcurl can fail without writing a message; the general text for the code is
  // then used instead.
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // The first URL may be https or file, but a redirect may lead to https only, so a server cannot
  // send the client on to a local file.
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https,file");
  curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
  // Without this the page sent with an HTTP status of 400 or above would be returned as the body
  // and reach the XML parser.
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  // Keeps libcurl from using signals for its timeouts, which is unsuitable off the main thread.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorText);
  auto code = curl_easy_perform(curl.get());
  if (code == CURLE_WRITE_ERROR) throw std::runtime_error("the feed is too large");
  if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT)
    throw UpdateServerUnreachable(errorText[0] ? errorText : curl_easy_strerror(code));
  if (code != CURLE_OK) throw std::runtime_error(errorText[0] ? errorText : curl_easy_strerror(code));
  return body;
}

std::string UpdateFeedDelegate::feedURLString() const {
  auto environment = dependency<DistibutionClient>().currentDistributionEnvironment();
  updaterLogger().debug("Use public appcast url");
  if (environment.channel == ReleaseChannel::release) return host_ + "/appcast.xml";
  return host_ + "/appcast-" + std::string(enumText(environment.channel)) + ".xml";
}

// The presenter is moved into shared ownership so that closures waiting in the main queue keep it
// alive even after the controller is gone.
UpdateController::UpdateController(std::shared_ptr<UpdateFeedDelegate> delegate, std::filesystem::path lastCheckFile,
                                   UpdatePresenter presenter)
    : delegate_(std::move(delegate)),
      lastCheckFile_(std::move(lastCheckFile)),
      presenter_(std::make_shared<const UpdatePresenter>(std::move(presenter))) {}

// Skips the check only if the stored time is readable, not in the future and less than 86,400
// seconds old. With now at 1,000,000, a stored 950,000 skips it and 900,000 runs it; 1,000,500
// runs it too, so a clock that was set back does not hold off checks until it catches up.
void UpdateController::startUpdater() {
  double now = dependency<DateGenerator>().now().secondsSinceReferenceDate;
  double last = 0;
  try {
    // One number; whatever else lies there (a FIFO, a device, a folder, a
    // large file) is refused at once and counts as no check made.
    if (const auto text = readUserFileIfPresent(lastCheckFile_.string(), 4096)) {
      std::istringstream stored(*text);
      if (stored >> last && last <= now && now - last < kSecondsBetweenBackgroundChecks) return;
    }
  } catch (const std::exception& error) {
    updaterLogger().notice("Ignoring the time of the last update check: %s", error.what());
  }
  check(false);
}

void UpdateController::checkForUpdates() { check(true); }

void UpdateController::check(bool userInitiated) {
  // A request made during a running check is dropped, not queued, and the running check keeps the
  // userInitiated value it started with.
  if (check_ && !check_->isFinished()) return;  // one check at a time
  auto url = delegate_->feedURLString();
  auto running = dependency<DistibutionClient>().currentDistributionEnvironment().tag();
  auto mainQueue = dependency<MainQueueKey>();
  double now = dependency<DateGenerator>().now().secondsSinceReferenceDate;
  // Captures copies and no `this`, so the task does not depend on the controller's lifetime.
  check_ = Task<void>([url, running, mainQueue, now, userInitiated, presenter = presenter_,
                       lastCheckFile = lastCheckFile_] {
    std::optional<UpdateRelease> update;
    try {
      update = newestUpdate(parseUpdateFeed(fetchUpdateFeed(url)), running);
    } catch (const std::exception& error) {
      if (dynamic_cast<const UpdateServerUnreachable*>(&error))
        updaterLogger().notice("No update check: the update server cannot be reached (%s)", error.what());
      else
        updaterLogger().error("Update check failed: %s", error.what());
      if (userInitiated) {
        mainQueue->enqueue([presenter, reason = std::string(error.what())] { presenter->checkFailed(reason); });
      }
      // Leaving here skips the write below, so a failed check does not count towards the daily
      // limit.
      return;
    }
    try {
      std::error_code ignored;
      std::filesystem::create_directories(lastCheckFile.parent_path(), ignored);
      std::ostringstream text;
      // Seventeen significant digits bring a double back unchanged. The default of six would write
      // 1234567890 as 1.23457e+09, which is 2,110 seconds off.
      text.precision(17);
      text << now << "\n";
      writeFileAtomically(lastCheckFile, text.str());
    } catch (const std::exception& error) {
      updaterLogger().error("Could not record the update check: %s", error.what());
    }
    if (update) {
      mainQueue->enqueue([presenter, release = *update] { presenter->offerUpdate(release); });
    } else if (userInitiated) {
      mainQueue->enqueue([presenter] { presenter->upToDate(); });
    }
  });
}

void SoftwareUpdater::setUp() {
  // Both operations come through here; keeping the first controller also keeps its guard against
  // two checks at once.
  if (delegate_) return;
  delegate_ = std::make_shared<UpdateFeedDelegate>(configuration_.feedHost);
  controller_ = std::make_shared<UpdateController>(delegate_, configuration_.lastCheckFile, configuration_.presenter);
}

void SoftwareUpdater::startUpdater() {
  updaterLogger().info("Start Updater");
  setUp();
  controller_->startUpdater();
}

void SoftwareUpdater::checkForUpdates() {
  updaterLogger().info("Checking for updates");
  setUp();
  controller_->checkForUpdates();
}

namespace {

UpdatePresenter dialogPresenter() {
  return {
      .offerUpdate =
          [](const UpdateRelease& release) {
            QMessageBox box;
            box.setIcon(QMessageBox::Information);
            box.setText(QString("Pelora %1 is available.").arg(QString::fromStdString(release.version.rawValue)));
            box.setInformativeText("Install it with your package manager, or open the download page.");
            auto* open = box.addButton("Open Download Page", QMessageBox::AcceptRole);
            box.addButton(QMessageBox::Close);
            // Blocks the calling closure until the dialog is closed, while a nested event loop
            // keeps the other windows responding.
            box.exec();
            if (box.clickedButton() == static_cast<QAbstractButton*>(open)) QDesktopServices::openUrl(QUrl(QString::fromStdString(release.link)));
          },
      .upToDate = [] { QMessageBox::information(nullptr, "Software Update", "Pelora is up to date."); },
      .checkFailed =
          [](const std::string& reason) {
            QMessageBox box;
            box.setIcon(QMessageBox::Warning);
            box.setText("Pelora could not check for updates.");
            box.setInformativeText(QString::fromStdString(reason));
            box.exec();
          },
  };
}

}  // namespace

// Both closures share ownership of the updater, so it lives as long as any copy of either one.
UpdaterClient UpdaterClient::driving(std::shared_ptr<SoftwareUpdater> updater) {
  return {
      .checkForUpdates = [updater] { updater->checkForUpdates(); },
      .startUpdater = [updater] { updater->startUpdater(); },
  };
}

UpdaterClient UpdaterClient::liveValue() {
  return driving(std::make_shared<SoftwareUpdater>(SoftwareUpdaterConfiguration{
      ApplicationResources::application().infoString("UpdateFeedHost").value_or(""),
      std::filesystem::path(xdg::stateHome()) / "Pelora" / "last-update-check", dialogPresenter()}));
}

UpdaterClient UpdaterClient::testValue() {
  return {
      .checkForUpdates = unimplemented<void()>("UpdaterClient.checkForUpdates"),
      .startUpdater = unimplemented<void()>("UpdaterClient.startUpdater"),
  };
}

UpdaterClient UpdaterClient::previewValue() { return {.checkForUpdates = [] {}, .startUpdater = [] {}}; }

}  // namespace pelora
