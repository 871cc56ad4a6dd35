// Every destination of an export batch, worked out before anything is
// written: the path template resolved per photo, version numbers probed so
// that no existing name is reused, and the collision strategy applied to a
// path that exists or was given to an earlier photo of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ExportSettingsModel/ExportSettings.h"
#include "ExportSettingsModel/ExportTokens.h"
#include "TokenTemplating/TokenTemplating.h"

namespace pelora {

namespace ExportPathResolver {

// The decision for one photo; paths are relative to the export folder.
struct Outcome {
  enum class Kind { created, replaced, skipped };
  Kind kind = Kind::created;
  // Where to write; of `skipped`, the existing path that was left alone.
  std::string path;

  static Outcome created(std::string path) { return {Kind::created, std::move(path)}; }
  static Outcome replaced(std::string path) { return {Kind::replaced, std::move(path)}; }
  static Outcome skipped(std::string existing) { return {Kind::skipped, std::move(existing)}; }
  bool operator==(const Outcome&) const = default;
};

// A photo's path names no file below the export folder: it is empty, ends in
// "/", or has a "." or ".." level.
struct UnusablePath : std::exception {
  std::string path;
  explicit UnusablePath(std::string path);
  const char* what() const noexcept override { return message_.c_str(); }
  friend bool operator==(const UnusablePath& a, const UnusablePath& b) { return a.path == b.path; }

 private:
  std::string message_;
};

// The template has syntax errors or tokens the export set lacks; its text
// names the first of them.
struct InvalidTemplate : std::exception {
  std::vector<TemplateIssue> issues;
  explicit InvalidTemplate(std::vector<TemplateIssue> issues);
  const char* what() const noexcept override { return message_.c_str(); }
  friend bool operator==(const InvalidTemplate& a, const InvalidTemplate& b) { return a.issues == b.issues; }

 private:
  std::string message_;
};

using Error = std::variant<TokenProbing::ProbeExhausted, UnusablePath, InvalidTemplate>;
// One outcome per photo, in order, or the failure that ended the resolution.
using Result = std::variant<std::vector<Outcome>, Error>;

// The error as the exception it is.
const std::exception& exception(const Error& error);
[[noreturn]] void throwError(const Error& error);

// The largest version number and automatic suffix tried.
inline constexpr std::int64_t probeLimit = 10000;

// Resolves `itemCount` photos. `itemContext` gets a photo's index and its
// position (index + 1); `pathExists` is asked whether a relative path has a
// file or folder below the export folder. Both are called synchronously and
// must not fail. Fails before any outcome with `InvalidTemplate`, then with
// the first `UnusablePath` or `ProbeExhausted` (limit 10000).
Result resolve(std::string_view templateText, const ExportBatchContext& batch, CollisionStrategy strategy,
               std::size_t itemCount, const std::function<ExportItemContext(std::size_t, std::int64_t)>& itemContext,
               const std::function<bool(const std::string&)>& pathExists);

// The same over a list of items of the caller's type; `itemContext` gets an
// item and its position.
template <class Item, class ContextFunction>
Result resolve(std::string_view templateText, const ExportBatchContext& batch, CollisionStrategy strategy,
               const std::vector<Item>& items, ContextFunction&& itemContext,
               const std::function<bool(const std::string&)>& pathExists) {
  return resolve(
      templateText, batch, strategy, items.size(),
      [&](std::size_t index, std::int64_t position) { return itemContext(items[index], position); }, pathExists);
}

// The leading folder names the batch alone decides: every folder level
// before the file name, in order, while it uses only run-wide tokens and no
// "version", each of its tokens has a value and it is not empty. Literal
// text is kept as written, tokens give their values; nothing collapses or
// is trimmed, but control characters become "-" as in the names written.
std::vector<std::string> fixedDirectoryComponents(std::string_view templateText, const ExportBatchContext& batch);

}  // namespace ExportPathResolver

}  // namespace pelora
