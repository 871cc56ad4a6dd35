/*
 * Builds the sidebar pane from one project store and gives the help button its look and its
 * target. The menu and the sections each get a store scoped from the project's, so what they send
 * comes back as project actions. The help button needs no store: a click builds the documentation
 * address and hands it to the desktop.
 */
#include "ProjectFeatureViews/WindowServicesViews.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ApplicationResources/ApplicationResources.h"
#include "FeatureStore/IndirectScope.h"
#include "PeloraStyles/Drawing.h"
#include "ProjectFeatureViews/ProjectStyle.h"
#include "ProjectFeatureViews/Sidebar/ProjectsSidebarView.h"
#include "SidebarFeature/SidebarFeature.h"
#include "SidebarFeatureViews/SidebarView.h"

namespace pelora {

namespace Style = ProjectStyle;

QUrl peloraDocumentationURL() {
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  // Has to be a bare host name, since the scheme and the path are set separately; a missing value
  // falls back to the built-in host.
  url.setHost(QString::fromStdString(ApplicationResources::application().infoString("DocumentationHost").value_or("pelora.app")));
  url.setPath(QStringLiteral("/docs/"));
  return url;
}

HelpView::HelpView(QWidget* parent) : QToolButton(parent) {
  setObjectName("HelpView");
  setAutoRaise(true);
  setFocusPolicy(Qt::NoFocus);
  // Not drawn, as paintEvent shows the icon alone.
  setText(QStringLiteral("Help"));
  setAccessibleName(QStringLiteral("Help"));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  setToolTip(QStringLiteral("Pelora Documentation"));
  // The fraction is cut off before the margin is added: a symbol 15.6 high gives a button of 19.
  const int side = int(symbolSize(font()).height());
  setFixedSize(side + 4, side + 4);
  connect(this, &QToolButton::clicked, this, [] { QDesktopServices::openUrl(peloraDocumentationURL()); });
}

void HelpView::paintEvent(QPaintEvent*) {
  // Plain: the icon alone, in the secondary level, a little darker while
  // pressed.
  QPainter painter(this);
  QColor color = palette().color(QPalette::WindowText);
  // Multiplied, so a palette colour that is already translucent keeps its share: alpha 0.85
  // becomes 0.4675 at rest and 0.68 while pressed.
  color.setAlphaF(color.alphaF() * (isDown() ? 0.8 : 0.55));
  const QSizeF size = symbolSize(font());
  QRectF box(QPointF(), size);
  box.moveCenter(QRectF(rect()).center());
  Style::paintSymbol(painter, "questionmark.circle", box, color);
}

ProjectSidebarView::ProjectSidebarView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("ProjectSidebarView");
  using F = ProjectFeature;
  projects_ = new ProjectsSidebarView(store_.scope(&F::State::projects, &F::projects::action), this);
  sections_ = new SidebarView(scopeIndirect(store_, &F::State::sidebar, &F::sidebar::action), this);
  help_ = new HelpView(this);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(Style::kProjectsMenuSides, Style::kProjectsMenuTop, Style::kProjectsMenuSides, 0);
  top->addWidget(projects_);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(Style::kHelpBarSides, 0, Style::kHelpBarSides, Style::kHelpBarBottom);
  bottom->addWidget(help_);
  // Takes the spare width, which keeps the button at the leading edge.
  bottom->addStretch(1);

  // The sections scroll between the menu and the help bar, which stay.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(top);
  layout->addWidget(sections_, 1);
  layout->addLayout(bottom);
}

}  // namespace pelora
