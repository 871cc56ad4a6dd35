// `LensCorrectionsClient`: reads the lens-correction data a photo offers (its
// DNG opcode list, the Lensfun profile of its camera and lens, the maker's
// embedded spline) and owns the process's Lensfun database: loaded lazily
// from the Lensfun data folder, installed from the Lensfun repository and
// reloaded on request.
//
// The data folder is chosen on every call: "Lensfun" in the application
// support folder (live and preview), or the sample data shipped with the
// client (test context). Outside the test context the system's Lensfun data
// competes with it: the newest database that loads is used.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Concurrency/Actor.h"
#include "Concurrency/Task.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "LensCorrectionsClient/LensfunInstallationResponse.h"
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"
#include "Lensfun/Lensfun.h"
#include "LensfunDatabase/LensfunDatabaseLocations.h"
#include "URL/URL.h"

namespace pelora {

class DNGOpcodes;

// The database a load chose: its place and the date of its data.
struct ChosenLensfunDatabaseLocation {
  LensfunDatabaseLocation location;
  std::int64_t timestamp = 0;
  bool operator==(const ChosenLensfunDatabaseLocation&) const = default;
};
class EmbeddedLensCorrectionsReader;

struct FindLensRequest {
  std::optional<std::string> make;
  std::string model;
  std::optional<std::string> modelAlt;  // tried when `model` finds nothing
  std::optional<std::string> cameraMount;
  std::optional<std::string> cameraMake;
  std::optional<std::string> cameraModel;
  bool operator==(const FindLensRequest&) const = default;
};

struct LensCorrectionsClient {
  std::function<std::optional<Lens>(const FindLensRequest&)> findLens;
  std::function<std::optional<Lens>(const LensID&)> lookupLens;
  // Throws the first error of the three reads (opcodes, Lensfun, embedded).
  std::function<LensCorrectionsMetadata(const ImageSourceFile&)> readLensCorrectionsMetadata;
  // Never throws: a failed or empty database answers `missing`.
  std::function<LensfunInstallationResponse()> lensfunInstallation;
  // Throws the updater's errors or LensfuncFailedToParseError.
  std::function<LensfunInstallationResponse()> updateLensfunInstallation;
  // Throws LensfuncFailedToParseError when the folder does not load.
  std::function<LensfunInstallationResponse()> reloadLensfunInstallation;

  class Service {
   public:
    // Keeps the loaded database, its last load error and the two readers.
    // Steps run one at a time: a load asked for while another runs waits
    // for it and answers its result.
    class DatabaseLoader {
     public:
      // A reload ended without a database.
      struct LensfuncFailedToParseError : std::exception {
        const char* what() const noexcept override { return "LensfuncFailedToParseError"; }
      };

      DatabaseLoader() = default;
      DatabaseLoader(const DatabaseLoader&) = delete;
      DatabaseLoader& operator=(const DatabaseLoader&) = delete;

      // The loaded database, loading it first when neither it nor a failed
      // load is recorded: the newest valid one of `folder` and
      // `systemFolders`, or an empty one of `folder` when none holds a lens.
      // A failed load (of `folder`, when no other has a lens) is logged and
      // not retried.
      std::shared_ptr<const Lensfun> lensfun(const std::filesystem::path& folder,
                                             const std::vector<std::filesystem::path>& systemFolders = {});
      // Forgets the database and the error, then loads again.
      void reload(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& systemFolders = {});
      // Where the loaded database came from; nothing before a load, or when
      // no folder held a lens.
      std::optional<ChosenLensfunDatabaseLocation> location();
      std::shared_ptr<const DNGOpcodes> dngOpcodes();
      std::shared_ptr<const EmbeddedLensCorrectionsReader> embeddedReader();

     private:
      std::shared_ptr<const Lensfun> loadIfNeeded(const std::filesystem::path& folder,
                                                  const std::vector<std::filesystem::path>& systemFolders);

      Actor actor_;
      std::shared_ptr<const Lensfun> lensfun_;
      struct Loaded {
        std::shared_ptr<const Lensfun> lensfun;
        std::optional<ChosenLensfunDatabaseLocation> location;
      };
      std::optional<Task<Loaded>> loading_;  // the load in flight
      std::optional<ChosenLensfunDatabaseLocation> location_;
      std::exception_ptr lensfunError_;
      std::shared_ptr<const DNGOpcodes> opcodes_;
      std::shared_ptr<const EmbeddedLensCorrectionsReader> embedded_;
    };
    using LensfuncFailedToParseError = DatabaseLoader::LensfuncFailedToParseError;

    Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // The data folder of the dependency context in effect.
    static std::filesystem::path lensfunDirectory();
    // The system's Lensfun data folders that compete with the data folder
    // (none in the test context).
    std::vector<std::filesystem::path> lensfunSystemDirectories() const;

    // Where the system's Lensfun data is looked for outside the test
    // context: $XDG_DATA_DIRS' and /usr/share's lensfun/version_1.
    std::vector<std::filesystem::path> systemDatabaseFolders;

    std::optional<Lens> findLens(const FindLensRequest& request);
    std::optional<Lens> lookupLens(const LensID& id);
    LensCorrectionsMetadata readLensCorrectionsMetadata(const ImageSourceFile& file);
    LensfunInstallationResponse lensfunInstallation();
    // Installs the pinned revision from the preferred repository, one
    // install at a time, then reloads.
    LensfunInstallationResponse updateLensfunInstallation();
    LensfunInstallationResponse reloadLensfunInstallation();

    DatabaseLoader loader;

   private:
    std::mutex installs_;  // held for a whole install: installs never overlap
  };
  using LensfuncFailedToParseError = Service::LensfuncFailedToParseError;

  // All six endpoints bound to one service.
  static LensCorrectionsClient make(std::shared_ptr<Service> service);

  static constexpr std::string_view dependencyName = "lensCorrectionsClient";
  static LensCorrectionsClient liveValue();
  static LensCorrectionsClient previewValue();
  // Reports "Unimplemented: 'LensCorrectionsClient.<endpoint>'" and throws;
  // `lensfunInstallation` answers the temporary folder, missing.
  static LensCorrectionsClient testValue();
};

}  // namespace pelora
