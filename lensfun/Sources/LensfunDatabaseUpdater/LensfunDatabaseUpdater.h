// Installing the Lensfun XML database of one repository revision into a
// folder. The revision's archive (<repository>/archive/<ref>.tar.gz, a
// gzip-compressed tar of the whole repository under one top-level folder)
// is downloaded to a temporary file, the members under <top>/data/db are
// extracted into a hidden staging folder beside the destination, and the
// staged folder replaces the destination only once it loads as a Lensfun
// database holding at least one lens. On any failure the archive and the
// staging folder are removed and the installed data stays as it was.
//
// Downloads follow redirects over HTTP(S) only, always check certificates,
// time out on a slow connect or a stalled transfer, stop at a size cap and
// stop when the calling task is cancelled. Extraction refuses absolute
// paths, ".." components, links, device files and FIFOs, and caps the
// number of members and the bytes written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pelora {

struct LensfunDatabaseUpdateError : std::runtime_error {
  enum class Kind { downloadFailed, extractionFailed, emptyDatabase, notInstalled };
  Kind kind;
  std::string url;         // downloadFailed: the archive address
  int statusCode = 0;      // downloadFailed
  std::int32_t status = 0;  // extractionFailed
  std::string output;      // extractionFailed: what was refused or failed
  std::string ref;         // emptyDatabase, notInstalled
  std::filesystem::path location;  // notInstalled

  // "Failed to download Lensfun database from <url> (HTTP <code>)"
  static LensfunDatabaseUpdateError downloadFailed(std::string url, int statusCode);
  // "Failed to extract Lensfun database (tar exited <status>): <output>"
  static LensfunDatabaseUpdateError extractionFailed(std::int32_t status, std::string output);
  // "Downloaded archive for '<ref>' contained no database files"
  static LensfunDatabaseUpdateError emptyDatabase(std::string ref);
  // "No Lensfun database installed for '<ref>' at <path>. Install it with ..."
  static LensfunDatabaseUpdateError notInstalled(std::filesystem::path location, std::string ref);

 private:
  LensfunDatabaseUpdateError(Kind kind, const std::string& text) : std::runtime_error(text), kind(kind) {}
};

// A transport failure of the download (no connection, a timeout, a refused
// certificate, the size cap, a missing file), with libcurl's text.
struct LensfunDownloadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Limits of one update.
struct LensfunUpdateLimits {
  std::int64_t maximumDownloadBytes = 512ll << 20;
  std::int64_t maximumExtractedBytes = 512ll << 20;
  std::int64_t maximumEntries = 200000;
  long connectTimeoutSeconds = 30;
  long stallSeconds = 60;  // no byte for this long ends the download
};

class LensfunDatabaseUpdater {
 public:
  // A git reference: a commit, branch or tag.
  struct Ref {
    std::string value;
    // The revision the application installs.
    static Ref pinned() { return {"698a39eea69be00f4f25b6da6c1ad34b1f162b50"}; }
    bool operator==(const Ref&) const = default;
  };

  // The public Lensfun repository, the default of the repository preference.
  static constexpr const char* kDefaultRepository = "https://github.com/lensfun/lensfun";
  // The user preference naming the repository to download from.
  static constexpr const char* kRepositoryPreferenceKey = "lensfunRepositoryURL";

  using Limits = LensfunUpdateLimits;

  // The repository the user's preference names (the default until set).
  static std::string preferredRepository();

  explicit LensfunDatabaseUpdater(std::string repository, Limits limits = {})
      : repository_(std::move(repository)), limits_(limits) {}

  const std::string& repository() const { return repository_; }
  // repository + "/archive/" + ref + ".tar.gz" (one "/" between the parts).
  std::string archiveAddress(const Ref& ref) const;

  // Downloads, checks and installs the database of `ref` as `destination`
  // (replacing it wholly); returns `destination`. Blocking: run it on a task.
  // Throws LensfunDatabaseUpdateError, LensfunDownloadError,
  // LensfunDatabase::FailedToParseError, CancellationError or
  // std::filesystem::filesystem_error.
  std::filesystem::path update(const std::filesystem::path& destination, const Ref& ref) const;

  // $LENSFUN_DB_CACHE when set and not empty, else <XDG cache>/lensfun.
  static std::filesystem::path cacheDirectory();
  // cacheDirectory() / ("data-" + ref).
  static std::filesystem::path databaseDirectory(const Ref& ref);
  // databaseDirectory(ref) when it holds a database, else throws notInstalled.
  static std::filesystem::path installedDatabaseDirectory(const Ref& ref);
  // Whether the folder lists at least one entry with the extension "xml";
  // false when it cannot be listed.
  static bool isInstalled(const std::filesystem::path& folder);

 private:
  std::string repository_;
  Limits limits_;
};

// Extracts the members under <top>/data/db of a gzip-compressed tar file
// into `staging`, three leading components stripped. Throws extractionFailed
// (status 1) naming the refused member, or "*/data/db: Not found in
// archive" when no member lies there. Exposed for tests.
void extractLensfunDatabase(const std::filesystem::path& archive, const std::filesystem::path& staging,
                            const LensfunDatabaseUpdater::Limits& limits);

}  // namespace pelora
