// The style environment of a widget subtree: values a widget sets for itself
// and everything below it, read by walking up to the nearest setter (else the
// value's default). Styles resolve against it when they are drawn, so one
// write switches the look of a whole subtree; a write repaints the subtree.
//
// The system colour scheme is the subtree's palette (a light or a dark Fusion
// palette, which Qt propagates by itself); the tint is its Highlight role.
#pragma once

#include <QColor>
#include <QPalette>
#include <array>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>

#include "CanvasColor/CanvasColor.h"
#include "XKBKeyboard/KeyboardLayout.h"

class QWidget;

namespace pelora {

// Dresses content windows (forms, introductory pages).
enum class PeloraContentColorScheme { light, dark, darkest };
inline constexpr std::array<PeloraContentColorScheme, 3> kAllPeloraContentColorSchemes = {
    PeloraContentColorScheme::light, PeloraContentColorScheme::dark, PeloraContentColorScheme::darkest};

// Dresses working windows, their panels, sheets and toolbars.
enum class PeloraEditorColorScheme { light, mid, dark, darkest };
inline constexpr std::array<PeloraEditorColorScheme, 4> kAllPeloraEditorColorSchemes = {
    PeloraEditorColorScheme::light, PeloraEditorColorScheme::mid, PeloraEditorColorScheme::dark,
    PeloraEditorColorScheme::darkest};

// The look of primary action buttons below a widget.
enum class PrimaryActionButtonStyle { filled, bordered };
inline constexpr std::array<PrimaryActionButtonStyle, 2> kAllPrimaryActionButtonStyles = {
    PrimaryActionButtonStyle::filled, PrimaryActionButtonStyle::bordered};

// The three hierarchical foreground levels.
enum class HierarchicalLevel { primary, secondary, tertiary };

struct StyleEnvironment;

// A shape style: resolves to a colour in the environment it is drawn in.
using ShapeStyle = std::function<QColor(const StyleEnvironment&)>;

// What a widget sets as one foreground level: a style, or the level of the
// environment around the widget (so "secondary for every level" follows the
// surroundings).
// A default-made setting sets nothing.
struct ForegroundSetting {
  ShapeStyle style;
  std::optional<HierarchicalLevel> outerLevel;

  ForegroundSetting() = default;
  template <class F>
    requires std::is_constructible_v<ShapeStyle, F>
  ForegroundSetting(F f) : style(std::move(f)) {}  // NOLINT: implicit by design
  ForegroundSetting(HierarchicalLevel level) : outerLevel(level) {}  // NOLINT

  bool isSet() const { return style || outerLevel; }
};

struct StyleEnvironment {
  CanvasColor canvasColor = CanvasColor::middleGray;
  PeloraContentColorScheme peloraContentColorScheme = PeloraContentColorScheme::dark;
  PeloraEditorColorScheme peloraEditorColorScheme = PeloraEditorColorScheme::dark;
  bool isCanvasSurfaceActive = false;
  PrimaryActionButtonStyle primaryActionButtonStyle = PrimaryActionButtonStyle::filled;
  // The live keyboard layout, written at window roots; empty until then.
  KeyboardLayout keyboardLayout;
  // Unset levels follow the palette: its window text, at 55 % and 30 %
  // opacity for the secondary and tertiary levels.
  std::array<ShapeStyle, 3> foregroundStyles;
  ColorScheme colorScheme = ColorScheme::dark;
  QPalette palette;
  qreal displayScale = 1;
  bool isEnabled = true;
  // Values of keys declared by other modules (see `EnvironmentKey`), by key
  // type; a key nobody set is absent and reads as its default.
  std::map<std::type_index, std::shared_ptr<const void>> keyedValues;

  // The value of key `K` here: the nearest setter's, else `K::defaultValue()`.
  template <class K>
  typename K::Value value() const {
    if (auto found = keyedValues.find(std::type_index(typeid(K))); found != keyedValues.end())
      return *static_cast<const typename K::Value*>(found->second.get());
    return K::defaultValue();
  }

  // The colour of a foreground level, resolved here.
  QColor foreground(HierarchicalLevel level) const;
  QColor tint() const { return palette.color(QPalette::Highlight); }
  QColor resolve(const ShapeStyle& style) const { return style(*this); }
};

// A key of the environment declared by the module that owns its value:
//   struct SliderColorSchemeEnvironmentKey {
//     using Value = SliderColorScheme;
//     static Value defaultValue();
//   };
// so modules above the style kit add values without the kit knowing them.
template <class K>
concept EnvironmentKey = requires {
  typename K::Value;
  { K::defaultValue() } -> std::convertible_to<typename K::Value>;
};

// The environment a widget draws in.
StyleEnvironment styleEnvironment(const QWidget* widget);

// The event type sent through a subtree whose keyboard layout changed.
int keyboardLayoutChangeEvent();

// The light and the dark palette of the system colour scheme.
QPalette colorSchemePalette(ColorScheme scheme);

// Writers of the environment of `widget` and its subtree. Each repaints the
// subtree and re-resolves the palette roles set from styles below it.
namespace environment {
void setCanvasColor(QWidget* widget, CanvasColor value);
void setPeloraContentColorScheme(QWidget* widget, PeloraContentColorScheme value);
void setPeloraEditorColorScheme(QWidget* widget, PeloraEditorColorScheme value);
void setCanvasSurfaceActive(QWidget* widget, bool value);
void setPrimaryActionButtonStyle(QWidget* widget, PrimaryActionButtonStyle value);
// Sets the keyboard layout. When it differs from the one before, every
// widget of the subtree receives an event of `keyboardLayoutChangeEvent()`
// (sent, not posted), so texts made from it can be renewed at once.
void setKeyboardLayout(QWidget* widget, const KeyboardLayout& value);
// Sets the system colour scheme: the widget's palette becomes the scheme's.
void setColorScheme(QWidget* widget, ColorScheme value);
// Sets the levels given (absent levels keep the surroundings'). Qt's own
// widgets below draw their text in the primary level.
void setForegroundStyles(QWidget* widget, ForegroundSetting primary, ForegroundSetting secondary = {},
                         ForegroundSetting tertiary = {});
// The tint: the palette's Highlight, resolved in the widget's environment.
void setTint(QWidget* widget, ShapeStyle tint);
// The background: the widget fills itself with the style (the palette's
// Window role, resolved in the widget's environment).
void setBackground(QWidget* widget, ShapeStyle background);
}  // namespace environment

namespace detail {
void setKeyedValue(QWidget* widget, std::type_index key, std::shared_ptr<const void> value);
}

namespace environment {
// Sets the value of key `K` for `widget` and its subtree, and repaints it.
template <EnvironmentKey K>
void set(QWidget* widget, typename K::Value value) {
  detail::setKeyedValue(widget, std::type_index(typeid(K)),
                        std::make_shared<const typename K::Value>(std::move(value)));
}
}  // namespace environment

// The theme of a view: a background, three foreground levels and a tint.
struct ThemeValues {
  ShapeStyle background, primary, secondary, tertiary, tint;
};
template <class T>
concept ThemeStyle = requires {
  { T::themeValues() } -> std::convertible_to<ThemeValues>;
};

template <ThemeStyle T>
void themeBackground(QWidget* widget) {
  environment::setBackground(widget, T::themeValues().background);
}
template <ThemeStyle T>
void themeForegroundStyles(QWidget* widget) {
  const ThemeValues values = T::themeValues();
  environment::setForegroundStyles(widget, values.primary, values.secondary, values.tertiary);
}
template <ThemeStyle T>
void themeTint(QWidget* widget) {
  environment::setTint(widget, T::themeValues().tint);
}

// Sets the surroundings' `level` as every foreground level of a text widget.
void uniformForegroundStyle(QWidget* widget, HierarchicalLevel level);
// Sets the surroundings' `level` as the widget's foreground (its primary level).
void hierarchicalForegroundStyle(QWidget* widget, HierarchicalLevel level);

}  // namespace pelora
