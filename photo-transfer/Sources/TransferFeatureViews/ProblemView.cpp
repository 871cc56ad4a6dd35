/*
 * Paints a transfer problem as a warning symbol beside wrapped text, and keeps a column of such
 * lines in step with a list of problems. Measuring and painting share textRect, so the height
 * reported by heightForWidth fits the text as it is drawn. ProblemsView replaces its lines as a
 * whole when the list changes and hides itself while the list is empty. footerProblems is a
 * separate filter that ProblemsView does not apply itself.
 */
#include "TransferFeatureViews/ProblemView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

#include "PeloraStyles/StyleEnvironment.h"
#include "TransferFeatureViews/TransferStyles.h"

namespace pelora {

namespace {

constexpr int kIconSize = 13;
constexpr int kIconGap = 6;

bool isTagsMissing(const TransferProblem& problem) {
  const auto* templateProblem = std::get_if<TransferTemplateProblem>(&problem.value);
  return templateProblem != nullptr && std::holds_alternative<TransferTemplateProblem::Field>(templateProblem->value);
}

}  // namespace

ProblemView::ProblemView(TransferProblem problem, QWidget* parent)
    : QWidget(parent), problem_(std::move(problem)), text_(QString::fromStdString(problem_.text())) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  setAccessibleName(text_);
}

// The text starts 19 points in, after icon and gap, so a width of 200 leaves 181 for wrapping. The
// floor of 1 keeps the rectangle valid in very narrow widgets, and the height of 10000 is just
// room to measure in.
QRect ProblemView::textRect(int width) const {
  const int left = kIconSize + kIconGap;
  QFontMetrics metrics(font());
  return metrics.boundingRect(QRect(left, 0, std::max(1, width - left), 10000), Qt::TextWordWrap, text_);
}

QSize ProblemView::sizeHint() const {
  QFontMetrics metrics(font());
  const int width = kIconSize + kIconGap + metrics.horizontalAdvance(text_);
  return {width, std::max(kIconSize, metrics.height())};
}

int ProblemView::heightForWidth(int width) const { return std::max(kIconSize, textRect(width).height()); }

void ProblemView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto environment = styleEnvironment(this);
  const auto styles = environment.value<TransferStylesKey>();
  QFontMetrics metrics(font());
  const qreal iconTop = (metrics.height() - kIconSize) / 2.0;
  paintSymbolDrawing(painter, drawWarningSymbol, QRectF(0, std::max(0.0, iconTop), kIconSize, kIconSize), styles.warning,
                     1.5, SymbolLayer::ownLayer);
  painter.setPen(environment.foreground(HierarchicalLevel::primary));
  painter.drawText(textRect(width()), Qt::TextWordWrap, text_);
}

std::vector<TransferProblem> footerProblems(const std::vector<TransferProblem>& problems, bool isTagsRowShown) {
  std::vector<TransferProblem> listed;
  for (const auto& problem : problems)
    if (!(isTagsRowShown && isTagsMissing(problem))) listed.push_back(problem);
  return listed;
}

ProblemsView::ProblemsView(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(5);
  hide();
}

void ProblemsView::setProblems(const std::vector<TransferProblem>& problems) {
  if (problems == problems_) return;
  problems_ = problems;
  // takeAt hands over the layout item but does not delete its widget, so both are deleted here;
  // otherwise the old lines would remain children of this view.
  while (auto* item = layout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const auto& problem : problems_) layout_->addWidget(new ProblemView(problem, this));
  setVisible(!problems_.empty());
}

}  // namespace pelora
