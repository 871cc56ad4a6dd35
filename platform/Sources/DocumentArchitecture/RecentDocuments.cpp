#include "DocumentArchitecture/RecentDocuments.h"

#include <algorithm>
#include <set>
#include <nlohmann/json.hpp>
#include <system_error>

#include "AtomicFiles/AtomicFiles.h"
#include "Logging/Logger.h"
#include "SharedState/DamagedFiles.h"
#include "UserFiles/UserFiles.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

namespace {

std::vector<std::string> readList(const std::filesystem::path& file) {
  try {
    // A FIFO, a device, a folder or a file larger than any list put in its
    // place is refused at once, as a damaged list is: the list is empty. One
    // nested deeper than any list is set aside.
    const auto text = readOwnJSONFile(file, userDocumentByteLimit);
    if (!text) return {};
    auto json = nlohmann::json::parse(*text);
    std::vector<std::string> list;
    for (const auto& entry : json) {
      if (entry.is_string()) list.push_back(entry.get<std::string>());
    }
    return list;
  } catch (const std::exception& error) {
    static const Logger logger("RecentDocuments");
    logger.notice("Ignoring the list of recent documents: %s", error.what());
    return {};
  }
}

}  // namespace

RecentDocuments::RecentDocuments()
    : file_(std::filesystem::path(xdg::stateHome()) / "Pelora" / "recent-documents.json") {}

std::string RecentDocuments::locationIdentity(const URL& url) {
  std::error_code error;
  const std::filesystem::path path(url.standardized().fileSystemPath());
  auto canonical = std::filesystem::weakly_canonical(path, error);
  return (error ? path : canonical).lexically_normal().string();
}

std::vector<URL> RecentDocuments::urls() const {
  std::vector<URL> result;
  std::set<std::string> seen;
  for (const auto& text : readList(file_)) {
    auto url = URL::fromString(text);
    if (!url || url->scheme() != "file") continue;
    std::error_code error;
    if (!std::filesystem::exists(url->fileSystemPath(), error)) continue;
    // A list written before one document had one entry may name it twice.
    if (!seen.insert(identity(*url)).second) continue;
    result.push_back(*url);
    if (result.size() == maximumCount) break;
  }
  return result;
}

void RecentDocuments::note(const URL& url) {
  std::vector<URL> list = urls();
  const std::string wanted = identity(url);
  std::erase_if(list, [&](const URL& u) { return identity(u) == wanted; });
  list.insert(list.begin(), url);
  while (list.size() > maximumCount) list.pop_back();
  write(list);
}

void RecentDocuments::clear() { write({}); }

void RecentDocuments::write(const std::vector<URL>& urls) const {
  nlohmann::json json = nlohmann::json::array();
  for (const auto& url : urls) json.push_back(url.absoluteString());
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  // Replaced whole, so a reader never sees half a list.
  try {
    writeFileAtomically(file_, json.dump());
  } catch (const std::exception& failure) {
    static const Logger logger("RecentDocuments");
    logger.error("The list of recent documents cannot be kept: %s", failure.what());
  }
}

}  // namespace pelora
