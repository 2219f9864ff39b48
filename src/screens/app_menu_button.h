#pragma once
#include <functional>

#include <QMenu>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

namespace corvane {

class AppState;

// The overflow menu's preview item: the narrow layout that holds the menu
// never shows the preview, so the tick says whether a wide window does.
inline const QString kNarrowPreviewItemText = QStringLiteral("Motor preview (wide window)");

// The overflow menu behind a title-bar button: every command of the menu
// bar, so that the narrow layout reaches all of them. Its items are built
// anew each time it opens.
class AppMenuButton : public QObject {
  Q_OBJECT
 public:
  // `showPreview` reads the preview flag, `onTogglePreview` sets it (both may
  // be empty: no preview item).
  AppMenuButton(QAbstractButton* button, AppState& state, std::function<bool()> showPreview = {},
                std::function<void(bool)> onTogglePreview = {});
  // Builds the menu as it would open now (the caller owns it).
  QMenu* buildMenu(QWidget* parent) const;
  // The menu on screen, or null.
  QMenu* openMenu() const { return open_; }
  void popup();

 private:
  QAbstractButton* button_;
  AppState& state_;
  std::function<bool()> showPreview_;
  std::function<void(bool)> onTogglePreview_;
  QPointer<QMenu> open_;
};

}  // namespace corvane
