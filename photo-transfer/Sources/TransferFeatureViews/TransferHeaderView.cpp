/*
 * Turns a run's summary, current file, progress and failure into two label lines, a progress bar
 * and one button. New state comes in through setRun, which asks transferHeaderLines for the words
 * and then updates the widgets and finished_. That flag decides at the click whether the cancel or
 * the done callback runs. The shortcuts press the same button, so keys and mouse take one path.
 * The presence of a summary, whatever its status, is what turns "Cancel" into "Done".
 */
#include "TransferFeatureViews/TransferHeaderView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>

#include "LocalizedText/CountedNoun.h"
#include "PeloraStyles/Drawing.h"
#include "TransferFeatureViews/TransferStyles.h"

namespace pelora {

namespace {

// "2 files failed." and "3 files skipped.", joined by one space that stays
// when a part is empty; none while both counts are below 1.
std::optional<std::string> countsLine(const TransferSummary& summary) {
  // With 2 failed and 0 skipped the result is "2 files failed. " with the space at its end; with 0
  // and 3 it is " 3 files skipped." with the space in front.
  if (summary.failed < 1 && summary.skipped < 1) return std::nullopt;
  const std::string failed = summary.failed >= 1 ? countedNoun(summary.failed, "file") + " failed." : "";
  const std::string skipped = summary.skipped >= 1 ? countedNoun(summary.skipped, "file") + " skipped." : "";
  return failed + " " + skipped;
}

QFont labelFont(qreal size) {
  QFont font = systemFont(size);
  // Its digits are of equal width, so counts do not shift as they grow.
  return font;
}

}  // namespace

// A failure counts only together with a summary. Without a summary it is ignored, and the line
// stays "Starting…" or the current file's name.
TransferHeaderLines transferHeaderLines(const std::optional<TransferSummary>& summary,
                                        const std::optional<SourceFile>& currentSourceFile,
                                        const std::optional<std::string>& failure) {
  if (summary && failure) return {"Transfer failed", *failure};
  if (!summary) {
    if (!currentSourceFile) return {"Starting…", std::nullopt};
    return {currentSourceFile->fileName(), std::nullopt};
  }
  switch (summary->status) {
    case TransferRunStatus::running:
    case TransferRunStatus::completed:
      return {"Transferred " + countedNoun(summary->transferred, "file"), countsLine(*summary)};
    case TransferRunStatus::cancelled: return {"Cancelled", std::nullopt};
    case TransferRunStatus::sourceRemoved:
      return {"Source removed", "Transferred " + countedNoun(summary->transferred, "file") + " before it was removed"};
  }
  // Reached only if the status holds none of the values above; the label is then blank.
  return {"", std::nullopt};
}

TransferHeaderView::TransferHeaderView(std::function<void()> onCancel, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), onCancel_(std::move(onCancel)), onDone_(std::move(onDone)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);

  auto* progress = new QWidget(this);
  progress->setMaximumWidth(250);
  progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(progress);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  first_ = new QLabel(progress);
  first_->setFont(labelFont(12));
  second_ = new QLabel(progress);
  // The caption's size, in the styles' primary foreground.
  second_->setFont(labelFont(10));
  bar_ = new QProgressBar(progress);
  // The bar counts in thousandths, which setRun relies on when it scales the fraction by 1000.
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  column->addWidget(first_);
  column->addWidget(second_);
  column->addWidget(bar_);
  row->addWidget(progress, 1);
  row->addStretch(0);

  button_ = new QPushButton(this);
  button_->setMinimumHeight(28);
  button_->setFont(systemFont(13));
  row->addWidget(button_, 0, Qt::AlignVCenter);
  // One connection serves both roles, since finished_ is read at the click and not when
  // connecting. An empty callback is skipped, as calling an empty std::function throws.
  connect(button_, &QPushButton::clicked, this, [this] {
    if (finished_) {
      if (onDone_) onDone_();
    } else if (onCancel_) {
      onCancel_();
    }
  });

  // Escape cancels a run under way; Return and Enter close a finished one.
  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  returnKey_ = new QShortcut(QKeySequence(Qt::Key_Return), this);
  enterKey_ = new QShortcut(QKeySequence(Qt::Key_Enter), this);
  for (auto* shortcut : {escape_, returnKey_, enterKey_}) {
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, button_, &QPushButton::click);
  }
  // Starts as a run without a summary: "Starting…", an empty bar, "Cancel", and Escape as the one
  // enabled key.
  setRun(std::nullopt, 0, std::nullopt);
}

void TransferHeaderView::setRun(const std::optional<TransferSummary>& summary, double progress,
                                const std::optional<SourceFile>& currentSourceFile,
                                const std::optional<std::string>& failure) {
  const auto lines = transferHeaderLines(summary, currentSourceFile, failure);
  first_->setText(QString::fromStdString(lines.first));
  second_->setText(QString::fromStdString(lines.second.value_or("")));
  // Hidden, not just blank, so that the column gives it no room.
  second_->setVisible(lines.second.has_value());
  QPalette palette = second_->palette();
  palette.setColor(QPalette::WindowText, transferStyles(this).foregroundPrimary);
  second_->setPalette(palette);
  // The clamp keeps a fraction outside 0 to 1 within the bar's range: 0.4567 gives 457, and 1.2
  // gives 1000.
  bar_->setValue(static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * 1000)));
  finished_ = summary.has_value();
  button_->setText(finished_ ? "Done" : "Cancel");
  button_->setDefault(finished_);
  escape_->setEnabled(!finished_);
  returnKey_->setEnabled(finished_);
  enterKey_->setEnabled(finished_);
}

}  // namespace pelora
