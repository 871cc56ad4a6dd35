/*
 * Emits the one compiled copy of the GoogleTest templates that the header declares `extern`. The
 * header's type lists are expanded again here through macros of the same names without `extern`,
 * so a type added to a list gets both its declaration and its definition.
 */
#include "TestSupport/CommonAssertions.h"

#define PELORA_GTEST_PRINT_ONCE(...) template std::string testing::PrintToString<__VA_ARGS__>(__VA_ARGS__ const&);
#define PELORA_GTEST_EQ_ONCE(A, B) \
  template testing::AssertionResult testing::internal::CmpHelperEQ<A, B>(const char*, const char*, A const&, B const&);
#define PELORA_GTEST_OP_FAILURE_ONCE(A, B)                                                                \
  template testing::AssertionResult testing::internal::CmpHelperOpFailure<A, B>(const char*, const char*, \
                                                                              A const&, B const&, const char*);
// N counts the terminating null: comparing with "abc" uses char[4].
#define PELORA_GTEST_LITERAL_EQ_ONCE(N)                                                    \
  template testing::AssertionResult testing::internal::CmpHelperEQ<std::string, char[N]>( \
      const char*, const char*, const std::string&, const char (&)[N]);

PELORA_GTEST_PRINTED_ONCE_TYPES(PELORA_GTEST_PRINT_ONCE)
PELORA_GTEST_COMPARED_ONCE_PAIRS(PELORA_GTEST_EQ_ONCE)
PELORA_GTEST_OP_FAILURE_ONCE_PAIRS(PELORA_GTEST_OP_FAILURE_ONCE)
PELORA_GTEST_LITERAL_LENGTHS(PELORA_GTEST_LITERAL_EQ_ONCE)
template testing::AssertionResult testing::internal::CmpHelperFloatingPointEQ<float>(const char*, const char*, float,
                                                                                    float);
// The float and double forms are written out by hand in both places, so a change here needs the
// same in the header.
template testing::AssertionResult testing::internal::CmpHelperFloatingPointEQ<double>(const char*, const char*,
                                                                                     double, double);

#undef PELORA_GTEST_PRINT_ONCE
#undef PELORA_GTEST_EQ_ONCE
#undef PELORA_GTEST_OP_FAILURE_ONCE
#undef PELORA_GTEST_LITERAL_EQ_ONCE
