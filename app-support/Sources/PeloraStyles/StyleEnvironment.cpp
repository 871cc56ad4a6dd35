#include "PeloraStyles/StyleEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <memory>
#include <vector>

namespace pelora {

namespace {

class EnvironmentNode;
void applyPalette(QWidget* widget, EnvironmentNode& n);

// What one widget sets; a child object of the widget, so it ends with it.
class EnvironmentNode : public QObject {
 public:
  explicit EnvironmentNode(QWidget* widget) : QObject(widget), widget_(widget) { widget->installEventFilter(this); }

  // Roles resolved from styles follow the widget into a new place in the
  // tree, and a new inherited palette.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && derivesRoles() && !applying) {
      switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
        case QEvent::PaletteChange: applyPalette(widget_, *this); break;
        default: break;
      }
    }
    return false;
  }

  bool applying = false;

  std::optional<CanvasColor> canvasColor;
  std::optional<PeloraContentColorScheme> contentScheme;
  std::optional<PeloraEditorColorScheme> editorScheme;
  std::optional<bool> isCanvasSurfaceActive;
  std::optional<PrimaryActionButtonStyle> primaryActionButtonStyle;
  std::optional<KeyboardLayout> keyboardLayout;
  std::array<std::optional<ForegroundSetting>, 3> foreground;
  std::optional<ColorScheme> colorScheme;
  ShapeStyle tint;
  ShapeStyle background;
  std::map<std::type_index, std::shared_ptr<const void>> keyedValues;

  bool setsPalette() const { return colorScheme || derivesRoles(); }
  // Roles resolved from styles: the background, the tint, and the text
  // roles of Qt's own widgets from the primary level.
  bool derivesRoles() const { return tint || background || foreground[0]; }

 private:
  QWidget* widget_;
};

EnvironmentNode* findNode(const QWidget* widget) {
  for (QObject* child : widget->children())
    if (auto* node = dynamic_cast<EnvironmentNode*>(child)) return node;
  return nullptr;
}

EnvironmentNode& node(QWidget* widget) {
  if (EnvironmentNode* existing = findNode(widget)) return *existing;
  return *new EnvironmentNode(widget);
}

ColorScheme schemeOfPalette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightnessF() >= 0.5 ? ColorScheme::light : ColorScheme::dark;
}

// Folds the settings from the outermost widget inwards, so that a level that
// refers to "the surroundings" sees the levels outside its own setter.
StyleEnvironment fold(const QWidget* widget, bool includeWidget) {
  std::vector<const EnvironmentNode*> chain;
  for (const QWidget* w = includeWidget ? widget : widget->parentWidget(); w; w = w->parentWidget())
    if (const EnvironmentNode* n = findNode(w)) chain.push_back(n);

  StyleEnvironment env;
  env.palette = widget->palette();
  env.colorScheme = schemeOfPalette(QApplication::palette());
  env.displayScale = widget->devicePixelRatioF();
  env.isEnabled = widget->isEnabled();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const EnvironmentNode& n = **it;
    if (n.canvasColor) env.canvasColor = *n.canvasColor;
    if (n.contentScheme) env.peloraContentColorScheme = *n.contentScheme;
    if (n.editorScheme) env.peloraEditorColorScheme = *n.editorScheme;
    if (n.isCanvasSurfaceActive) env.isCanvasSurfaceActive = *n.isCanvasSurfaceActive;
    if (n.primaryActionButtonStyle) env.primaryActionButtonStyle = *n.primaryActionButtonStyle;
    if (n.keyboardLayout) env.keyboardLayout = *n.keyboardLayout;
    if (n.colorScheme) env.colorScheme = *n.colorScheme;
    for (const auto& [key, value] : n.keyedValues) env.keyedValues[key] = value;
    const auto outer = env.foregroundStyles;
    for (std::size_t level = 0; level < 3; ++level) {
      if (!n.foreground[level]) continue;
      const ForegroundSetting& setting = *n.foreground[level];
      env.foregroundStyles[level] = setting.outerLevel ? outer[std::size_t(*setting.outerLevel)] : setting.style;
      // An outer level that was itself unset stays unset, but then means that
      // outer level of the palette, not this one.
      if (setting.outerLevel && !env.foregroundStyles[level]) {
        const auto outerIndex = *setting.outerLevel;
        env.foregroundStyles[level] = [outerIndex](const StyleEnvironment& e) {
          StyleEnvironment plain = e;
          plain.foregroundStyles = {};
          return plain.foreground(outerIndex);
        };
      }
    }
  }
  return env;
}

QPalette paletteWithAllRoles(QPalette source) {
  // Marks every role as set, so the palette wins over the one inherited.
  QPalette out;
  for (int group = 0; group < QPalette::NColorGroups; ++group)
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto g = QPalette::ColorGroup(group);
      const auto r = QPalette::ColorRole(role);
      out.setBrush(g, r, source.brush(g, r));
    }
  return out;
}

void applyPalette(QWidget* widget, EnvironmentNode& n) {
  if (!n.setsPalette() || n.applying) return;
  n.applying = true;
  QPalette palette = n.colorScheme ? colorSchemePalette(*n.colorScheme) : QPalette();
  if (!n.colorScheme) palette.setResolveMask(0);
  if (n.derivesRoles()) {
    // Styles resolve in the widget's environment, with its own scheme.
    StyleEnvironment env = fold(widget, true);
    if (n.colorScheme) env.palette = palette;
    if (n.background) palette.setColor(QPalette::Window, n.background(env));
    if (n.tint) palette.setColor(QPalette::Highlight, n.tint(env));
    if (n.foreground[0]) {
      // Under a scheme's own styles, disabled text keeps the colour scheme's
      // dimmed colour, so a disabled label or field still reads as disabled.
      // A level picked explicitly (emphasis that already follows the enabled
      // state) holds in every group.
      const QColor primary = env.foreground(HierarchicalLevel::primary);
      const bool explicitLevel = n.foreground[0]->outerLevel.has_value();
      for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        if (explicitLevel) palette.setColor(role, primary);
        else
          for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) palette.setColor(group, role, primary);
      }
    }
  }
  // Setting the same palette again would still send change events down.
  if (widget->palette() != palette || widget->palette().resolveMask() != palette.resolveMask())
    widget->setPalette(palette);
  if (n.background) widget->setAutoFillBackground(true);
  n.applying = false;
}

// Re-resolves the palette roles set from styles below `widget` and repaints
// the subtree (parents come before their children in findChildren).
void refresh(QWidget* widget) {
  if (EnvironmentNode* n = findNode(widget)) applyPalette(widget, *n);
  widget->update();
  for (QWidget* child : widget->findChildren<QWidget*>()) {
    if (EnvironmentNode* n = findNode(child); n && n->derivesRoles()) applyPalette(child, *n);
    child->update();
  }
}

}  // namespace

int keyboardLayoutChangeEvent() {
  static const int type = QEvent::registerEventType();
  return type;
}

QColor StyleEnvironment::foreground(HierarchicalLevel level) const {
  const ShapeStyle& style = foregroundStyles[std::size_t(level)];
  if (style) return style(*this);
  QColor text = palette.color(QPalette::WindowText);
  switch (level) {
    case HierarchicalLevel::primary: break;
    case HierarchicalLevel::secondary: text.setAlphaF(0.55f); break;
    case HierarchicalLevel::tertiary: text.setAlphaF(0.3f); break;
  }
  return text;
}

StyleEnvironment styleEnvironment(const QWidget* widget) { return fold(widget, true); }

QPalette colorSchemePalette(ColorScheme scheme) {
  static const QPalette light = [] {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    return paletteWithAllRoles(fusion ? fusion->standardPalette() : QPalette(QColor(239, 239, 239)));
  }();
  static const QPalette dark = [] {
    // Fusion's own dark palette, as Qt builds it for a dark system theme.
    const QColor window(50, 50, 50), base(36, 36, 36), text(240, 240, 240), disabledText(130, 130, 130);
    QPalette p(text, window, window.lighter(150), window.darker(200), window.darker(150), text, text, base, window);
    p.setColor(QPalette::AlternateBase, QColor(44, 44, 44));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(48, 140, 198));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(80, 160, 230));
    p.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return paletteWithAllRoles(p);
  }();
  return scheme == ColorScheme::light ? light : dark;
}

namespace detail {
void setKeyedValue(QWidget* widget, std::type_index key, std::shared_ptr<const void> value) {
  node(widget).keyedValues[key] = std::move(value);
  refresh(widget);
}
}  // namespace detail

namespace environment {

void setCanvasColor(QWidget* widget, CanvasColor value) {
  node(widget).canvasColor = value;
  refresh(widget);
}
void setPeloraContentColorScheme(QWidget* widget, PeloraContentColorScheme value) {
  node(widget).contentScheme = value;
  refresh(widget);
}
void setPeloraEditorColorScheme(QWidget* widget, PeloraEditorColorScheme value) {
  node(widget).editorScheme = value;
  refresh(widget);
}
void setCanvasSurfaceActive(QWidget* widget, bool value) {
  node(widget).isCanvasSurfaceActive = value;
  refresh(widget);
}
void setPrimaryActionButtonStyle(QWidget* widget, PrimaryActionButtonStyle value) {
  node(widget).primaryActionButtonStyle = value;
  refresh(widget);
}
void setKeyboardLayout(QWidget* widget, const KeyboardLayout& value) {
  EnvironmentNode& n = node(widget);
  const KeyboardLayout before = styleEnvironment(widget).keyboardLayout;
  n.keyboardLayout = value;
  if (before == value) return;
  QEvent change{QEvent::Type(keyboardLayoutChangeEvent())};
  QApplication::sendEvent(widget, &change);
  for (QWidget* child : widget->findChildren<QWidget*>()) QApplication::sendEvent(child, &change);
}
void setColorScheme(QWidget* widget, ColorScheme value) {
  node(widget).colorScheme = value;
  refresh(widget);
}
void setForegroundStyles(QWidget* widget, ForegroundSetting primary, ForegroundSetting secondary,
                         ForegroundSetting tertiary) {
  EnvironmentNode& n = node(widget);
  if (primary.isSet()) n.foreground[0] = std::move(primary);
  if (secondary.isSet()) n.foreground[1] = std::move(secondary);
  if (tertiary.isSet()) n.foreground[2] = std::move(tertiary);
  refresh(widget);
}
void setTint(QWidget* widget, ShapeStyle tint) {
  node(widget).tint = std::move(tint);
  refresh(widget);
}
void setBackground(QWidget* widget, ShapeStyle background) {
  node(widget).background = std::move(background);
  refresh(widget);
}

}  // namespace environment

void uniformForegroundStyle(QWidget* widget, HierarchicalLevel level) {
  environment::setForegroundStyles(widget, level, level, level);
}

void hierarchicalForegroundStyle(QWidget* widget, HierarchicalLevel level) {
  environment::setForegroundStyles(widget, level);
}

}  // namespace pelora
