// The recently opened documents: newest first, at most ten, kept in
// $XDG_STATE_HOME/Pelora/recent-documents.json. Locations that no longer
// exist are dropped when the list is read.
#pragma once

#include <filesystem>
#include <vector>

#include "URL/URL.h"

namespace pelora {

class RecentDocuments {
 public:
  static constexpr std::size_t maximumCount = 10;
  // The standard file.
  RecentDocuments();
  explicit RecentDocuments(std::filesystem::path file) : file_(std::move(file)) {}

  // The existing ones, newest first.
  std::vector<URL> urls() const;
  // Moves `url` to the front (adding it), keeping at most ten.
  void note(const URL& url);
  void clear();

 private:
  void write(const std::vector<URL>& urls) const;
  std::filesystem::path file_;
};

}  // namespace pelora
