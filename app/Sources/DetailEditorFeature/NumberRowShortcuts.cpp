/*
 * Decides which keys of the number row set ratings and which apply looks. In the two "prefer"
 * modes one side has the bare digits and the other the same digits with Command. In `split` no
 * modifier is used, and the row itself is divided. Changes to one function must be matched in the
 * others, or a key ends up with two meanings.
 */
#include "DetailEditorFeature/NumberRowShortcuts.h"

#include "AppCommand/AppCommand.h"

namespace pelora {

namespace {

// The position of the key right of "0" ("-" on a U.S. keyboard).
constexpr int keyCodeRightOfZero = 27;

// Adds the rating's value to the character '0', so 3 gives '3'; this holds only for values up to
// 9.
KeyEquivalent digit(std::optional<Rating> rating) {
  return KeyEquivalent{rating ? U'0' + static_cast<char32_t>(*rating) : U'0'};
}

}  // namespace

AppShortcut ratingShortcut(NumberRowMode mode, std::optional<Rating> rating) {
  switch (mode) {
    case NumberRowMode::split:
      // In this mode "0" is the key of look five, so clearing the rating moves to the key left of
      // "1".
      if (!rating) return AppShortcut::positional(AppCommand::keyCodeLeftOfOne, KeyEquivalentTranslationMode::usCap);
      return AppShortcut::character(digit(rating));
    case NumberRowMode::preferRatings: return AppShortcut::character(digit(rating));
    case NumberRowMode::preferLooks: return ratingShortcut(rating, EventModifiers::command);
  }
  return AppShortcut::none();
}

AppShortcut ratingShortcut(std::optional<Rating> rating, EventModifiers modifiers) {
  return AppShortcut::character(digit(rating), modifiers);
}

AppShortcut baseLookShortcut(NumberRowMode mode) {
  switch (mode) {
    case NumberRowMode::split:
      return AppShortcut::positional(keyCodeRightOfZero, KeyEquivalentTranslationMode::layoutCap);
    case NumberRowMode::preferRatings: return AppShortcut::character(KeyEquivalent{U'0'}, EventModifiers::command);
    case NumberRowMode::preferLooks: return AppShortcut::character(KeyEquivalent{U'0'});
  }
  return AppShortcut::none();
}

std::vector<LookShortcut> availableLookShortcuts(NumberRowMode mode) {
  const int count = mode == NumberRowMode::split ? 5 : 9;
  std::vector<LookShortcut> shortcuts;
  for (int number = 1; number <= count; ++number) shortcuts.push_back(static_cast<LookShortcut>(number));
  return shortcuts;
}

QString lookKeyLabel(LookShortcut shortcut, NumberRowMode mode) {
  const int number = static_cast<int>(shortcut);
  if (mode != NumberRowMode::split) return QString::number(number);
  if (number > 5) return {};
  // Looks 1 to 5 sit on the right half of the row: 1 gives 6, 4 gives 9, and 5 gives 10 % 10 = 0.
  // Higher numbers have no key here and get an empty label.
  return QString::number((number + 5) % 10);
}

AppShortcut lookShortcut(NumberRowMode mode, LookShortcut shortcut) {
  const QString label = lookKeyLabel(shortcut, mode);
  if (label.isEmpty()) return AppShortcut::none();
  // Takes the key from the label, so the shown and the working key cannot differ. It reads one
  // character, which suffices because the available shortcuts end at 9.
  const KeyEquivalent key{label.at(0).unicode()};
  return mode == NumberRowMode::preferRatings ? AppShortcut::character(key, EventModifiers::command)
                                              : AppShortcut::character(key);
}

}  // namespace pelora
