/*
 * Ties the visibility of a padded holder to its banner's through an event filter.
 */
#include "widgets/chrome/banner_room.h"

#include <QEvent>
#include <QVBoxLayout>

#include "widgets/chrome/banner_message.h"

namespace corvane {

BannerRoom::BannerRoom(BannerMessage* banner, QWidget* parent) : QWidget(parent), banner_(banner) {
  auto* room = new QVBoxLayout(this);
  room->setContentsMargins(16, 8, 16, 8);
  room->addWidget(banner);
  banner->installEventFilter(this);
  setVisible(!banner->isHidden());
}

bool BannerRoom::eventFilter(QObject* watched, QEvent* event) {
  // The ToParent events also arrive while the room itself is hidden; a plain Show event would not,
  // and the room could never reappear.
  if (watched == banner_ && event->type() == QEvent::ShowToParent) setVisible(true);
  if (watched == banner_ && event->type() == QEvent::HideToParent) setVisible(false);
  return false;
}

}  // namespace corvane
