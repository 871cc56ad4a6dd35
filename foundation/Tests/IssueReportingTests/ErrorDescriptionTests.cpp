/*
 * Checks how describeError turns an exception pointer into text: what() for anything derived from
 * std::exception, and otherwise, or for a null pointer, a fallback that the caller may supply.
 */
#include "IssueReporting/ErrorDescription.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace pelora {
namespace {

// Derives straight from std::exception and stores no message, so its text can only come through
// the virtual what().
struct OwnError : std::exception {
  const char* what() const noexcept override { return "own text"; }
};

TEST(ErrorDescriptionTests, TellsWhatWasThrown) {
  struct Case {
    std::exception_ptr error;
    std::string expected;
  };
  const Case cases[] = {
      {std::make_exception_ptr(std::runtime_error("disk full")), "disk full"},
      {std::make_exception_ptr(OwnError()), "own text"},
      // Not a std::exception: nothing to ask, so the fallback.
      {std::make_exception_ptr(42), "unknown error"},
      {std::make_exception_ptr(std::string("text")), "unknown error"},
      {nullptr, "unknown error"},
  };
  for (const auto& c : cases) EXPECT_EQ(describeError(c.error), c.expected);
}

TEST(ErrorDescriptionTests, UsesTheCallersFallback) {
  EXPECT_EQ(describeError(std::make_exception_ptr(7), "Something failed."), "Something failed.");
  EXPECT_EQ(describeError(nullptr, "Something failed."), "Something failed.");
  // The exception has text of its own, so the fallback is not used.
  EXPECT_EQ(describeError(std::make_exception_ptr(std::logic_error("bad")), "Something failed."), "bad");
}

}  // namespace
}  // namespace pelora
