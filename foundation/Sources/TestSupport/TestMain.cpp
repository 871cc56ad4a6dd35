// The main of every test executable: a runtime issue that no test expected
// fails the running test, and code runs with the test values of its
// dependencies, made afresh for each test.
#include <gtest/gtest.h>

#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"

namespace {

class FreshDependencies : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { pelora::resetDependencyDefaults(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  pelora::setIssueHandler([](const pelora::Issue& issue) {
    ADD_FAILURE_AT(issue.file.c_str(), static_cast<int>(issue.line)) << "Unexpected runtime issue: " << issue.message;
  });
  pelora::setDefaultDependencyContext(pelora::DependencyContext::test);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDependencies);
  return RUN_ALL_TESTS();
}
