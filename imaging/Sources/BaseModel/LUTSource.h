// Where a colour lookup table comes from. The one kind of source is a local
// file, held through a bookmark so it is found again after a move.
#pragma once

#include <optional>
#include <string>

#include "BookmarkedURL/BookmarkedURL.h"
#include "Coding/Coding.h"

namespace pelora {

struct LocalFileLUTSource {
  BookmarkedURL bookmarkedUrl;

  explicit LocalFileLUTSource(BookmarkedURL bookmarkedUrl) : bookmarkedUrl(std::move(bookmarkedUrl)) {}
  // Bookmarks the file at `url`; throws the bookmark's FileError.
  static LocalFileLUTSource fromURL(const URL& url) { return LocalFileLUTSource(BookmarkedURL(url)); }

  // Equal when the bookmarks' current URLs lead to the same place.
  bool operator==(const LocalFileLUTSource&) const = default;
  std::size_t hashValue() const { return bookmarkedUrl.hashValue(); }
};

struct LUTSource {
  LocalFileLUTSource localFile;

  static LUTSource fromLocalFile(LocalFileLUTSource source) { return LUTSource{std::move(source)}; }
  // The carried source of the `localFile` case (the only case).
  std::optional<LocalFileLUTSource> localFileCase() const { return localFile; }

  // The file's name as a quoted text literal, for logs.
  std::string description() const;

  bool operator==(const LUTSource&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(0);  // the case number of `localFile`
    hasher.combine(localFile.hashValue());
  }
};

// {"bookmarkedUrl": …}
template <>
struct Codable<LocalFileLUTSource> {
  static void encode(Encoder& e, const LocalFileLUTSource& v);
  static LocalFileLUTSource decode(const Decoder& d);
};
// {"localFile": {"_0": …}}
template <>
struct Codable<LUTSource> {
  static void encode(Encoder& e, const LUTSource& v);
  static LUTSource decode(const Decoder& d);
};

}  // namespace pelora
