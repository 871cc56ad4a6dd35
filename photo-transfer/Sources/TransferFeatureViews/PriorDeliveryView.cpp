/*
 * Turns one file's earlier copies into finished strings and lays those strings out as labels.
 * PriorDeliveryTexts::of reads the coverage, the placements, the locale and the time zone; the
 * PriorDeliveryView constructor then builds its widgets from the resulting texts without looking
 * at the delivery again. The optional strings steer the layout, so one that is not set leaves no
 * empty label behind. Nothing is refreshed later: the view shows what held when it was
 * constructed.
 */
#include "TransferFeatureViews/PriorDeliveryView.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "Calendar/Locale.h"
#include "Calendar/TimeZone.h"
#include "Dependencies/Dependencies.h"
#include "LocalizedText/CountedNoun.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

// Three or more items reach the loop, which stops before the last one: A, B and C give "A, B, "
// and then "and C" is appended. Shorter lists return earlier because they take no comma.
std::string conjunctionList(const std::vector<std::string>& items) {
  if (items.empty()) return {};
  if (items.size() == 1) return items.front();
  if (items.size() == 2) return items[0] + " and " + items[1];
  std::string text;
  for (std::size_t i = 0; i + 1 < items.size(); ++i) text += items[i] + ", ";
  return text + "and " + items.back();
}

PriorDeliveryTexts PriorDeliveryTexts::of(const PriorDelivery& delivery) {
  PriorDeliveryTexts texts;
  if (delivery.coverage.isFull()) {
    texts.heading = "Transferred to all destinations";
  } else if (const auto* partial = std::get_if<PriorDeliveryCoverage::Partial>(&delivery.coverage.value)) {
    texts.heading = "Transferred to some destinations";
    std::vector<std::string> names;
    for (const auto& root : partial->missing) names.push_back(root.url().lastPathComponent());
    texts.missing = "Missing from: " + conjunctionList(names);
  } else {
    texts.heading = "Not at any destinations";
  }
  if (!delivery.placements.empty()) {
    // Set only when there is at least one entry, and the constructor relies on that: it adds the
    // divider and the list when this line is present.
    texts.countLine = countedNoun(static_cast<std::int64_t>(delivery.placements.size()), "Previous Transfer") + ":";
    const auto locale = dependency<LocaleKey>();
    const auto zone = dependency<TimeZoneKey>();
    for (const auto& placement : delivery.placements) {
      Entry entry{placement.root.url().lastPathComponent() + "/" + placement.path.path(), std::nullopt};
      // The j in the skeleton leaves the choice between a 12-hour and a 24-hour clock to the
      // locale.
      if (placement.arrived) entry.arrived = formatDateWithSkeleton(*placement.arrived, "yMMMdjm", locale, zone);
      texts.entries.push_back(std::move(entry));
    }
  }
  return texts;
}

PriorDeliveryView::PriorDeliveryView(const PriorDelivery& delivery, QWidget* parent)
    : QWidget(parent), texts_(PriorDeliveryTexts::of(delivery)) {
  setMaximumWidth(360);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(10);
  setFont(systemFont(11));
  auto* heading = new QLabel(QString::fromStdString(texts_.heading), this);
  heading->setFont(systemFont(12, QFont::DemiBold));
  column->addWidget(heading);
  if (texts_.missing) column->addWidget(new QLabel(QString::fromStdString(*texts_.missing), this));
  if (texts_.countLine) {
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto* list = new QVBoxLayout;
    list->setSpacing(10);
    list->addWidget(new QLabel(QString::fromStdString(*texts_.countLine), this));
    for (const auto& entry : texts_.entries) {
      auto* item = new QVBoxLayout;
      item->setSpacing(1);
      auto* location = new QLabel(QString::fromStdString(entry.location), this);
      location->setWordWrap(true);
      location->setTextInteractionFlags(Qt::TextSelectableByMouse);
      item->addWidget(location);
      if (entry.arrived) {
        auto* arrived = new QLabel(QString::fromStdString(*entry.arrived), this);
        arrived->setFont(systemFont(9));
        environment::setForegroundStyles(arrived, HierarchicalLevel::secondary, HierarchicalLevel::secondary);
        item->addWidget(arrived);
      }
      list->addLayout(item);
    }
    column->addLayout(list);
  }
}

}  // namespace pelora
