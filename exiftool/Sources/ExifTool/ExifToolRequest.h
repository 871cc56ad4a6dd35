// Read requests: what to ask ExifTool for, and how its JSON answer becomes a
// typed value. A request is a constant descriptor: its name (for logs), its
// tags as ExifTool takes them without the leading dash ("ImageWidth",
// "SubIFD:DistortionCorrParams#", "FocusDistance*"; a trailing "#" asks for
// the unconverted value), its options without the dash ("u"), and, when
// typed, its conversion of the answer.
//
// `readAll` runs one command per set of options (the set without options
// first), each "-<options> -<tags> -b -s <absolute path> -json" (a read of
// the backend's `executeRead`, which a runner may share with other files'),
// and merges the answers, a later command's key winning.
//
// Over a backend with an answer cache, a file costs one command for all its
// readers: the first command for a file version also asks every read-along
// request that applies to the file (when its tags fit the command), and a
// later read whose requests were all asked of that version is answered from
// the cache without a command, or, while that command still runs, from its
// answer once it ends (a command that fails leaves each such read to ask
// again on its own).
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Calendar/TimeZone.h"
#include "Coding/Data.h"
#include "Coding/Date.h"
#include "ExifTool/ExifToolBackend.h"
#include "ExifTool/ExifToolValue.h"

namespace pelora {

struct ExifToolRequest {
  std::string name;
  std::vector<std::string> tags;
  std::vector<std::string> options = {};
};

template <class V>
struct ExifToolTypedRequest : ExifToolRequest {
  using Value = V;
  std::function<std::optional<V>(const ExifToolDictionary&)> value;
};

// The merged answers of recent commands, per file version (absolute path,
// device, inode, size and modification time), with the requests each
// answered. Holds at most `capacity` files, dropping the least recently used.
// Thread-safe.
class ExifToolAnswerCache {
 public:
  struct FileVersion {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modifiedNanoseconds = 0;
    bool operator==(const FileVersion&) const = default;
  };

  explicit ExifToolAnswerCache(std::size_t capacity = 4096) : capacity_(capacity) {}

  // The file's version now; none when it cannot be read.
  static std::optional<FileVersion> version(const std::string& absolutePath);

  // The answers of that version when every request of `requests` was asked of it.
  std::optional<ExifToolDictionary> find(const std::string& absolutePath, const FileVersion& version,
                                         const std::vector<const ExifToolRequest*>& requests);
  // Keeps the answers of `asked` for that version (replacing another version's).
  void store(const std::string& absolutePath, const FileVersion& version,
             const std::vector<const ExifToolRequest*>& asked, ExifToolDictionary answers);
  std::size_t count();
  // Drops the answers kept (the commands running are still followed).
  void removeKept();

  // A command for a file version that asks `asked` has begun; it ends with
  // `ended` (after its answers are stored, or it failed). At most one per
  // path is followed: `begin` answers false, changing nothing, while another
  // runs for the path.
  bool begin(const std::string& absolutePath, const FileVersion& version,
             const std::vector<const ExifToolRequest*>& asked);
  void ended(const std::string& absolutePath);
  // Waits for the command running for that version whose requests include
  // every one of `requests`; answers whether there was one.
  bool waitForRunning(const std::string& absolutePath, const FileVersion& version,
                      const std::vector<const ExifToolRequest*>& requests);

 private:
  struct Running {
    FileVersion version;
    std::set<const ExifToolRequest*> asked;
    std::vector<std::function<void()>> waiters;  // resume the readers waiting for it
  };
  std::unordered_map<std::string, Running> running_;
  struct Entry {
    std::string path;
    FileVersion version;
    std::set<const ExifToolRequest*> asked;
    ExifToolDictionary answers;
  };
  const std::size_t capacity_;
  std::mutex lock_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byPath_;
};

// Asks `request` along with every command for a file whose extension
// (lower case, without the dot) `applies` accepts, over backends with an
// answer cache. `request` must live as long as the program (the catalogue's
// constants do). Registering the same request again changes nothing.
void readAlongExifToolRequest(const ExifToolRequest& request, std::function<bool(std::string_view)> applies);

// Runs `arguments` plus "-json" and answers the one object of the output,
// each number with the text it was printed with (`numberText`), the
// numbers of a list too.
// Throws ExifToolError::jsonOutputExpectedOneDict for a list of another
// length, DecodingError for output that is not such JSON, and whatever the
// backend throws.
ExifToolDictionary readDictionary(ExifToolBackend& backend, std::vector<std::string> arguments);

// The merged answers of every request for the file at `path` (made absolute,
// so no file name reads as an option). No requests: no command, no values.
// A folder, a FIFO, a loop of links or a file that may not be read at the
// path throws PhotoFileError (UserFiles/UserFiles.h) at once, unasked.
ExifToolDictionary readAll(ExifToolBackend& backend, const std::vector<const ExifToolRequest*>& requests,
                           const std::string& path);

template <class V>
std::optional<V> read(ExifToolBackend& backend, const ExifToolTypedRequest<V>& request, const std::string& path);

namespace detail {
void logSingleRequest(const std::string& path, const std::string& name);
}

template <class V>
std::optional<V> read(ExifToolBackend& backend, const ExifToolTypedRequest<V>& request, const std::string& path) {
  detail::logSingleRequest(path, request.name);
  return request.value(readAll(backend, {&request}, path));
}

// The capture time request's offset rules.
namespace DateTimeTag {
// "+09:00" → 9 h east; "-00:30" → 30 min west (a minus on the hours turns
// the whole offset west). Nothing for another shape ("Z", "+0200").
std::optional<TimeZone> parseOffset(std::string_view text);

// Runs `body` with `seconds` as the offset of capture times whose file gives
// none (task-local: reads of tasks started inside see it too).
void withFallbackSecondsFromGMT(std::int64_t seconds, const std::function<void()>& body);
std::optional<std::int64_t> fallbackSecondsFromGMT();
}  // namespace DateTimeTag

// The catalogue.
extern const ExifToolTypedRequest<std::int64_t> ImageWidthTag;
extern const ExifToolTypedRequest<std::int64_t> ImageHeightTag;
extern const ExifToolTypedRequest<double> ApertureTag;
extern const ExifToolTypedRequest<std::string> CameraMakeTag;
extern const ExifToolTypedRequest<std::string> CameraModelTag;
// "DateTimeOriginal" (else "DateTimeDigitized") read as "yyyy:MM:dd
// HH:mm:ss" in the zone of "OffsetTime", else the fallback offset, else the
// user's zone (the `timeZone` dependency).
extern const ExifToolTypedRequest<Date> DateTimeTagRequest;
extern const ExifToolTypedRequest<double> FocalLengthTag;
// Metres: the first of FocusDistance2, FocusDistance, ApproximateFocusDistance,
// the mean of FocusDistanceUpper/Lower (or the one present), SubjectDistance,
// and (2^(P/16 − 5) + 1) · F / 1000 from FocusPosition2 P and the 35 mm focal
// length F when positive.
extern const ExifToolTypedRequest<double> FocusDistanceTag;
extern const ExifToolTypedRequest<std::int64_t> ExposureProgramTag;
extern const ExifToolTypedRequest<std::int64_t> MeteringModeTag;
extern const ExifToolTypedRequest<std::string> LensMakeTag;
extern const ExifToolTypedRequest<std::string> LensModelTag;
// The bytes of the first key beginning with "MakerNote", in key order, that has bytes.
extern const ExifToolTypedRequest<Data> MakerNoteTag;
extern const ExifToolTypedRequest<Data> PreviewImageTag;

}  // namespace pelora
