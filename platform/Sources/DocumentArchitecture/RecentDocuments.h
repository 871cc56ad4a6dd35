// The recently opened documents: newest first, at most ten, one per
// document, kept in $XDG_STATE_HOME/Pelora/recent-documents.json. Locations
// that no longer exist are dropped when the list is read.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "URL/URL.h"

namespace pelora {

class RecentDocuments {
 public:
  static constexpr std::size_t maximumCount = 10;
  // The standard file.
  RecentDocuments();
  explicit RecentDocuments(std::filesystem::path file) : file_(std::move(file)) {}

  // What makes two locations one document. By default the item's path with
  // symbolic links resolved, so spellings of one place (with or without a
  // trailing slash) are one; a document controller knows more.
  using Identity = std::function<std::string(const URL&)>;
  static std::string locationIdentity(const URL& url);
  void setIdentity(Identity identity) { identity_ = std::move(identity); }

  // The existing ones, newest first; of several locations of one document,
  // the newest.
  std::vector<URL> urls() const;
  // Moves `url` to the front (adding it, in place of any location of the
  // same document), keeping at most ten.
  void note(const URL& url);
  void clear();

 private:
  void write(const std::vector<URL>& urls) const;
  std::string identity(const URL& url) const { return identity_ ? identity_(url) : locationIdentity(url); }
  std::filesystem::path file_;
  Identity identity_;
};

}  // namespace pelora
