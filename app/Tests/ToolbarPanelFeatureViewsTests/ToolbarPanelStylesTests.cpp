// The toolbar styles over each canvas colour, and the capsule's size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

#include "ToolbarPanelFeatureViews/ToolbarPanelStyles.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using S = ToolbarPanelStyle;

// A gray level from 0, black, to 1, white, opaque unless an opacity is given.
SRGBColor gray(double level, double opacity = 1) { return Color::white(level).withOpacity(opacity); }

TEST(ToolbarPanelStyles, TheToolbarContextIgnoresTheCanvasColour) {
  for (S style : kAllToolbarPanelStyles) {
    // The colour over black serves as the reference for the other canvas colours. That alone would
    // also pass if the styles had wrong but constant colours, so two known values are checked
    // after the loop.
    const SRGBColor first = toolbarPanelColor(style, ToolbarPanelContext::toolbar, CanvasColor::black);
    for (CanvasColor canvas : kAllCanvasColors)
      EXPECT_EQ(toolbarPanelColor(style, ToolbarPanelContext::toolbar, canvas), first);
  }
  EXPECT_EQ(toolbarPanelColor(S::secondary, ToolbarPanelContext::toolbar, CanvasColor::white), Color::gray67());
  EXPECT_EQ(toolbarPanelColor(S::stroke, ToolbarPanelContext::toolbar, CanvasColor::white), gray(1, 0.05));
}

TEST(ToolbarPanelStyles, OverTheCanvasEachColourGetsItsOwn) {
  struct Case {
    CanvasColor canvas;
    SRGBColor primary, secondary, accent, background, stroke;
  };
  // The background is the canvas's own level at 0.95 opacity. Over the three darker canvases the
  // text is white and the stroke lighter than the background; over white this turns round, with
  // black text, a darker stroke at 0.9 and a gray accent in place of green.
  const Case cases[] = {
      {CanvasColor::black, gray(1), gray(0.8), Color::accentGreen(), gray(0, 0.95), gray(0.17)},
      {CanvasColor::darkGray, gray(1), gray(0.8), Color::accentGreen(), gray(0.18, 0.95), gray(0.26)},
      {CanvasColor::middleGray, gray(1), gray(0.9), Color::accentGreen(), gray(0.46, 0.95), gray(0.54)},
      {CanvasColor::white, gray(0), gray(0.4), Color::gray23(), gray(1, 0.95), gray(0.9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(enumText(c.canvas));
    const auto at = [&](S style) { return toolbarPanelColor(style, ToolbarPanelContext::canvas, c.canvas); };
    EXPECT_EQ(at(S::primary), c.primary);
    EXPECT_EQ(at(S::secondary), c.secondary);
    EXPECT_EQ(at(S::accent), c.accent);
    EXPECT_EQ(at(S::background), c.background);
    EXPECT_EQ(at(S::stroke), c.stroke);
  }
}

TEST(ToolbarPanelStyles, StylesResolveFromTheSubtreesContextAndCanvas) {
  // Qt needs an application object before the first widget is created.
  testing::application();
  QWidget root;
  // The styling and the values are set on root alone, so what is read through this child must come
  // from its ancestor.
  auto* child = new QLabel("x", &root);
  toolbarPanelStyling(&root);
  environment::setCanvasColor(&root, CanvasColor::white);
  // The canvas is already white, but no context has been set, so the toolbar colours still apply.
  EXPECT_EQ(styleEnvironment(child).foreground(HierarchicalLevel::primary), QColor(Color::gray100()));
  environment::set<ToolbarPanelContextKey>(&root, ToolbarPanelContext::canvas);
  // Setting the context on root is enough: the child's next lookup gives the canvas colours
  // without styling it again.
  EXPECT_EQ(styleEnvironment(child).foreground(HierarchicalLevel::primary), QColor(gray(0)));
  // The tertiary level takes the secondary style's colour, and the tint takes the accent's.
  EXPECT_EQ(styleEnvironment(child).foreground(HierarchicalLevel::tertiary), QColor(gray(0.4)));
  EXPECT_EQ(styleEnvironment(child).tint(), QColor(Color::gray23()));
}

TEST(ToolbarPanelStyles, TheContainerIsAtLeast300By22AndPrefers600) {
  testing::application();
  ToolbarPanelContainer container;
  // The label alone needs far less than 300, so the width below comes from the container's own
  // floor.
  container.row()->addWidget(new QLabel("narrow"));
  EXPECT_GE(container.minimumSizeHint().width(), 300);
  EXPECT_GE(container.minimumSizeHint().height(), 22);
  EXPECT_EQ(container.sizeHint().width(), 600);
  // Shrinks the container to its smallest hint to check that the real width, not just the hint,
  // keeps the floor.
  container.resize(container.minimumSizeHint());
  EXPECT_GE(container.width(), 300);
}

}  // namespace
}  // namespace pelora
