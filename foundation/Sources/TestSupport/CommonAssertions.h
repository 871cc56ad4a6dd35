// GoogleTest's printers and comparisons of the values tests compare most
// (integers, doubles, strings, and vectors and optionals of them), compiled
// once in TestSupport (which every test links) rather than again in every
// test unit that writes an EXPECT_EQ of them. Only standard types go here:
// a type of ours may have a printer some units see and others do not.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#define PELORA_GTEST_PRINTED_ONCE_TYPES(X)                                                              \
  X(bool) X(int) X(unsigned) X(long) X(unsigned long) X(long long) X(float) X(double) X(const char*)    \
  X(const void*) X(std::nullptr_t) X(std::nullopt_t) X(std::string) X(std::string_view)                \
  X(std::optional<long>) X(std::optional<double>) X(std::optional<std::string>) X(std::vector<int>)     \
  X(std::vector<long>) X(std::vector<double>) X(std::vector<std::string>)

// Comparisons of two operands by ==, and the failure message of <, <=, >, >= and !=.
#define PELORA_GTEST_COMPARED_ONCE_PAIRS(X)                                                             \
  X(bool, bool) X(int, int) X(long, int) X(long, long) X(unsigned long, unsigned)                       \
  X(unsigned long, unsigned long) X(double, double) X(double, int) X(std::string, std::string)          \
  X(std::string, const char*) X(std::optional<std::string>, std::optional<std::string>)                 \
  X(std::vector<long>, std::vector<long>) X(std::vector<std::string>, std::vector<std::string>)
#define PELORA_GTEST_OP_FAILURE_ONCE_PAIRS(X)                                                           \
  X(int, int) X(long, int) X(long, long) X(unsigned long, unsigned) X(unsigned long, unsigned long)     \
  X(float, float) X(double, double) X(double, int) X(std::string, std::string)

// A string compared with a literal of N - 1 characters.
#define PELORA_GTEST_LITERAL_LENGTHS(X)                                                                 \
  X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19)  \
  X(20)

// Each list is expanded here into explicit instantiation declarations, and in
// CommonAssertions.cpp into their definitions.
#define PELORA_GTEST_PRINT_ONCE(...) extern template std::string testing::PrintToString<__VA_ARGS__>(__VA_ARGS__ const&);
#define PELORA_GTEST_EQ_ONCE(A, B)                                                                             \
  extern template testing::AssertionResult testing::internal::CmpHelperEQ<A, B>(const char*, const char*, A const&, \
                                                                              B const&);
#define PELORA_GTEST_OP_FAILURE_ONCE(A, B)                                                    \
  extern template testing::AssertionResult testing::internal::CmpHelperOpFailure<A, B>(const char*, const char*, \
                                                                                     A const&, B const&, const char*);
#define PELORA_GTEST_LITERAL_EQ_ONCE(N)                                                                 \
  extern template testing::AssertionResult testing::internal::CmpHelperEQ<std::string, char[N]>(        \
      const char*, const char*, const std::string&, const char (&)[N]);

PELORA_GTEST_PRINTED_ONCE_TYPES(PELORA_GTEST_PRINT_ONCE)
PELORA_GTEST_COMPARED_ONCE_PAIRS(PELORA_GTEST_EQ_ONCE)
PELORA_GTEST_OP_FAILURE_ONCE_PAIRS(PELORA_GTEST_OP_FAILURE_ONCE)
PELORA_GTEST_LITERAL_LENGTHS(PELORA_GTEST_LITERAL_EQ_ONCE)
extern template testing::AssertionResult testing::internal::CmpHelperFloatingPointEQ<float>(const char*, const char*,
                                                                                           float, float);
extern template testing::AssertionResult testing::internal::CmpHelperFloatingPointEQ<double>(const char*, const char*,
                                                                                            double, double);

#undef PELORA_GTEST_PRINT_ONCE
#undef PELORA_GTEST_EQ_ONCE
#undef PELORA_GTEST_OP_FAILURE_ONCE
#undef PELORA_GTEST_LITERAL_EQ_ONCE
