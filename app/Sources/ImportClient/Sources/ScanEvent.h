// What the file scans of an import hand to its file sources: one event per
// file met (found at the start, arrived later in a watched folder, changed
// after it was reported, or unreadable), and points at which pending photos
// are to be written.
#pragma once

#include <set>
#include <string>
#include <variant>

#include "BaseModel/ContentType.h"
#include "ImageFiles/ImageFiles.h"
#include "URL/URL.h"

namespace pelora {

struct ScanEvent {
  struct Found {
    ImageFileSet::File file;
    bool operator==(const Found&) const = default;
  };
  struct Arrived {
    ImageFileSet::File file;
    bool operator==(const Arrived&) const = default;
  };
  struct Changed {
    ImageFileSet::File file;
    bool operator==(const Changed&) const = default;
  };
  struct Unreadable {
    URL url;
    std::string message;  // the text of the error that kept its type from being read
    bool operator==(const Unreadable&) const = default;
  };
  struct Commit {
    bool operator==(const Commit&) const = default;
  };
  std::variant<Found, Arrived, Changed, Unreadable, Commit> value;

  static ScanEvent found(ImageFileSet::File file) { return {Found{std::move(file)}}; }
  static ScanEvent arrived(ImageFileSet::File file) { return {Arrived{std::move(file)}}; }
  static ScanEvent changed(ImageFileSet::File file) { return {Changed{std::move(file)}}; }
  static ScanEvent unreadable(URL url, std::string message) { return {Unreadable{std::move(url), std::move(message)}}; }
  static ScanEvent commit() { return {Commit{}}; }

  // The event of one file URL: `unreadable` with the error's text when its
  // content type cannot be read (the file cannot be examined); nothing when
  // it has no type, or when `contentTypes` is not empty and the type
  // conforms to none of them; otherwise `found`. An empty set accepts every
  // file that has a type. A URL that is no file URL is unreadable.
  static std::optional<ScanEvent> classify(const URL& url, const std::set<ContentType>& contentTypes);

  bool operator==(const ScanEvent&) const = default;
};

}  // namespace pelora
