/*
 * Lays out one fixed privacy text in one of two forms, chosen at construction and not changeable
 * afterwards.
 */
#include "widgets/dialogs/project_privacy_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "theme/app_colors.h"
#include "widgets/chrome/banner_message.h"
#include "widgets/chrome/icon_view.h"
#include "widgets/forms/text_label.h"

namespace corvane {

ProjectPrivacyNotice::ProjectPrivacyNotice(bool asBanner, QWidget* parent) : QWidget(parent), asBanner_(asBanner) {
  setObjectName(QStringLiteral("projectPrivacyNotice"));
  if (asBanner_) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new BannerMessage(kProjectPrivacyText, false, true));
    // The banner form is complete here; going on would try to give the widget a second layout.
    return;
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  // Aligned to the top, so the lock stays beside the first line when the text wraps.
  row->addWidget(new IconView(IconGlyph::lock, 14, [] { return AppColors::textDim(); }), 0, Qt::AlignTop);
  QLabel* text = textLabel(kProjectPrivacyText, 11, 400, AppColors::textDim());
  text->setWordWrap(true);
  // The stretch gives the text all the width the icon leaves.
  row->addWidget(text, 1);
}

}  // namespace corvane
