/*
 * Pins down how numbers become text and are read back in a locale, and how the value labels
 * present them. Tables of cases feed formatNumber and parseNumber first, then the label widgets,
 * which choose zero or a shortened form by rules of their own. The locale is either passed in or
 * taken from a dependency that a test overrides for the length of a lambda. The last test creates
 * and destroys application objects itself, so it runs in a child process.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Dependencies/Dependencies.h"
#include "EditorControls/Labels.h"
#include "EditorControls/NumberFormat.h"
#include "EditorControlsTesting.h"

namespace pelora {
namespace {

using testing::application;

struct FormatCase {
  const char* locale;
  double x;
  // May be negative: −1 formats 7 as "7", just as zero digits would.
  int digits;
  const char* expected;
};

// The tie is judged on the shortest decimal that identifies the double, not on its binary value.
// The double for 1.015 lies slightly below that number and would round to 1.01; taken as 1.015 it
// is a tie and goes to the even 1.02. In the same way 2.5 gives 2 and 3.5 gives 4.
TEST(NumberFormat, WritesExactDigitsRoundingTiesToEvenOnTheShortestDecimal) {
  const FormatCase cases[] = {
      {"en_US", 0.125, 2, "0.12"},     {"en_US", 1.015, 2, "1.02"},      {"en_US", 2.5, 0, "2"},
      {"en_US", 3.5, 0, "4"},          {"en_US", 1234.56, 1, "1,234.6"}, {"de_DE", 1234.56, 1, "1.234,6"},
      {"en_US", -1, 2, "-1.00"},       {"en_US", 1e6, 0, "1,000,000"},   {"en_US", 0.1 * 0.1, 3, "0.010"},
      {"de_DE", 5000.1, 0, "5.000"},   {"en_US", 7, -1, "7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatNumber(c.x, c.digits, Locale{c.locale}).toStdString(), c.expected)
        << c.locale << " " << c.x << " at " << c.digits;
}

// Without a locale argument both functions use the dependency's locale, so the same call gives
// different text inside the override.
TEST(NumberFormat, TheCurrentLocaleComesFromTheDependency) {
  EXPECT_EQ(formatNumber(1234.5, 1).toStdString(), "1,234.5");
  withDependencies([](DependencyValues& values) { values.set<NumberLocaleKey>([] { return Locale{"de_DE"}; }); },
                   [] {
                     EXPECT_EQ(formatNumber(1234.5, 1).toStdString(), "1.234,5");
                     EXPECT_EQ(parseNumber("1,5"), 1.5);
                   });
}

struct ParseCase {
  const char* locale;
  const char* text;
  // Empty when the text has to be refused, which keeps a refusal apart from a parsed zero.
  std::optional<double> expected;
};

// Surrounding spaces and group separators are accepted. 1e999 is well formed but overflows a
// double, so it is refused like inf.
TEST(NumberFormat, ReadsTheLocalesNumbersAndRefusesWhatIsNotFinite) {
  const ParseCase cases[] = {
      {"en_US", "12.5", 12.5},  {"en_US", " -0.25 ", -0.25}, {"en_US", "1,234.5", 1234.5},
      {"de_DE", "1.234,5", 1234.5}, {"en_US", "", std::nullopt}, {"en_US", "abc", std::nullopt},
      {"en_US", "nan", std::nullopt}, {"en_US", "inf", std::nullopt}, {"en_US", "1e999", std::nullopt},
      {"en_US", "-inf", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseNumber(c.text, Locale{c.locale}), c.expected) << c.locale << " " << c.text;
}

// Two digits are kept, so −12345.678 comes back as −12345.68. None of the numbers is a tie at two
// digits, so std::round agrees with the formatter's rounding to even.
TEST(NumberFormat, WhatItWritesItReadsBack) {
  // Right-to-left locales write direction marks around the minus sign.
  for (const char* locale : {"en_US", "de_DE", "fr_FR", "he_IL", "ar_EG", "fa_IR", "ur_PK"})
    for (double x : {-12345.678, -0.5, 0.0, 0.01, 99999.99})
      EXPECT_EQ(parseNumber(formatNumber(x, 2, Locale{locale}), Locale{locale}), std::round(x * 100) / 100)
          << locale << " " << x;
}

struct FloatLabelCase {
  double value;
  int digits;
  const char* shown;
  const char* tooltip;
};

// The label tests the size before rounding: 0.006 at two digits is under 0.01 and shows 0.00,
// while the tooltip rounds it to 0.01. The test needs a tolerance, because 0.3 − 0.1 − 0.1 ends
// just below 0.1 and must still show as 0.1.
TEST(FloatLabel, ShowsZeroBelowOneUnitOfTheLastDigitAndTheValueAsTooltip) {
  // Qt widgets need an application object, so this comes before the first label.
  application();
  const FloatLabelCase cases[] = {
      {-0.004, 2, "0.00", "-0.00"}, {0.006, 2, "0.00", "0.01"}, {-0.01, 2, "-0.01", "-0.01"},
      {0.7, 0, "0", "1"},           {-0.9, 0, "0", "-1"},       {1.4, 0, "1", "1"},
      {1234.56, 1, "1,234.6", "1,234.6"},
      // A whole unit reached by steps, short of it by rounding errors only.
      {0.3 - 0.1 - 0.1, 1, "0.1", "0.1"},
      {-(0.3 - 0.1 - 0.1), 1, "-0.1", "-0.1"},
      {1.5 - 0.1 - 0.1 - 0.1 - 0.1 - 0.1, 0, "1", "1"},
  };
  for (const auto& c : cases) {
    FloatLabel label(c.value, c.digits);
    EXPECT_EQ(label.text().toStdString(), c.shown) << c.value << " at " << c.digits;
    EXPECT_EQ(label.toolTip().toStdString(), c.tooltip) << c.value << " at " << c.digits;
  }
}

struct KelvinCase {
  double value;
  const char* shown;
};

// The form is picked from the unrounded value. 99.96 is below 100, keeps one digit and reads
// 100.0; 9960 is below 10000 and reads 10.0K, while 10000 itself reads 10K. Negative thousands are
// written in full.
TEST(KelvinLabel, ShortensThousandsAndNeverNegativeOnes) {
  application();
  const KelvinCase cases[] = {
      {0.05, "0.0"},   {42.3, "42.3"},  {99.96, "100.0"}, {650, "650"},     {999.6, "1,000"}, {5500, "5.5K"},
      {9960, "10.0K"}, {10000, "10K"},  {12345, "12K"},   {-500, "-500"},   {-5000, "-5,000"}, {-0.05, "0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(KelvinLabel(c.value).text().toStdString(), c.shown) << c.value;
  EXPECT_EQ(KelvinLabel(5500).toolTip().toStdString(), "5,500 kelvin");
  EXPECT_EQ(KelvinLabel(6504.6).toolTip().toStdString(), "6,505 kelvin");
}

TEST(ValueLabels, AreNeverNarrowerThanMinusOneAtTheirDigits) {
  application();
  for (int digits : {0, 2}) {
    FloatLabel zero(0, digits);
    // Uses the label's own font, so the bound matches what the label would need to draw −1 at
    // these digits.
    const int minusOne = zero.fontMetrics().horizontalAdvance(formatNumber(-1, digits));
    EXPECT_GE(zero.sizeHint().width(), minusOne);
    EXPECT_GE(zero.minimumSizeHint().width(), minusOne);
    FloatLabel wide(-123456.0, digits);
    EXPECT_GT(wide.sizeHint().width(), minusOne) << "wider numbers widen it";
  }
  KelvinLabel kelvin(0);
  // The kelvin label keeps room for −1.00, although 0 is shown with one digit.
  EXPECT_GE(kelvin.sizeHint().width(), kelvin.fontMetrics().horizontalAdvance("-1.00"));
}

TEST(ValueLabels, FollowTheLocaleWhenItChanges) {
  application();
  FloatLabel label(1234.5, 1);
  EXPECT_EQ(label.text().toStdString(), "1,234.5");
  withDependencies([](DependencyValues& values) { values.set<NumberLocaleKey>([] { return Locale{"de_DE"}; }); },
                   [&] {
                     // The label formats its text again on this event, so the event has to arrive
                     // while the override is in force.
                     QEvent change(QEvent::LocaleChange);
                     QApplication::sendEvent(&label, &change);
                     EXPECT_EQ(label.text().toStdString(), "1.234,5");
                   });
}

// A process may make its application object again once the first is gone,
// as end-to-end runs do one after another. The live locale then serves the
// new application and hears its locale changes; it must not reach back into
// what went with the first. What the first freed is taken and
// overwritten before the second is made, so such a reach fails at once.
TEST(NumberLocaleLive, ServesAnApplicationMadeAfterTheFirstWasDestroyed) {
  // In this style the child starts the test program afresh and does not continue a fork, so it
  // inherits no application object from earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto twoApplications = [] {
    // Obtained before any application exists and used across both, so one and the same function
    // has to serve them.
    const NumberLocaleKey::Value live = NumberLocaleKey::liveValue();
    // Qt keeps a reference to argc and uses argv later, so both stand outside the block and
    // outlive the first application.
    int argc = 1;
    char name[] = "NumberLocale";
    char* argv[] = {name, nullptr};
    std::string first;
    {
      QCoreApplication application(argc, argv);
      first = live().identifier;
    }
    testing::overwriteFreedMemory();
    QCoreApplication application(argc, argv);
    const std::string second = live().identifier;
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&application, &change);
    const std::string afterChange = live().identifier;
    // The exit status carries the result out of the child: 0 requires a non-empty identifier that
    // stays the same in the second application and after its locale change.
    std::exit(!first.empty() && second == first && afterChange == first ? 0 : 1);
  };
  EXPECT_EXIT(twoApplications(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pelora
