// `LensCorrectionsClient`: reads the lens-correction data a photo offers (its
// DNG opcode list, the Lensfun profile of its camera and lens, the maker's
// embedded spline) and owns the process's Lensfun database: loaded lazily
// from the Lensfun data folder, installed from the Lensfun repository and
// reloaded on request.
//
// The data folder is chosen on every call: "Lensfun" in the application
// support folder (live and preview), or the sample data shipped with the
// client (test context).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Concurrency/Actor.h"
#include "Concurrency/Task.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "LensCorrectionsClient/LensfunInstallationResponse.h"
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"
#include "Lensfun/Lensfun.h"
#include "URL/URL.h"

namespace pelora {

class DNGOpcodes;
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
      // load is recorded. A failed load is logged and not retried.
      std::shared_ptr<const Lensfun> lensfun(const std::filesystem::path& folder);
      // Forgets the database and the error, then loads again.
      void reload(const std::filesystem::path& folder);
      std::shared_ptr<const DNGOpcodes> dngOpcodes();
      std::shared_ptr<const EmbeddedLensCorrectionsReader> embeddedReader();

     private:
      std::shared_ptr<const Lensfun> loadIfNeeded(const std::filesystem::path& folder);

      Actor actor_;
      std::shared_ptr<const Lensfun> lensfun_;
      std::optional<Task<std::shared_ptr<const Lensfun>>> loading_;  // the load in flight
      std::exception_ptr lensfunError_;
      std::shared_ptr<const DNGOpcodes> opcodes_;
      std::shared_ptr<const EmbeddedLensCorrectionsReader> embedded_;
    };
    using LensfuncFailedToParseError = DatabaseLoader::LensfuncFailedToParseError;

    Service() = default;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // The data folder of the dependency context in effect.
    static std::filesystem::path lensfunDirectory();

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
