// The main of every test executable: a runtime issue that no test expected
// fails the running test.
#include <gtest/gtest.h>

#include "IssueReporting/IssueReporting.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  pelora::setIssueHandler([](const pelora::Issue& issue) {
    ADD_FAILURE_AT(issue.file.c_str(), static_cast<int>(issue.line)) << "Unexpected runtime issue: " << issue.message;
  });
  return RUN_ALL_TESTS();
}
