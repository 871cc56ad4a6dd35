// Logging with one subsystem ("PhotoEditor") and one category per component,
// printf-style, written to stderr (the journal picks stderr up under systemd).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelora {

enum class LogLevel { debug, info, notice, error, fault };

// A logger holds nothing it must free: its names are kept once for the
// whole process. A logger made static is thus never torn down at exit, and a
// thread that still logs through it while the process ends (a worker that
// outlives `main`, an exit taken from the toolkit's own thread) prints its
// names, not memory freed meanwhile.
class Logger {
 public:
  explicit Logger(std::string_view category, std::string_view subsystem = "PhotoEditor");

  void debug(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void info(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void notice(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void error(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void fault(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void log(LogLevel level, std::string_view message) const;

  const std::string& category() const { return *category_; }
  const std::string& subsystem() const { return *subsystem_; }

 private:
  const std::string* category_;
  const std::string* subsystem_;
};

struct LogRecord {
  std::string subsystem;
  std::string category;
  LogLevel level;
  std::string message;
  bool operator==(const LogRecord&) const = default;
};

// While alive, records every message logged in the process, at every level
// (also below the minimum level), so a test can check what a component logs.
// Captures nest; each sees every message. Safe from any thread.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> records() const;
  // The messages of one subsystem and category, in order.
  std::vector<std::string> messages(std::string_view subsystem, std::string_view category) const;
};

// Messages below this level are dropped. Defaults to info, or to the level
// named by PELORA_LOG_LEVEL (debug, info, notice, error, fault).
void setMinimumLogLevel(LogLevel level);
LogLevel minimumLogLevel();

}  // namespace pelora
