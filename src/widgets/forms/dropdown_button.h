#pragma once
// A dropdown button: shows the selected entry (or nothing when no entry is
// selected) with a down-chevron, and opens a popup menu of the entries.
// Entries that are not enabled show dimmed and cannot be chosen. Keyboard:
// Space, Enter or Alt+Down open the menu; Up and Down choose the previous or
// next enabled entry directly. Choosing an entry calls onSelected(index); the
// button shows the new entry only when its owner sets it.
#include <functional>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "theme/box_decoration.h"

#include <QMenu>

namespace corvane {

struct DropdownEntry {
  QString label;
  bool enabled = true;
};

struct DropdownStyle {
  std::function<BoxDecoration()> decoration;  // the box behind the button; none: bare
  int horizontalPadding = 12;
  int height = 38;
  double textPx = 13;
  int textWeight = 600;
  std::function<QColor()> textColor;  // shown entry; default the second accent
  double entryPx = 13;                // menu entries
  bool expand = false;                // fill the given width (else fit the longest entry)
};

class DropdownButton : public QWidget {
  Q_OBJECT
 public:
  DropdownButton(std::vector<DropdownEntry> entries, int selectedIndex, std::function<void(int)> onSelected,
                 DropdownStyle style = {}, QWidget* parent = nullptr);

  void setEntries(std::vector<DropdownEntry> entries, int selectedIndex);
  void setSelectedIndex(int index);  // -1 or out of range: no selection
  int selectedIndex() const { return selected_; }
  QString shownText() const;
  const std::vector<DropdownEntry>& entries() const { return entries_; }
  void setOnSelected(std::function<void(int)> onSelected) { onSelected_ = std::move(onSelected); }

  // Opens the menu (not blocking); the menu while it is open.
  void openMenu();
  QMenu* menu() const { return menu_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void choose(int index);
  int stepEnabled(int from, int direction) const;

  std::vector<DropdownEntry> entries_;
  int selected_ = -1;
  std::function<void(int)> onSelected_;
  DropdownStyle style_;
  QPointer<QMenu> menu_;
};

}  // namespace corvane
