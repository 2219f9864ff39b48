#pragma once
// The room of a page's warning banner, under the page's list in the page's
// column: the list gives up the banner's room at its bottom while the banner
// shows, so no row is ever under it and it stays in view however far the
// list is scrolled. The list keeps its scroll position, so no row moves;
// held at the top, the banner pushed every field down when it came (the next
// click missed the field). The room is shown only with its banner: a hidden
// banner leaves no band.
//
//   column->addWidget(list, 1);
//   column->addWidget(new BannerRoom(banner));
#include <QWidget>

namespace corvane {

class BannerMessage;

class BannerRoom : public QWidget {
  Q_OBJECT
 public:
  // Takes `banner` as its child, inset 16 px at the sides and 8 px above and
  // below. Show and hide the banner, not the room.
  explicit BannerRoom(BannerMessage* banner, QWidget* parent = nullptr);

  BannerMessage* banner() const { return banner_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  BannerMessage* banner_;  // Not owned: a child of this room.
};

}  // namespace corvane
