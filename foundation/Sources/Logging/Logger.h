// Logging with one subsystem ("PhotoEditor") and one category per component,
// printf-style, written to stderr (the journal picks stderr up under systemd).
#pragma once

#include <string>
#include <string_view>

namespace pelora {

enum class LogLevel { debug, info, notice, error, fault };

class Logger {
 public:
  explicit Logger(std::string category, std::string subsystem = "PhotoEditor");

  void debug(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void info(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void notice(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void error(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void fault(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void log(LogLevel level, std::string_view message) const;

  const std::string& category() const { return category_; }
  const std::string& subsystem() const { return subsystem_; }

 private:
  std::string category_;
  std::string subsystem_;
};

// Messages below this level are dropped. Defaults to info, or to the level
// named by PELORA_LOG_LEVEL (debug, info, notice, error, fault).
void setMinimumLogLevel(LogLevel level);
LogLevel minimumLogLevel();

}  // namespace pelora
