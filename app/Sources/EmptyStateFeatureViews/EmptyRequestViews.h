// Why a photo list is empty: `NoContentView` stacks a symbol, a title and an
// optional message; `EmptyRequestView` says it for a sidebar item, or, while
// filters are active, "No Photos" with "Nothing matches the current
// filters.". Neither sets colours of its own: they take the foreground of
// their surroundings.
#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "ProjectModel/Browsing/SidebarItemID.h"

class QLabel;

namespace pelora {

// A symbol by its system name ("folder.fill", "star.square.fill", ...):
// drawn by our own hand (the style kit's where it has one), in the
// surroundings' primary foreground. `pointSize` is the font size it stands
// in for.
class EmptyStateSymbol final : public QWidget {
 public:
  EmptyStateSymbol(std::string name, qreal pointSize, QWidget* parent = nullptr);
  const std::string& name() const { return name_; }
  QSize sizeHint() const override;
  // Whether this name has a drawing of its own (used without a theme icon).
  static bool hasDrawing(const std::string& name);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string name_;
  qreal pointSize_;
};

// The icon at 24 in a frame at least 30 high, the header at 15 and, when
// given, the subheader at 12; centred, 10 apart.
class NoContentView final : public QWidget {
 public:
  NoContentView(std::string symbol, QString header, std::optional<QString> subheader, QWidget* parent = nullptr);

  EmptyStateSymbol* icon() const { return icon_; }
  QLabel* header() const { return header_; }
  // Null without a subheader.
  QLabel* subheader() const { return subheader_; }
  // The stacked items: 2 without a subheader, 3 with one.
  int itemCount() const;

 private:
  EmptyStateSymbol* icon_;
  QLabel* header_;
  QLabel* subheader_ = nullptr;
};

class EmptyRequestView final : public QWidget {
 public:
  // What is said for one sidebar item (the filter placeholder aside).
  struct Texts {
    QString title;
    std::optional<QString> message;
    std::string symbol;
    bool operator==(const Texts&) const = default;
  };
  static Texts texts(const SidebarItemID& sidebarItemId);
  // "No Photos", "Nothing matches the current filters.", "magnifyingglass".
  static Texts filterPlaceholder();

  EmptyRequestView(const SidebarItemID& sidebarItemId, bool isAnyFilterActive, QWidget* parent = nullptr);

  NoContentView* content() const { return content_; }
  Texts shown() const { return shown_; }

 private:
  NoContentView* content_;
  Texts shown_;
};

}  // namespace pelora
