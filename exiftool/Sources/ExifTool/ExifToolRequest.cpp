/*
 * Reads tags of one file through an ExifTool backend, with few commands, and turns the printed
 * JSON into typed values. A read first tries the answers kept for this version of the file, then
 * waits for a running command that asks the same, and only then runs its own, one for each
 * distinct set of options. Registered requests of other readers join the first of these commands,
 * so they have to be registered before the read that should carry them. The kept answers and the
 * running commands share one lock, and the registered requests have another. The request constants
 * at the end pair the tags to ask with the function that picks a value from the answer.
 */
#include "ExifTool/ExifToolRequest.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "Calendar/Calendar.h"
#include "CameraMetadata/MetadataFields.h"
#include "Coding/CodingErrors.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/TaskLocal.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ExifToolError.h"
#include "ExifTool/PlainJPEG.h"
#include "Logging/Logger.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

const Logger& requestLogger() {
  static const Logger instance("ExifTool", "ExifTool");
  return instance;
}

// The offset belongs to the current task, so reads in other tasks with their own fallback do not
// disturb each other.
const TaskLocal<std::optional<std::int64_t>>& fallbackOffset() {
  static const TaskLocal<std::optional<std::int64_t>> local;
  return local;
}

// An absent key gives nothing. The type of the field is deduced separately from T, so it only has
// to convert to an optional T.
template <class T, class Member>
std::optional<T> member(const ExifToolDictionary& values, std::string_view key, Member ExifToolValue::*field) {
  auto it = values.find(key);
  if (it == values.end()) return std::nullopt;
  return it->second.*field;
}

std::optional<std::int64_t> intOf(const ExifToolDictionary& v, std::string_view key) {
  return member<std::int64_t>(v, key, &ExifToolValue::intValue);
}
std::optional<double> doubleOf(const ExifToolDictionary& v, std::string_view key) {
  return member<double>(v, key, &ExifToolValue::doubleValue);
}
std::optional<std::string> stringOf(const ExifToolDictionary& v, std::string_view key) {
  return member<std::string>(v, key, &ExifToolValue::string);
}
std::optional<Data> dataOf(const ExifToolDictionary& v, std::string_view key) {
  return member<Data>(v, key, &ExifToolValue::data);
}

std::optional<Date> captureDate(const ExifToolDictionary& values) {
  auto text = stringOf(values, "DateTimeOriginal");
  // The second tag is asked only when the first is absent. A DateTimeOriginal that cannot be read
  // as a date ends in no date, not in a look at DateTimeDigitized.
  if (!text) text = stringOf(values, "DateTimeDigitized");
  if (!text) return std::nullopt;
  DateComponents components;
  int consumed = 0;
  long long fields[6];
  // %n stores how many characters were read and does not count as a field. Comparing it with the
  // length refuses trailing text: "2024:05:01 12:30:00.25" fills all six fields but consumes 19 of
  // 22 characters, so it gives no date.
  if (std::sscanf(text->c_str(), "%4lld:%2lld:%2lld %2lld:%2lld:%2lld%n", &fields[0], &fields[1], &fields[2],
                  &fields[3], &fields[4], &fields[5], &consumed) != 6 ||
      consumed != static_cast<int>(text->size()))
    return std::nullopt;
  components = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  // A second of 60 is let through, as in a leap second.
  if (components.month < 1 || components.month > 12 || components.day < 1 || components.day > 31 ||
      components.hour > 23 || components.minute > 59 || components.second > 60)
    return std::nullopt;
  std::optional<TimeZone> zone;
  // The zone comes from the file's own offset first, then from the task's fallback, then from the
  // time zone dependency. An offset that does not parse counts as missing.
  if (auto offset = stringOf(values, "OffsetTime")) zone = DateTimeTag::parseOffset(*offset);
  if (!zone) {
    if (auto seconds = DateTimeTag::fallbackSecondsFromGMT()) zone = TimeZone::fromSecondsFromGMT(*seconds);
  }
  if (!zone) zone = dependency<TimeZoneKey>();
  auto date = GregorianCalendar::date(components, *zone);
  // The calendar carries an impossible day (31 April) into the next month;
  // such a text names no day.
  if (!date) return std::nullopt;
  auto back = GregorianCalendar::components(*date, *zone);
  // Comparing the day is enough: a day of 29 to 31 that the month lacks comes back as 1 to 3 of
  // the next month, so it cannot match.
  if (!back || back->day != components.day) return std::nullopt;
  return date;
}

// Goes from a directly stated distance to a computed one, and the first that is present wins. With
// both bounds the midpoint is taken, so 3.0 and 2.0 give 2.5; one bound alone stands for the
// distance.
std::optional<double> focusDistance(const ExifToolDictionary& values) {
  for (auto key : {"FocusDistance2", "FocusDistance", "ApproximateFocusDistance"}) {
    if (auto value = doubleOf(values, key)) return value;
  }
  const auto upper = doubleOf(values, "FocusDistanceUpper");
  const auto lower = doubleOf(values, "FocusDistanceLower");
  if (upper && lower) return (*upper + *lower) * 0.5;
  if (upper) return upper;
  if (lower) return lower;
  if (auto subject = doubleOf(values, "SubjectDistance")) return subject;
  const auto position = doubleOf(values, "FocusPosition2");
  const auto focal35 = doubleOf(values, "FocalLengthIn35mmFormat");
  if (position && focal35) {
    // With a position of 80 and a focal length of 50, the power is 2^(80/16 - 5) = 1, so the
    // distance is (1 + 1) * 50 / 1000 = 0.1. A focal length of 0 gives 0, which the next line
    // refuses.
    const double distance = (std::pow(2.0, *position / 16.0 - 5.0) + 1.0) * *focal35 / 1000.0;
    if (distance > 0) return distance;
  }
  return std::nullopt;
}

// Sorting a copy makes the log line the same for the same requests, whatever order they came in.
std::string joinedSortedNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

}  // namespace

namespace detail {
void logSingleRequest(const std::string& path, const std::string& name) {
  requestLogger().info("ExifTool request \"%s\" - %s", path.c_str(), name.c_str());
}
}  // namespace detail

namespace {

// The text of every number of a JSON text, in order: outside strings a
// number is the only token that begins with "-" or a digit.
std::vector<std::string_view> numberTokens(std::string_view json) {
  std::vector<std::string_view> tokens;
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      // A backslash takes the next character with it, so an escaped quote does not end the string
      // and digits after it are not mistaken for numbers.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      // Takes the longest run of characters a number can hold, so "-1.50e+3" is one token. This
      // relies on the text being valid JSON, which dictionaryOfOutput checks before it comes here.
      std::size_t end = i + 1;
      while (end < json.size() && std::string_view("0123456789+-.eE").find(json[end]) != std::string_view::npos) ++end;
      tokens.push_back(json.substr(i, end - i));
      // Steps back by one because the loop's own increment follows.
      i = end - 1;
    }
  }
  return tokens;
}

// The printed texts of the numbers within each value of the first object
// of the output's list (a number, or the numbers of a list), in order, by
// its key: the parser's number events come in the order of the tokens.
class PrintedNumbers : public nlohmann::json_sax<nlohmann::json> {
 public:
  // The tokens are views into the given text, and byKey holds the same views, so the text must
  // outlive this object and whatever is taken from it.
  explicit PrintedNumbers(std::string_view json) : tokens_(numberTokens(json)) {}

  std::map<std::string, std::vector<std::string_view>, std::less<>> byKey;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return number(); }
  bool number_unsigned(number_unsigned_t) override { return number(); }
  bool number_float(number_float_t, const string_t&) override { return number(); }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    // Depth 1 is the outer list and depth 2 an object directly in it. Lists count towards the
    // depth as well, but only objects raise objects_.
    if (++depth_ == 2) ++objects_;
    return true;
  }
  bool key(string_t& key) override {
    // Keys of nested objects lie deeper and leave key_ alone, so their numbers are filed under the
    // enclosing key of the first object.
    if (depth_ == 2 && objects_ == 1) {
      key_ = key;
      byKey.insert_or_assign(key_, std::vector<std::string_view>{});  // a repeated key's last value counts
    }
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool number() {
    // Running out of tokens means that events and tokens no longer match; answering false stops
    // the parser.
    if (next_ == tokens_.size()) return false;
    // Each number event takes a token, even when the number is not filed; otherwise later numbers
    // would get the text of earlier ones.
    const std::string_view token = tokens_[next_++];
    if (depth_ >= 2 && objects_ == 1) byKey[key_].push_back(token);
    return true;
  }

  std::vector<std::string_view> tokens_;
  std::size_t next_ = 0;
  int depth_ = 0, objects_ = 0;
  std::string key_;
};

}  // namespace

namespace {

// The one object of a "-json" output (see `readDictionary`).
ExifToolDictionary dictionaryOfOutput(const std::string& text) {
  // Without exceptions the parser answers a discarded value on bad input, which lets the next line
  // report it as a DecodingError.
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) throw DecodingError(DecodingError::Kind::dataCorrupted, "", "ExifTool printed no JSON");
  if (!json.is_array())
    throw DecodingError(DecodingError::Kind::typeMismatch, "", "ExifTool's JSON output is not a list");
  // Both an empty list and a list of two or more objects end here, ahead of any look at the
  // elements.
  if (json.size() != 1) throw ExifToolError::jsonOutputExpectedOneDict();
  const auto& object = json.front();
  if (!object.is_object())
    throw DecodingError(DecodingError::Kind::typeMismatch, "[0]", "ExifTool's JSON output holds no object");
  // A second pass over the same text, because a parsed number no longer knows how it was printed:
  // 2.80 and 2.8 become the same double. Each value is then built from the parsed form together
  // with the printed texts of its numbers.
  PrintedNumbers printed(text);
  nlohmann::json::sax_parse(text, &printed);
  ExifToolDictionary result;
  for (const auto& [key, value] : object.items()) {
    const auto numbers = printed.byKey.find(key);
    result.insert_or_assign(key, ExifToolValue::fromJSON(value, numbers == printed.byKey.end()
                                                                    ? std::span<const std::string_view>()
                                                                    : std::span<const std::string_view>(numbers->second)));
  }
  return result;
}

}  // namespace

// Runs exactly the given arguments and neither consults nor fills the kept answers, unlike
// readAll.
ExifToolDictionary readDictionary(ExifToolBackend& backend, std::vector<std::string> arguments) {
  arguments.emplace_back("-json");
  return dictionaryOfOutput(backend.execute(arguments));
}

namespace {

// Requests are held by address and nothing here takes them off the list again, so a registered
// request has to live as long as reads may happen.
struct ReadAlong {
  const ExifToolRequest* request;
  std::function<bool(std::string_view)> applies;
};

// The lock and the list are function statics, made on first use, so requests can also be
// registered while other globals are still being initialized.
std::mutex& readAlongLock() {
  static std::mutex lock;
  return lock;
}
std::vector<ReadAlong>& readAlongRequests() {
  static std::vector<ReadAlong> requests;
  return requests;
}

std::string lowercaseExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  // The cast matters: tolower is undefined for a negative char, which a byte of a non-ASCII name
  // can be.
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// A tag's name as ExifTool prints it in the answer: without its group and
// without the "#" that asks for the unconverted value.
std::string_view printedName(std::string_view tag) {
  // "EXIF:ExposureProgram#" becomes "ExposureProgram": everything up to the last colon goes, then
  // the closing "#".
  if (auto colon = tag.rfind(':'); colon != std::string_view::npos) tag.remove_prefix(colon + 1);
  if (tag.ends_with('#')) tag.remove_suffix(1);
  return tag;
}

// One command: its options and the requests it asks.
struct Command {
  std::set<std::string> options;
  std::vector<const ExifToolRequest*> members;

  // Whether `request` can join without changing another member's answer:
  // ExifTool prints a name once, in the form first asked, so one tag asked
  // converted and unconverted cannot share a command; and only "-u" (which
  // adds unknown tags and changes no known one) may be added.
  bool accepts(const ExifToolRequest& request) const {
    // A command without options takes a request with "u" but refuses one with any other option.
    for (const auto& option : request.options)
      if (option != "u" && !options.contains(option)) return false;
    for (const auto& tag : request.tags)
      for (const auto* member : members)
        for (const auto& other : member->tags)
          if (printedName(tag) == printedName(other) && tag.ends_with('#') != other.ends_with('#')) return false;
    return true;
  }
};

}  // namespace

// A file counts as unchanged while device, inode, size and modification time all stay the same.
// readAll takes the version before its command runs, so if the file changes meanwhile the answers
// are kept under the old version and a later read with the new one misses them.
std::optional<ExifToolAnswerCache::FileVersion> ExifToolAnswerCache::version(const std::string& absolutePath) {
  struct stat status{};
  // stat follows links, so a link has the version of its target. Whatever is not a regular file
  // has no version, and its answers are therefore not kept.
  if (::stat(absolutePath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return FileVersion{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                     static_cast<std::int64_t>(status.st_size),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// Answers a copy, made under the lock, so the caller's dictionary stays valid when the entry is
// replaced or dropped. An entry of another version is a miss and stays until the next store for
// its path or until it is pushed out.
std::optional<ExifToolDictionary> ExifToolAnswerCache::find(const std::string& absolutePath,
                                                            const FileVersion& version,
                                                            const std::vector<const ExifToolRequest*>& requests) {
  std::lock_guard guard(lock_);
  auto found = byPath_.find(absolutePath);
  if (found == byPath_.end()) return std::nullopt;
  const Entry& entry = *found->second;
  if (entry.version != version) return std::nullopt;
  // It is the requests that are compared, not the keys of the answers: a tag that was asked but is
  // not in the file has no key, and that absence is a valid answer too.
  for (const auto* request : requests)
    if (!entry.asked.contains(request)) return std::nullopt;
  // Moves the entry to the front, the most recently used end. Splicing keeps list iterators valid,
  // so byPath_ needs no update.
  entries_.splice(entries_.begin(), entries_, found->second);
  return entry.answers;
}

void ExifToolAnswerCache::store(const std::string& absolutePath, const FileVersion& version,
                                const std::vector<const ExifToolRequest*>& asked, ExifToolDictionary answers) {
  if (capacity_ == 0) return;
  std::lock_guard guard(lock_);
  // The old entry for the path is replaced, not merged with the new one, so requests only it had
  // asked will need a command again. Both containers have to change together, as each map value
  // points into the list.
  if (auto found = byPath_.find(absolutePath); found != byPath_.end()) {
    entries_.erase(found->second);
    byPath_.erase(found);
  }
  entries_.push_front(Entry{absolutePath, version, {asked.begin(), asked.end()}, std::move(answers)});
  byPath_[absolutePath] = entries_.begin();
  while (entries_.size() > capacity_) {
    // The map entry goes first, because its key is read from the list entry that the next line
    // destroys. The back of the list is the entry unused for longest.
    byPath_.erase(entries_.back().path);
    entries_.pop_back();
  }
}

// False means that a command for this path is already registered, even one for another version.
// The caller then runs its own unregistered and must not call ended, which would remove the
// other's record.
bool ExifToolAnswerCache::begin(const std::string& absolutePath, const FileVersion& version,
                                const std::vector<const ExifToolRequest*>& asked) {
  std::lock_guard guard(lock_);
  return running_.try_emplace(absolutePath, Running{version, {asked.begin(), asked.end()}, {}}).second;
}

void ExifToolAnswerCache::ended(const std::string& absolutePath) {
  std::vector<std::function<void()>> waiters;
  {
    std::lock_guard guard(lock_);
    auto found = running_.find(absolutePath);
    if (found == running_.end()) return;
    // The waiters are taken out under the lock but resumed after it is released, since a resumed
    // reader goes on to call find, which takes the same lock.
    waiters = std::move(found->second.waiters);
    running_.erase(found);
  }
  for (auto& resume : waiters) resume();
}

// True says only that the running command has ended, not that it succeeded, so the caller has to
// look into the cache again. The check and the registration happen under one hold of the lock;
// otherwise ended could slip in between, and the waiter would not be woken.
bool ExifToolAnswerCache::waitForRunning(const std::string& absolutePath, const FileVersion& version,
                                         const std::vector<const ExifToolRequest*>& requests) {
  bool waited = false;
  withContinuation<void>([&](Continuation<void> continuation) {
    std::lock_guard guard(lock_);
    auto found = running_.find(absolutePath);
    const bool covers = found != running_.end() && found->second.version == version &&
                        std::all_of(requests.begin(), requests.end(),
                                    [&](const ExifToolRequest* request) { return found->second.asked.contains(request); });
    if (!covers) {
      // With nothing to wait for, the continuation is resumed at once, or this call would stay
      // suspended.
      continuation.resume();
      return;
    }
    waited = true;
    found->second.waiters.push_back([continuation] { continuation.resume(); });
  });
  return waited;
}

std::size_t ExifToolAnswerCache::count() {
  std::lock_guard guard(lock_);
  return entries_.size();
}

// The entries are swapped into a local list and destroyed after the lock is released, so freeing
// large answers does not hold up other readers. Running commands and their waiters are left as
// they are.
void ExifToolAnswerCache::removeKept() {
  std::list<Entry> dropped;
  {
    std::lock_guard guard(lock_);
    byPath_.clear();
    dropped.swap(entries_);
  }
}

void readAlongExifToolRequest(const ExifToolRequest& request, std::function<bool(std::string_view)> applies) {
  std::lock_guard guard(readAlongLock());
  // A request is known by its address. Registering it again changes nothing, and the first
  // predicate stays in force.
  for (const auto& known : readAlongRequests())
    if (known.request == &request) return;
  readAlongRequests().push_back({&request, std::move(applies)});
}

// The result may hold more than was asked: tags of read-along requests and of earlier kept answers
// come with it, so callers should pick out their keys.
ExifToolDictionary readAll(ExifToolBackend& backend, const std::vector<const ExifToolRequest*>& requests,
                           const std::string& path) {
  std::vector<std::string> names;
  for (const auto* request : requests) names.push_back(request->name);
  requestLogger().info("ExifTool request \"%s\" - %s", path.c_str(), joinedSortedNames(names).c_str());
  // Besides saving a command, this guarantees at least one group further down, which
  // commands.front() relies on.
  if (requests.empty()) return {};

  const std::string absolutePath = std::filesystem::absolute(path).string();
  // ExifTool opens the file by its path and would wait on a FIFO for good
  // (until the runner's time limit kills it): what stands at the path is
  // looked at first without waiting on it, and a folder, a FIFO, a loop of
  // links or a file that may not be read is said at once (PhotoFileError).
  // A file that is not there is ExifTool's to report, as before.
  try {
    UserFile::openPhoto(absolutePath);
  } catch (const FileError&) {
  }
  ExifToolAnswerCache* cache = backend.answerCache();
  // With no cache or no version, the lookup, the waiting, the read-along requests and the storing
  // all fall away, and only the asked tags are read.
  const auto version = cache ? ExifToolAnswerCache::version(absolutePath) : std::nullopt;
  if (version) {
    if (auto answers = cache->find(absolutePath, *version, requests)) return std::move(*answers);
    // Another reader's command asks these already: its answer serves.
    if (cache->waitForRunning(absolutePath, *version, requests))
      if (auto answers = cache->find(absolutePath, *version, requests)) return std::move(*answers);
  }

  // std::map orders the keys element by element, a prefix first.
  std::map<std::vector<std::string>, std::vector<const ExifToolRequest*>> groups;
  for (const auto* request : requests) {
    auto key = request->options;
    // Sorted options make the key independent of their order, so requests with {"a", "b"} and
    // {"b", "a"} share a command.
    std::sort(key.begin(), key.end());
    groups[key].push_back(request);
  }
  std::vector<Command> commands;
  for (auto& [options, members] : groups) commands.push_back({{options.begin(), options.end()}, std::move(members)});

  const std::string extension = lowercaseExtension(absolutePath);
  std::vector<const ExifToolRequest*> asked = requests;
  if (version) {
    // The readers to come ask the same file: their tags ride along with the
    // first command, as long as no answer of it changes.
    std::vector<ReadAlong> along;
    {
      std::lock_guard guard(readAlongLock());
      // A copy, so the callers' predicates run without the lock held.
      along = readAlongRequests();
    }
    // The group without options, if there is one, sorts first in the map, so that is the command
    // which takes the extra requests.
    Command& first = commands.front();
    for (const auto& candidate : along) {
      if (std::find(asked.begin(), asked.end(), candidate.request) != asked.end()) continue;
      if (!candidate.applies(extension) || !first.accepts(*candidate.request)) continue;
      first.options.insert(candidate.request->options.begin(), candidate.request->options.end());
      first.members.push_back(candidate.request);
      // The list must name the added requests too: it tells waiting readers what this command
      // covers, and the cache what its answers hold.
      asked.push_back(candidate.request);
    }
  }

  // Readers of the same file that come while this runs wait for it.
  const bool followed = version && cache->begin(absolutePath, *version, asked);
  struct EndFollowing {
    ExifToolAnswerCache* cache;
    const std::string& path;
    bool followed;
    // Being a destructor, this also wakes the waiters when a command throws. On success it runs
    // after the store below, so they find the answers when they look again.
    ~EndFollowing() {
      if (followed) cache->ended(path);
    }
  } endFollowing{cache, absolutePath, followed};
  const bool mayBePlainJPEG = backend.answersPlainJPEGsItself() && (extension == "jpg" || extension == "jpeg");
  ExifToolDictionary result;
  for (const auto& command : commands) {
    std::vector<std::string> arguments;
    for (const auto& option : command.options) arguments.push_back("-" + option);
    std::set<std::string_view> tags;
    std::vector<std::string> tagsAsked;
    for (const auto* request : command.members)
      for (const auto& tag : request->tags)
        if (tags.insert(tag).second) {
          arguments.push_back("-" + tag);
          tagsAsked.push_back(tag);
        }
    arguments.insert(arguments.end(), {"-b", "-s"});
    std::optional<std::string> output;
    // Only a command without options can be answered this way; a read-along request that brought
    // "u" rules it out. When no answer comes back, the command is run as usual.
    if (mayBePlainJPEG && command.options.empty()) output = plainJPEGAnswer(absolutePath, tagsAsked);
    // When two commands print the same key, the later command's value stays.
    for (auto& [key, value] : dictionaryOfOutput(output ? *output : backend.executeRead(arguments, absolutePath)))
      result.insert_or_assign(key, value);
  }
  // Reached only when all commands succeeded, so a partial result is not kept.
  if (version) cache->store(absolutePath, *version, asked, result);
  return result;
}

namespace DateTimeTag {

// Blanks and tabs at both ends are dropped before the field's own parser sees the text.
std::optional<TimeZone> parseOffset(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return OffsetTimeOriginalField::parse(text);
}

// The offset holds only while the body runs, and only for dates whose file gives no readable
// offset of its own.
void withFallbackSecondsFromGMT(std::int64_t seconds, const std::function<void()>& body) {
  fallbackOffset().withValue(seconds, body);
}

std::optional<std::int64_t> fallbackSecondsFromGMT() { return fallbackOffset().get(); }

}  // namespace DateTimeTag

// Each constant names its tags once for the command and once for the lookup, and the two have to
// agree: a key that was not asked simply reads as absent.
const ExifToolTypedRequest<std::int64_t> ImageWidthTag{
    {"ImageWidthTag", {"ImageWidth"}}, [](const ExifToolDictionary& v) { return intOf(v, "ImageWidth"); }};
const ExifToolTypedRequest<std::int64_t> ImageHeightTag{
    {"ImageHeightTag", {"ImageHeight"}}, [](const ExifToolDictionary& v) { return intOf(v, "ImageHeight"); }};
const ExifToolTypedRequest<double> ApertureTag{{"ApertureTag", {"Aperture"}},
                                               [](const ExifToolDictionary& v) { return doubleOf(v, "Aperture"); }};
const ExifToolTypedRequest<std::string> CameraMakeTag{
    {"CameraMakeTag", {"Make"}}, [](const ExifToolDictionary& v) { return stringOf(v, "Make"); }};
const ExifToolTypedRequest<std::string> CameraModelTag{
    {"CameraModelTag", {"Model"}}, [](const ExifToolDictionary& v) { return stringOf(v, "Model"); }};
const ExifToolTypedRequest<Date> DateTimeTagRequest{
    {"DateTimeTag", {"DateTimeOriginal", "DateTimeDigitized", "OffsetTime"}}, captureDate};
const ExifToolTypedRequest<double> FocalLengthTag{
    {"FocalLengthTag", {"FocalLength"}}, [](const ExifToolDictionary& v) { return doubleOf(v, "FocalLength"); }};
// The wildcards bring in the numbered, upper and lower variants, which the answer lists under
// their full names; focusDistance looks those up.
const ExifToolTypedRequest<double> FocusDistanceTag{
    {"FocusDistanceTag",
     {"FocusDistance*", "SubjectDistance*", "FocusPosition2", "FocalLengthIn35mmFormat", "ApproximateFocusDistance"}},
    focusDistance};
// The "#" asks for the number instead of its wording. The answer's key comes without it, so the
// lookup leaves it off.
const ExifToolTypedRequest<std::int64_t> ExposureProgramTag{
    {"ExposureProgramTag", {"ExposureProgram#"}},
    [](const ExifToolDictionary& v) { return intOf(v, "ExposureProgram"); }};
const ExifToolTypedRequest<std::int64_t> MeteringModeTag{
    {"MeteringModeTag", {"MeteringMode#"}}, [](const ExifToolDictionary& v) { return intOf(v, "MeteringMode"); }};
const ExifToolTypedRequest<std::string> LensMakeTag{
    {"LensMakeTag", {"LensMake"}}, [](const ExifToolDictionary& v) { return stringOf(v, "LensMake"); }};
const ExifToolTypedRequest<std::string> LensModelTag{
    {"LensModelTag", {"LensModel", "LensID"}}, [](const ExifToolDictionary& v) {
      auto model = stringOf(v, "LensModel");
      // LensID serves only when the answer gives no LensModel text.
      return model ? model : stringOf(v, "LensID");
    }};
// The answer's keys can carry more after "MakerNote", so the scan starts at the first key not
// below that prefix and stops at the first without it. Entries that hold no binary data are passed
// over.
const ExifToolTypedRequest<Data> MakerNoteTag{
    {"MakerNoteTag", {"MakerNotes#"}}, [](const ExifToolDictionary& v) -> std::optional<Data> {
      // The dictionary is ordered by key.
      for (auto it = v.lower_bound(std::string_view("MakerNote")); it != v.end() && it->first.starts_with("MakerNote");
           ++it) {
        if (it->second.data) return it->second.data;
      }
      return std::nullopt;
    }};
const ExifToolTypedRequest<Data> PreviewImageTag{
    {"PreviewImageTag", {"PreviewImage", "JpgFromRaw", "OtherImage", "ThumbnailImage"}},
    [](const ExifToolDictionary& v) -> std::optional<Data> {
      // The order of this list decides which image is taken, not the order of the tags in the
      // request: the thumbnail serves only when the three others hold no data.
      for (auto key : {"PreviewImage", "JpgFromRaw", "OtherImage", "ThumbnailImage"}) {
        if (auto data = dataOf(v, key)) return data;
      }
      return std::nullopt;
    }};

}  // namespace pelora
