#include "IssueReporting/IssueReporting.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Logging/Logger.h"

namespace pelora {
namespace {

struct Registry {
  std::mutex mutex;
  IssueHandler handler;
  std::vector<ExpectedIssues*> expectations;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

const Logger& issueLogger() {
  static const Logger logger("IssueReporting");
  return logger;
}

}  // namespace

void reportIssue(std::string_view message, std::source_location location) {
  Issue issue{std::string(message), location.file_name(), location.line()};
  IssueHandler handler;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto it = r.expectations.rbegin(); it != r.expectations.rend(); ++it) {
      if (issue.message.find((*it)->fragment()) != std::string::npos) {
        ++(*it)->matched_;
        return;
      }
    }
    handler = r.handler;
  }
  issueLogger().fault("Issue: %s (%s:%u)", issue.message.c_str(), issue.file.c_str(), issue.line);
  if (handler) handler(issue);
}

IssueHandler setIssueHandler(IssueHandler handler) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::swap(r.handler, handler);
  return handler;
}

ExpectedIssues::ExpectedIssues(std::string fragment) : fragment_(std::move(fragment)) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.expectations.push_back(this);
}

ExpectedIssues::~ExpectedIssues() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase(r.expectations, this);
}

int ExpectedIssues::matched() const {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return matched_;
}

}  // namespace pelora
