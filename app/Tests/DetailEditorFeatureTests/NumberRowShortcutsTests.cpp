// The number row's shortcuts for ratings and the base look, in each of the
// three number-row modes.
#include <gtest/gtest.h>

#include "AppCommand/AppCommand.h"
#include "DetailEditorFeature/NumberRowShortcuts.h"

namespace pelora {
namespace {

// "Ctrl+3", "0", or "@50/usCap" for a key given by position.
std::string describe(const AppShortcut& shortcut) {
  if (const auto* at = shortcut.asPositional())
    return "@" + std::to_string(at->keyCode) +
           (at->translation == KeyEquivalentTranslationMode::usCap ? "/usCap" : "/layoutCap");
  if (const auto* c = shortcut.asCharacter())
    return (c->modifiers.symbols() + QString(QChar(static_cast<char16_t>(c->key.character)))).toStdString();
  return "none";
}

TEST(NumberRowShortcuts, RatingsAndTheBaseLookShareTheNumberRowByMode) {
  struct Case {
    NumberRowMode mode;
    std::string three, noStars, baseLook;
  };
  const Case cases[] = {
      {NumberRowMode::split, "3", "@50/usCap", "@27/layoutCap"},
      {NumberRowMode::preferRatings, "3", "0", "Ctrl+0"},
      {NumberRowMode::preferLooks, "Ctrl+3", "Ctrl+0", "0"},
  };
  static_assert(AppCommand::keyCodeLeftOfOne == 50);
  for (const Case& c : cases) {
    EXPECT_EQ(describe(ratingShortcut(c.mode, Rating::three)), c.three) << label(c.mode);
    EXPECT_EQ(describe(ratingShortcut(c.mode, std::nullopt)), c.noStars) << label(c.mode);
    EXPECT_EQ(describe(baseLookShortcut(c.mode)), c.baseLook) << label(c.mode);
  }
  EXPECT_EQ(describe(ratingShortcut(NumberRowMode::split, Rating::one)), "1");
  EXPECT_EQ(describe(ratingShortcut(NumberRowMode::split, Rating::five)), "5");
}

// The info strip's buttons (Command) and the filter-by-rating commands
// (Option-Command) take the star count's digit with their own modifiers.
TEST(NumberRowShortcuts, ARatingsDigitTakesAnyModifiers) {
  const EventModifiers optionCommand(EventModifiers::option | EventModifiers::command);
  EXPECT_EQ(describe(ratingShortcut(Rating::five, optionCommand)), "Ctrl+Alt+5");
  EXPECT_EQ(describe(ratingShortcut(std::nullopt, EventModifiers::command)), "Ctrl+0");
  EXPECT_EQ(describe(ratingShortcut(Rating::one, EventModifiers())), "1");
}

}  // namespace
}  // namespace pelora
