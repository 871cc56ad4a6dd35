// The outcome of asynchronous work as an action carries it: its value, or
// the error it ended with. Two failures are equal when their descriptions
// are, so tests can name the failure they expect.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "Dumping/Dump.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

template <class T>
struct TaskResult {
  std::optional<T> value;
  std::exception_ptr error;

  static TaskResult success(T value) { return {std::move(value), nullptr}; }
  static TaskResult failure(std::exception_ptr error) { return {std::nullopt, std::move(error)}; }
  bool isSuccess() const { return value.has_value(); }

  friend bool operator==(const TaskResult& a, const TaskResult& b) {
    if (a.value || b.value) return a.value == b.value;
    return describeError(a.error) == describeError(b.error);
  }
};

template <class T>
struct Dumper<TaskResult<T>> {
  static void dump(std::string& out, const TaskResult<T>& result) {
    if (result.value) {
      out += ".success(";
      dumpInto(out, *result.value);
    } else {
      out += ".failure(";
      dumpInto(out, describeError(result.error));
    }
    out += ')';
  }
};

}  // namespace pelora
