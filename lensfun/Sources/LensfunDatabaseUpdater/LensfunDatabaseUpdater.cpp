/*
 * Installs a Lensfun database for a ref: the archive is downloaded with libcurl, unpacked into a
 * folder beside the destination, loaded as a trial and then swapped in by renaming. `update`
 * drives these steps in that order, so a failure before the swap leaves an existing installation
 * untouched. Steps report failure by throwing, and `update` clears its temporary files before
 * passing the exception on. The remaining code builds the error values and locates the installed
 * folder of a ref.
 */
#include "LensfunDatabaseUpdater/LensfunDatabaseUpdater.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "Coding/UUID.h"
#include "Concurrency/Cancellation.h"
#include "LensfunDatabase/LensfunDatabase.h"
#include "LensfunDatabaseUpdater/LoadedLibraries.h"
#include "Logging/Logger.h"
#include "SharedState/Shared.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

namespace fs = std::filesystem;

namespace {

const Logger& logger() {
  static const Logger instance("LensfunDatabaseUpdater", "Lensfun");
  return instance;
}

// Takes the error_code form because it runs inside catch blocks, where a filesystem error thrown
// from here would replace the one being handled.
void removeQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// Links `download` with `writeBody`, which gets it as libcurl's context pointer, so it must
// outlive the transfer. `file` is borrowed; `download` closes it.
struct Download {
  std::FILE* file = nullptr;
  std::int64_t written = 0;
  std::int64_t cap = 0;
  bool overCap = false;
};

// libcurl treats a return value other than the byte count as a failed write. Bytes are counted
// before they are written, so nothing past the cap reaches the disk: with a cap of 100 and 90
// written, a block of 16 makes 106 and is dropped whole. `overCap` tells this case from a full
// disk.
std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* download = static_cast<Download*>(context);
  const std::size_t bytes = size * count;
  download->written += static_cast<std::int64_t>(bytes);
  if (download->written > download->cap) {
    download->overCap = true;
    return 0;  // ends the transfer with a write error
  }
  return std::fwrite(data, 1, bytes, download->file);
}

// libcurl calls this repeatedly during a transfer; a non-zero result ends it with
// CURLE_ABORTED_BY_CALLBACK, which `download` turns into a CancellationError.
int progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return isCancelled() ? 1 : 0; }

// Downloads `address` into `file`; throws for transport errors and for HTTP
// statuses outside 200...299 (other schemes report no status and pass).
void download(const std::string& address, const fs::path& file, const LensfunDatabaseUpdater::Limits& limits) {
  const lensfunlibraries::Curl* loaded = nullptr;
  try {
    loaded = &lensfunlibraries::curl();
  } catch (const std::runtime_error& error) {
    throw LensfunDownloadError(error.what());
  }
  const lensfunlibraries::Curl& api = *loaded;
  // Runs once per process and keeps its result, so after a failure later downloads fail here too.
  static const bool initialised = api.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) throw LensfunDownloadError("libcurl failed to initialise");
  std::unique_ptr<CURL, decltype(api.easyCleanup)> curl(api.easyInit(), api.easyCleanup);
  if (!curl) throw LensfunDownloadError("libcurl failed to initialise");
  // The "x" makes fopen fail when the file already exists.
  std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::fopen(file.c_str(), "wbx"), std::fclose);
  if (!out) throw fs::filesystem_error("cannot create download file", file, std::error_code(errno, std::generic_category()));

  Download state{out.get(), 0, limits.maximumDownloadBytes};
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  api.easySetopt(c, CURLOPT_URL, address.c_str());
  // An address may start as file, which permits a local repository, but a redirect can lead only
  // to http or https.
  api.easySetopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
  api.easySetopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api.easySetopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  api.easySetopt(c, CURLOPT_MAXREDIRS, 10L);
  api.easySetopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easySetopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easySetopt(c, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
  // Ends a transfer that stays below one byte per second for `stallSeconds`. No total time limit
  // is set, so a slow download that keeps moving may finish.
  api.easySetopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easySetopt(c, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
  // Can refuse early when the server announces the size; `writeBody` counts what really arrives,
  // for servers that announce none.
  api.easySetopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maximumDownloadBytes));
  // Keeps libcurl from using signals for its timeouts, which a program with several threads needs.
  api.easySetopt(c, CURLOPT_NOSIGNAL, 1L);
  api.easySetopt(c, CURLOPT_WRITEFUNCTION, writeBody);
  api.easySetopt(c, CURLOPT_WRITEDATA, &state);
  // Progress calls are off by default; without this line `progress` would not run and cancelling
  // would go unnoticed.
  api.easySetopt(c, CURLOPT_NOPROGRESS, 0L);
  api.easySetopt(c, CURLOPT_XFERINFOFUNCTION, progress);
  api.easySetopt(c, CURLOPT_ERRORBUFFER, errorText);
  const CURLcode code = api.easyPerform(c);
  out.reset();
  // Cancellation and the cap are tested before the general case, since both also show up as a code
  // other than CURLE_OK and would get libcurl's generic text.
  if (code == CURLE_ABORTED_BY_CALLBACK) throw CancellationError();
  if (state.overCap || code == CURLE_FILESIZE_EXCEEDED)
    throw LensfunDownloadError("The Lensfun archive is larger than the download limit");
  if (code != CURLE_OK) throw LensfunDownloadError(errorText[0] ? errorText : api.easyStrerror(code));
  long status = 0;
  api.easyGetinfo(c, CURLINFO_RESPONSE_CODE, &status);
  char* scheme = nullptr;
  api.easyGetinfo(c, CURLINFO_SCHEME, &scheme);
  const std::string_view used = scheme ? scheme : "";
  // Both spellings are compared because libcurl versions differ in the case they report. A file
  // transfer leaves `status` at 0, which the range test would reject.
  const bool isHTTP = used == "http" || used == "https" || used == "HTTP" || used == "HTTPS";
  if (isHTTP && (status < 200 || status > 299))
    throw LensfunDatabaseUpdateError::downloadFailed(address, static_cast<int>(status));
}

// Looks at the top level only, and the extension must be lower case. An unreadable folder throws,
// unlike in `isInstalled`.
bool holdsXML(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".xml") return true;
  return false;
}

}  // namespace

LensfunDatabaseUpdateError LensfunDatabaseUpdateError::downloadFailed(std::string url, int statusCode) {
  // The message is built while `url` still holds its text; the move into the field has to come
  // after it.
  LensfunDatabaseUpdateError error(Kind::downloadFailed, "Failed to download Lensfun database from " + url +
                                                             " (HTTP " + std::to_string(statusCode) + ")");
  error.url = std::move(url);
  error.statusCode = statusCode;
  return error;
}

LensfunDatabaseUpdateError LensfunDatabaseUpdateError::extractionFailed(std::int32_t status, std::string output) {
  LensfunDatabaseUpdateError error(Kind::extractionFailed, "Failed to extract Lensfun database (tar exited " +
                                                               std::to_string(status) + "): " + output);
  error.status = status;
  error.output = std::move(output);
  return error;
}

LensfunDatabaseUpdateError LensfunDatabaseUpdateError::emptyDatabase(std::string ref) {
  LensfunDatabaseUpdateError error(Kind::emptyDatabase,
                                   "Downloaded archive for '" + ref + "' contained no database files");
  error.ref = std::move(ref);
  return error;
}

LensfunDatabaseUpdateError LensfunDatabaseUpdateError::notInstalled(fs::path location, std::string ref) {
  LensfunDatabaseUpdateError error(Kind::notInstalled, "No Lensfun database installed for '" + ref + "' at " +
                                                           location.string() +
                                                           ". Install it with `make install-data` (or "
                                                           "`lensfun-cli install-data`).");
  error.location = std::move(location);
  error.ref = std::move(ref);
  return error;
}

std::string LensfunDatabaseUpdater::preferredRepository() {
  return Shared<std::string>(SharedKey::preference(kRepositoryPreferenceKey), kDefaultRepository).get();
}

std::string LensfunDatabaseUpdater::archiveAddress(const Ref& ref) const {
  // Trailing slashes go first, so "repo//" with ref "master" gives "repo/archive/master.tar.gz".
  std::string base = repository_;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/archive/" + ref.value + ".tar.gz";
}

fs::path LensfunDatabaseUpdater::update(const fs::path& destination, const Ref& ref) const {
  logger().debug("Updating Lensfun database at %s from ref %s", destination.c_str(), ref.value.c_str());
  const std::string address = archiveAddress(ref);
  logger().debug("Downloading %s", address.c_str());
  const fs::path archive = fs::path(xdg::temporaryDirectory()) / ("lensfun-" + UUID::random().uuidString() + ".tar.gz");
  try {
    download(address, archive, limits_);
  } catch (...) {
    removeQuietly(archive);
    throw;
  }

  // Stays empty until a name is chosen, which tells the catch block below whether there is a
  // folder to remove.
  fs::path staging;
  try {
    fs::create_directories(destination.parent_path());
    // A sibling of the destination, so that the later rename stays within one parent folder and
    // need not copy data. "data-master" gives ".data-master.staging-" and a UUID.
    staging = destination.parent_path() /
              ("." + destination.filename().string() + ".staging-" + UUID::random().uuidString());
    fs::create_directories(staging);
    extractLensfunDatabase(archive, staging, limits_);
    if (!holdsXML(staging)) throw LensfunDatabaseUpdateError::emptyDatabase(ref.value);
    // The staged data must be a database before it replaces anything.
    if (LensfunDatabase::load(staging).lenses.empty()) throw LensfunDatabaseUpdateError::emptyDatabase(ref.value);

    // symlink_status does not follow links, so a dangling link at the destination counts as
    // present and is moved aside.
    if (!fs::exists(fs::symlink_status(destination))) {
      fs::rename(staging, destination);
    } else {
      fs::path aside = destination;
      aside += ".old-" + UUID::random().uuidString();
      // A folder cannot be renamed onto one that has contents, so the old one steps aside first
      // and is deleted only once the new one is in place.
      fs::rename(destination, aside);
      try {
        fs::rename(staging, destination);
      } catch (...) {
        std::error_code ignored;
        // Puts the old database back if possible; an error here is ignored so that the caller sees
        // why the swap failed.
        fs::rename(aside, destination, ignored);
        throw;
      }
      removeQuietly(aside);
    }
  } catch (...) {
    if (!staging.empty()) removeQuietly(staging);
    removeQuietly(archive);
    throw;
  }
  logger().debug("Installed Lensfun database into %s", destination.c_str());
  removeQuietly(archive);
  return destination;
}

fs::path LensfunDatabaseUpdater::cacheDirectory() {
  // A variable that is set but empty counts as unset.
  if (const char* cache = std::getenv("LENSFUN_DB_CACHE"); cache && *cache) return fs::path(cache);
  return fs::path(xdg::cacheHome()) / "lensfun";
}

fs::path LensfunDatabaseUpdater::databaseDirectory(const Ref& ref) { return cacheDirectory() / ("data-" + ref.value); }

// Does not download anything: a ref without an installed database throws notInstalled.
fs::path LensfunDatabaseUpdater::installedDatabaseDirectory(const Ref& ref) {
  const fs::path folder = databaseDirectory(ref);
  if (!isInstalled(folder)) throw LensfunDatabaseUpdateError::notInstalled(folder, ref.value);
  return folder;
}

bool LensfunDatabaseUpdater::isInstalled(const fs::path& folder) {
  std::error_code error;
  // A missing or unreadable folder sets `error` and yields false. The explicit increment keeps
  // errors midway from throwing, which a range-based loop would do.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".xml") return true;
  return false;
}

}  // namespace pelora
