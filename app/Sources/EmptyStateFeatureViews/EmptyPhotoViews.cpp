/*
 * Shows "No photo selected" in the single view and in the lightbox. Both get their content from
 * noPhotoStack, but the single view places it inside an EmptyViewBackground, while the lightbox
 * centres it directly in its own layout and uses wider spacing.
 */
#include "EmptyStateFeatureViews/EmptyPhotoViews.h"

#include <QVBoxLayout>

#include "EmptyStateFeatureViews/EmptyRequestViews.h"
#include "EmptyStateFeatureViews/EmptyStateStyles.h"

namespace pelora {

namespace {

// A centred stack holding "No photo selected", with the empty views'
// foreground.
QWidget* noPhotoStack(int spacing, NoContentView*& content) {
  // The stack is made without a parent, so the caller must place it in a widget that takes it
  // over. The inner view goes out through the reference, letting each caller keep a pointer to it.
  auto* stack = new QWidget;
  auto* layout = new QVBoxLayout(stack);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  content = new NoContentView("photo.fill", "No photo selected", std::nullopt, stack);
  layout->addWidget(content, 0, Qt::AlignCenter);
  applyEmptyViewForeground(stack);
  return stack;
}

}  // namespace

EmptySingleView::EmptySingleView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("EmptySingleView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new EmptyViewBackground(noPhotoStack(10, content_), this));
}

EmptyLightboxView::EmptyLightboxView(QWidget* parent) : QWidget(parent) {
  setObjectName("EmptyLightboxView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Equal stretches above and below share the spare height and keep the stack in the middle.
  layout->addStretch(1);
  layout->addWidget(noPhotoStack(20, content_), 0, Qt::AlignCenter);
  layout->addStretch(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

}  // namespace pelora
