#include "Logging/Logger.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace pelora {
namespace {

LogLevel levelFromEnvironment() {
  const char* text = std::getenv("PELORA_LOG_LEVEL");
  if (!text) return LogLevel::info;
  if (!std::strcmp(text, "debug")) return LogLevel::debug;
  if (!std::strcmp(text, "notice")) return LogLevel::notice;
  if (!std::strcmp(text, "error")) return LogLevel::error;
  if (!std::strcmp(text, "fault")) return LogLevel::fault;
  return LogLevel::info;
}

std::atomic<LogLevel>& minimumLevel() {
  static std::atomic<LogLevel> level{levelFromEnvironment()};
  return level;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::notice: return "notice";
    case LogLevel::error: return "error";
    case LogLevel::fault: return "fault";
  }
  return "info";
}

std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

// The live captures. Counted separately so that logging without a capture
// costs one relaxed load.
struct Captures {
  std::mutex mutex;
  std::vector<std::pair<const LogCapture*, std::vector<LogRecord>>> entries;
  std::atomic<int> count{0};
};

// Never destroyed: threads that outlive main (a child process's stderr
// reader, say) may still log while statics are being torn down.
Captures& captures() {
  static Captures* instance = new Captures;
  return *instance;
}

bool isCapturing() { return captures().count.load(std::memory_order_relaxed) > 0; }

// The names of every logger made, each kept once and never freed (node-based,
// so a name never moves): a few dozen components' names.
struct Names {
  std::mutex mutex;
  std::unordered_set<std::string> kept;
};

const std::string* keptName(std::string_view name) {
  static Names* names = new Names;
  std::lock_guard lock(names->mutex);
  return &*names->kept.emplace(name).first;
}

void capture(const Logger& logger, LogLevel level, std::string_view message) {
  auto& all = captures();
  std::lock_guard lock(all.mutex);
  for (auto& entry : all.entries)
    entry.second.push_back(LogRecord{logger.subsystem(), logger.category(), level, std::string(message)});
}

}  // namespace

LogCapture::LogCapture() {
  auto& all = captures();
  std::lock_guard lock(all.mutex);
  all.entries.emplace_back(this, std::vector<LogRecord>{});
  all.count.fetch_add(1);
}

LogCapture::~LogCapture() {
  auto& all = captures();
  std::lock_guard lock(all.mutex);
  for (auto it = all.entries.begin(); it != all.entries.end(); ++it)
    if (it->first == this) {
      all.entries.erase(it);
      break;
    }
  all.count.fetch_sub(1);
}

std::vector<LogRecord> LogCapture::records() const {
  auto& all = captures();
  std::lock_guard lock(all.mutex);
  for (const auto& entry : all.entries)
    if (entry.first == this) return entry.second;
  return {};
}

std::vector<std::string> LogCapture::messages(std::string_view subsystem, std::string_view category) const {
  std::vector<std::string> result;
  for (const auto& record : records())
    if (record.subsystem == subsystem && record.category == category) result.push_back(record.message);
  return result;
}

static_assert(std::is_trivially_destructible_v<Logger>, "a static logger must have nothing to tear down at exit");

Logger::Logger(std::string_view category, std::string_view subsystem)
    : category_(keptName(category)), subsystem_(keptName(subsystem)) {}

void Logger::log(LogLevel level, std::string_view message) const {
  if (isCapturing()) capture(*this, level, message);
  if (level < minimumLevel().load(std::memory_order_relaxed)) return;
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t seconds = system_clock::to_time_t(now);
  int millis = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  // One fprintf per line keeps lines from different threads whole.
  std::fprintf(stderr, "%s.%03d [%s:%s] %s: %.*s\n", stamp, millis, subsystem_->c_str(),
               category_->c_str(), levelName(level), static_cast<int>(message.size()), message.data());
}

#define PELORA_LOG_METHOD(name)                       \
  void Logger::name(const char* format, ...) const {  \
    if (LogLevel::name < minimumLogLevel() && !isCapturing()) return; \
    va_list args;                                     \
    va_start(args, format);                           \
    std::string message = vformat(format, args);      \
    va_end(args);                                     \
    log(LogLevel::name, message);                     \
  }
PELORA_LOG_METHOD(debug)
PELORA_LOG_METHOD(info)
PELORA_LOG_METHOD(notice)
PELORA_LOG_METHOD(error)
PELORA_LOG_METHOD(fault)
#undef PELORA_LOG_METHOD

void setMinimumLogLevel(LogLevel level) { minimumLevel().store(level); }
LogLevel minimumLogLevel() { return minimumLevel().load(std::memory_order_relaxed); }

}  // namespace pelora
