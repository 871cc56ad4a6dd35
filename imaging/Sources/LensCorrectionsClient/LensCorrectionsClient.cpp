/*
 * Serves a photo's lens-correction data and looks lenses up in one lazily loaded Lensfun database.
 * Lookups, metadata reads and installation reports go through the service to its loader, whose
 * actor guards the recorded database, error, location and load in flight. The load itself runs as
 * a task that callers join, so its outcome is recorded only after checking that it is still the
 * current one. An install writes the data folder first and reloads after, and the report is then
 * built from what the loader recorded. The endpoints at the end bind this service, or fixed
 * answers for previews and tests, into a client value.
 */
#include "LensCorrectionsClient/LensCorrectionsClient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "ApplicationDirectories/ApplicationDirectories.h"
#include "Clocks/Clock.h"
#include "DNGOpcodes/DNGOpcodes.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "EmbeddedLensCorrectionsReader/EmbeddedLensCorrectionsReader.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "LensfunDatabaseUpdater/LensfunDatabaseUpdater.h"
#include "Logging/Logger.h"

namespace pelora {

namespace fs = std::filesystem;

namespace {

// Built on first use, so it does not depend on the order in which static objects of other sources
// are initialised.
const Logger& logger() {
  static const Logger instance("LensCorrectionsClient");
  return instance;
}

// Reads the steady clock, which a change of the wall-clock time does not move. Only the difference
// of two readings means something.
std::int64_t uptimeNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

URL folderURL(const fs::path& folder) { return URL::fileURL(folder.string(), true); }

// fs::temp_directory_path() throws when the system's temporary path is not a usable directory, so
// this can throw too.
URL temporaryFolderURL() { return folderURL(fs::temp_directory_path()); }

}  // namespace

// -- Loader ------------------------------------------------------------------

std::shared_ptr<const Lensfun> LensCorrectionsClient::Service::DatabaseLoader::loadIfNeeded(
    const fs::path& folder, const std::vector<fs::path>& systemFolders) {
  // Must run inside an actor step, as it reads and writes the loader's members without a lock of
  // its own. A recorded database is answered first; a recorded error answers null at once, so a
  // broken folder is not parsed again on each request until reload() clears it.
  if (lensfun_) return lensfun_;
  if (lensfunError_) return nullptr;
  if (!loading_) {
    logger().info("Initializing lensfun database from path %s", folder.c_str());
    // A folder that cannot be created is not reported here; the load that follows decides the
    // outcome.
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    // The folders are captured by value because the task can outlive the call that started it, for
    // instance when a reload drops it.
    loading_.emplace([folder, systemFolders]() -> Loaded {
      // With nothing to compete against, the data folder is loaded directly. The location stays
      // empty and is filled in when the outcome is recorded.
      if (systemFolders.empty()) return {std::make_shared<const Lensfun>(Lensfun::create(folder)), std::nullopt};
      // The newest database that loads; the data folder's own error, or its
      // empty database, when none does.
      std::vector<LensfunDatabaseLocation> candidates{{LensfunDatabaseSource::downloaded, folder}};
      // The data folder is the first candidate and the system folders follow in their given order,
      // each marked with its source so that the choice can be reported later.
      for (const auto& system : systemFolders) candidates.push_back({LensfunDatabaseSource::system, system});
      std::exception_ptr error;
      if (auto chosen = loadNewestLensfunDatabase(candidates, &error)) {
        // The location travels with the database in one result, so the two are recorded together
        // and describe the same load.
        return {std::make_shared<const Lensfun>(std::move(chosen->database), LensfunRenderer()),
                ChosenLensfunDatabaseLocation{chosen->location, chosen->timestamp}};
      }
      return {std::make_shared<const Lensfun>(Lensfun::create(folder)), std::nullopt};
    });
  }
  // Waiting leaves the actor, so later requests join this same load.
  const Task<Loaded> load = *loading_;
  Loaded loaded;
  std::exception_ptr error;
  try {
    // Other steps, a reload among them, can run while this waits. What was known about the members
    // before this line must therefore be checked again after it.
    loaded = load.value();
  } catch (...) {
    // The error is held rather than thrown, so that a failed load is recorded below like a
    // successful one.
    error = std::current_exception();
  }
  // Only the first waiter back records the outcome; a reload meanwhile has
  // dropped this load and its outcome.
  if (loading_ && *loading_ == load) {
    // Cleared on failure as well: from here on the recorded database or error answers, and later
    // waiters of the same load skip this block.
    loading_.reset();
    if (error) {
      // Kept as the logged text when the thrown object is not a std::exception and so has no
      // message to give.
      std::string text = "unknown error";
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        text = e.what();
      } catch (...) {
      }
      logger().error("Lensfun data failed to load: %s", text.c_str());
      lensfunError_ = error;
    } else {
      lensfun_ = std::move(loaded.lensfun);
      location_ = std::move(loaded.location);
      // A directly loaded folder brings no location. If it holds lenses it is reported as the
      // downloaded data, with timestamp 0 when its date cannot be told; an empty database keeps no
      // location.
      if (!location_ && !lensfun_->database().lenses.empty()) {
        location_ = ChosenLensfunDatabaseLocation{{LensfunDatabaseSource::downloaded, folder},
                                                  lensfunDatabaseTimestamp(folder).value_or(0)};
      }
    }
  }
  // Waiters that return after the first answer what it recorded. After a failed load this is null,
  // which callers take as having no database.
  return lensfun_;
}

std::shared_ptr<const Lensfun> LensCorrectionsClient::Service::DatabaseLoader::lensfun(
    const fs::path& folder, const std::vector<fs::path>& systemFolders) {
  return actor_.run([&] { return loadIfNeeded(folder, systemFolders); });
}

// All four members are cleared before loading, in the same actor step. A database left behind
// would be answered unread, an error would answer null without a try, and a load in flight would
// be joined although it may have read the old files. The cause of a failure goes to the log; the
// caller gets only LensfuncFailedToParseError.
void LensCorrectionsClient::Service::DatabaseLoader::reload(const fs::path& folder,
                                                            const std::vector<fs::path>& systemFolders) {
  actor_.run([&] {
    lensfun_.reset();
    lensfunError_ = nullptr;
    loading_.reset();
    location_.reset();
    if (!loadIfNeeded(folder, systemFolders)) throw LensfuncFailedToParseError();
  });
}

// Read through the actor, which records the location in the same step as its database.
std::optional<ChosenLensfunDatabaseLocation> LensCorrectionsClient::Service::DatabaseLoader::location() {
  return actor_.run([&] { return location_; });
}

// Made on the first request and shared afterwards. A renderer that cannot be made ends the
// process, so callers need no null check.
std::shared_ptr<const DNGOpcodes> LensCorrectionsClient::Service::DatabaseLoader::dngOpcodes() {
  return actor_.run([&] {
    if (!opcodes_) {
      try {
        opcodes_ = std::make_shared<const DNGOpcodes>();
      } catch (const std::exception& error) {
        std::fprintf(stderr, "Fatal error: the DNG opcode renderer cannot be made: %s\n", error.what());
        std::abort();
      }
    }
    return opcodes_;
  });
}

// Made on first use around the process-wide ExifTool session, then shared by later reads.
std::shared_ptr<const EmbeddedLensCorrectionsReader> LensCorrectionsClient::Service::DatabaseLoader::embeddedReader() {
  return actor_.run([&] {
    if (!embedded_) embedded_ = std::make_shared<const EmbeddedLensCorrectionsReader>(ExifToolStayOpen::shared());
    return embedded_;
  });
}

// -- Service -----------------------------------------------------------------

LensCorrectionsClient::Service::Service()
    : systemDatabaseFolders(systemLensfunDatabaseFolders(std::getenv("XDG_DATA_DIRS"))) {}

// An empty list in the test context makes the loader take the data folder alone, so the Lensfun
// data installed on a machine cannot change a test's result.
std::vector<fs::path> LensCorrectionsClient::Service::lensfunSystemDirectories() const {
  if (currentDependencyContext() == DependencyContext::test) return {};
  return systemDatabaseFolders;
}

// In the test context the folder is derived from a known sample file: ".../Lensfun/mil-sony.xml"
// gives ".../Lensfun". Checking for the file itself stops a test run with a clear message instead
// of letting it go on with an empty database.
fs::path LensCorrectionsClient::Service::lensfunDirectory() {
  if (currentDependencyContext() == DependencyContext::test) {
    const fs::path sample = fs::path(PELORA_LENS_CORRECTIONS_RESOURCES) / "Lensfun" / "mil-sony.xml";
    if (!fs::exists(sample)) {
      std::fprintf(stderr, "Fatal error: the sample Lensfun data %s is missing\n", sample.c_str());
      std::abort();
    }
    return sample.parent_path();
  }
  return fs::path(dependency<ApplicationDirectories>().applicationSupportDirectory().path()) / "Lensfun";
}

std::optional<Lens> LensCorrectionsClient::Service::findLens(const FindLensRequest& request) {
  const auto lensfun = loader.lensfun(lensfunDirectory(), lensfunSystemDirectories());
  // A database that failed to load answers like a lens that was not found; the failure itself is
  // in the log.
  if (!lensfun) return std::nullopt;
  return lensfun->findLens({
      .lensModel = request.model,
      .lensMake = request.make,
      .lensModelAlt = request.modelAlt,
      .cameraMount = request.cameraMount,
      .cameraMake = request.cameraMake,
      .cameraModel = request.cameraModel,
  });
}

std::optional<Lens> LensCorrectionsClient::Service::lookupLens(const LensID& id) {
  const auto lensfun = loader.lensfun(lensfunDirectory(), lensfunSystemDirectories());
  if (!lensfun) return std::nullopt;
  return lensfun->lookupLens(id);
}

LensfunInstallationResponse LensCorrectionsClient::Service::lensfunInstallation() {
  const fs::path folder = lensfunDirectory();
  const auto lensfun = loader.lensfun(folder, lensfunSystemDirectories());
  // A database can load and still hold no lens, as an empty data folder shows. That counts as
  // missing, so that an install can be offered.
  const bool installed = lensfun && !lensfun->database().lenses.empty();
  LensfunInstallationResponse response{folderURL(folder), installed ? LensfunInstallationResponse::Status::installed
                                                                    : LensfunInstallationResponse::Status::missing};
  if (const auto location = loader.location(); installed && location) {
    response.source = location->location.source == LensfunDatabaseSource::system
                          ? LensfunInstallationResponse::Source::system
                          : LensfunInstallationResponse::Source::downloaded;
    // This can differ from the response's url: with system data in use, url still names the data
    // folder while databaseURL names the system folder.
    response.databaseURL = folderURL(location->location.folder);
    response.databaseTimestamp = location->timestamp;
  }
  return response;
}

LensfunInstallationResponse LensCorrectionsClient::Service::updateLensfunInstallation() {
  {
    // Held over the reload too, so a second install cannot rewrite the folder while this one is
    // reading it back. If the update throws, the reload is skipped and the database already loaded
    // stays in use.
    std::lock_guard lock(installs_);
    logger().info("Installing lensfun data...");
    const fs::path folder = lensfunDirectory();
    LensfunDatabaseUpdater(LensfunDatabaseUpdater::preferredRepository())
        .update(folder, LensfunDatabaseUpdater::Ref::pinned());
    loader.reload(folder, lensfunSystemDirectories());
  }
  return lensfunInstallation();
}

LensfunInstallationResponse LensCorrectionsClient::Service::reloadLensfunInstallation() {
  logger().info("Reloading lensfun data...");
  loader.reload(lensfunDirectory(), lensfunSystemDirectories());
  return lensfunInstallation();
}

LensCorrectionsMetadata LensCorrectionsClient::Service::readLensCorrectionsMetadata(const ImageSourceFile& file) {
  const auto opcodes = loader.dngOpcodes();
  const auto embedded = loader.embeddedReader();
  const std::int64_t start = uptimeNanoseconds();

  // The first read of a process loads the Lensfun database (some 30 ms of
  // XML) while ExifTool answers the other two.
  const URL url = file.url;
  Task<std::vector<DNGOpcodeInstruction>> a([opcodes, url] { return opcodes->instructions(url); });
  // Captures the service by plain pointer, so this function must not return or throw before the
  // task has ended; both paths below wait for it.
  Task<std::optional<Lensfun::Correction>> b([this, url]() -> std::optional<Lensfun::Correction> {
    // A file that shows it has no aperture matches no lens: neither the
    // database nor ExifTool is waited for.
    if (LensfunMetadataReader::holdsNoAperture(url.path())) return std::nullopt;
    // ExifTool answers the capture fields while the database loads, as
    // Lensfun's own read would ask it after.
    Task<CaptureMetadata> capture([url] { return CaptureMetadataReader().read(url.path()); });
    std::shared_ptr<const Lensfun> lensfun;
    try {
      lensfun = loader.lensfun(lensfunDirectory(), lensfunSystemDirectories());
    } catch (...) {
      // The capture read is cancelled and then waited for, so that it does not run on after this
      // task has failed.
      capture.cancel(), capture.wait();
      throw;
    }
    if (!lensfun) {
      // No database: the file's fields are not needed, nor their failure.
      capture.cancel(), capture.wait();
      return std::nullopt;
    }
    const auto metadata = lensfun->lensfunMetadata(capture.value());
    if (!metadata) return std::nullopt;
    return lensfun->findCorrection(*metadata);
  });
  Task<std::optional<EmbeddedLensCorrections>> c([embedded, url] { return embedded->read(url); });

  // Awaited in order; the first error cancels the others, which are
  // awaited before it is thrown.
  std::vector<DNGOpcodeInstruction> instructions;
  std::optional<Lensfun::Correction> correction;
  std::optional<EmbeddedLensCorrections> corrections;
  try {
    // The order decides which error is reported: if the second and third reads both fail, the
    // second one's error is thrown, even if the third failed earlier.
    instructions = a.value();
    correction = b.value();
    corrections = c.value();
  } catch (...) {
    a.cancel(), b.cancel(), c.cancel();
    a.wait(), b.wait(), c.wait();
    throw;
  }

  // Nanoseconds to seconds: 45,000,000 ns gives 0.045, logged as 0.045000s.
  const double seconds = static_cast<double>(uptimeNanoseconds() - start) / 1e9;
  logger().info("Read lens corrections from %s in %fs", file.source.description().c_str(), seconds);

  LensCorrectionsMetadata metadata;
  // An empty opcode list leaves the field unset, so a file without opcodes reads as having none.
  if (!instructions.empty()) metadata.dngOpcodeInstructions = std::move(instructions);
  if (corrections) metadata.embeddedLensCorrectionSpline = corrections->scaledSpline();
  if (correction) {
    // At most one record is made. Its id comes from the generator and not from the profile, so
    // reading the same file again can give the same profile another id;
    // LensCorrectionsMetadata::merging matches records by profile for that reason.
    metadata.lensfunRecords = std::vector<LensfunRecord>{{
        .id = dependency<UUIDGenerator>()(),
        .make = correction->lens.maker,
        .model = correction->lens.model,
        .parameters = correction->parameters,
    }};
  }
  return metadata;
}

// -- Values ------------------------------------------------------------------

LensCorrectionsClient LensCorrectionsClient::make(std::shared_ptr<Service> service) {
  return {
      .findLens = [service](const FindLensRequest& request) { return service->findLens(request); },
      .lookupLens = [service](const LensID& id) { return service->lookupLens(id); },
      .readLensCorrectionsMetadata =
          [service](const ImageSourceFile& file) { return service->readLensCorrectionsMetadata(file); },
      .lensfunInstallation = [service] { return service->lensfunInstallation(); },
      .updateLensfunInstallation = [service] { return service->updateLensfunInstallation(); },
      .reloadLensfunInstallation = [service] { return service->reloadLensfunInstallation(); },
  };
}

// Each call makes a new service with its own loader and lock, so the value should be made once and
// shared.
LensCorrectionsClient LensCorrectionsClient::liveValue() { return make(std::make_shared<Service>()); }

// Keeps no state: install and reload answer installed after one second on the injected clock, yet
// a later lensfunInstallation still answers missing.
LensCorrectionsClient LensCorrectionsClient::previewValue() {
  const auto afterASecond = [] {
    dependency<ContinuousClockKey>()->sleep(std::chrono::seconds(1));
    return LensfunInstallationResponse{temporaryFolderURL(), LensfunInstallationResponse::Status::installed};
  };
  return {
      .findLens = [](const FindLensRequest&) -> std::optional<Lens> { return std::nullopt; },
      .lookupLens = [](const LensID&) -> std::optional<Lens> { return std::nullopt; },
      .readLensCorrectionsMetadata = [](const ImageSourceFile&) { return LensCorrectionsMetadata{}; },
      .lensfunInstallation =
          [] { return LensfunInstallationResponse{temporaryFolderURL(), LensfunInstallationResponse::Status::missing}; },
      .updateLensfunInstallation = afterASecond,
      .reloadLensfunInstallation = afterASecond,
  };
}

LensCorrectionsClient LensCorrectionsClient::testValue() {
  return {
      .findLens = unimplementedThrowing<std::optional<Lens>(const FindLensRequest&)>("LensCorrectionsClient.findLens"),
      .lookupLens = unimplementedThrowing<std::optional<Lens>(const LensID&)>("LensCorrectionsClient.lookupLens"),
      .readLensCorrectionsMetadata = unimplementedThrowing<LensCorrectionsMetadata(const ImageSourceFile&)>(
          "LensCorrectionsClient.readLensCorrectionsMetadata"),
      .lensfunInstallation =
          [] {
            // Reports the call but returns a value instead of throwing, in keeping with the
            // endpoint's promise never to throw.
            reportUnimplemented("LensCorrectionsClient.lensfunInstallation");
            return LensfunInstallationResponse{temporaryFolderURL(), LensfunInstallationResponse::Status::missing};
          },
      .updateLensfunInstallation =
          unimplementedThrowing<LensfunInstallationResponse()>("LensCorrectionsClient.updateLensfunInstallation"),
      .reloadLensfunInstallation =
          unimplementedThrowing<LensfunInstallationResponse()>("LensCorrectionsClient.reloadLensfunInstallation"),
  };
}

}  // namespace pelora
