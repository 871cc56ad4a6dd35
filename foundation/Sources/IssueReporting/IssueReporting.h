// Runtime issues: broken invariants that are reported and logged but never
// stop the program. Tests install a handler that turns unexpected issues into
// failures and lets a test declare the issues it expects.
#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace pelora {

struct Issue {
  std::string message;
  std::string file;
  unsigned line = 0;
};

// Reports a runtime issue. Always logged; then handed to the installed
// handler (none outside tests). Safe from any thread.
void reportIssue(std::string_view message,
                 std::source_location location = std::source_location::current());

// Installs the process-wide handler that sees every issue not swallowed by an
// `ExpectedIssues` scope. Returns the previous handler.
using IssueHandler = std::function<void(const Issue&)>;
IssueHandler setIssueHandler(IssueHandler handler);

// While alive, issues whose message contains `fragment` are counted instead of
// handed to the handler, from any thread. `matched()` tells how many were seen.
// Scopes nest; the innermost matching scope takes the issue.
class ExpectedIssues {
 public:
  explicit ExpectedIssues(std::string fragment);
  ~ExpectedIssues();
  ExpectedIssues(const ExpectedIssues&) = delete;
  ExpectedIssues& operator=(const ExpectedIssues&) = delete;

  int matched() const;
  const std::string& fragment() const { return fragment_; }

 private:
  friend void reportIssue(std::string_view, std::source_location);
  std::string fragment_;
  int matched_ = 0;
};

}  // namespace pelora
