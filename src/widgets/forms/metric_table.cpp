/*
 * Builds a table of titled sections, each a header above a bordered box of rows that pair a label
 * and description with a value. The constructor sets up the column layout and hands its data to
 * setSections, which also takes later updates. That method compares the new sections with the
 * stored ones: if only values differ, it rewrites the value labels in place, otherwise it deletes
 * the widgets and builds them again. The in-place path finds those labels by object name and
 * relies on their creation order.
 */
#include "widgets/forms/metric_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/app_colors.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

class SectionHeader : public QWidget {
 public:
  SectionHeader(const QString& title, const std::optional<QString>& subtitle) {
    setObjectName(QStringLiteral("metricSectionHeader"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    QLabel* t = textLabel(title, 13.5, 700, AppColors::accent());
    t->setWordWrap(true);
    column->addWidget(t);
    if (subtitle) {
      QLabel* s = textLabel(*subtitle, 11.5, 400, AppColors::textDim());
      s->setWordWrap(true);
      column->addWidget(s);
    }
  }
};

class MetricRowWidget : public QWidget {
 public:
  MetricRowWidget(const MetricRow& row, bool divider) : divider_(divider) {
    setObjectName(QStringLiteral("metricRow"));
    auto* line = new QHBoxLayout(this);
    // The extra bottom pixel holds the divider drawn in paintEvent, so the text keeps 11 px of
    // clearance with or without one.
    line->setContentsMargins(14, 11, 14, 11 + (divider ? 1 : 0));
    line->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    QLabel* label = textLabel(row.label, 13, 600, AppColors::text());
    label->setWordWrap(true);
    left->addWidget(label);
    QLabel* desc = textLabel(row.description, 11, 400, AppColors::textDim());
    desc->setWordWrap(true);
    left->addWidget(desc);
    // The text column takes the spare width and wraps, while the value keeps its own width; a long
    // value therefore narrows the text.
    line->addLayout(left, 5);
    QLabel* value = textLabel(row.value, 13.5, 700, AppColors::accent2());
    // setSections looks the label up by this name, so both must change together.
    value->setObjectName(QStringLiteral("metricValue"));
    value->setAlignment(Qt::AlignRight | Qt::AlignTop);
    line->addWidget(value, 0, Qt::AlignTop);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!divider_) return;
    QPainter p(this);
    p.fillRect(QRect(14, height() - 1, width() - 28, 1), AppColors::stroke());
  }

 private:
  bool divider_;
};

class RowsBox : public QWidget {
 public:
  RowsBox() { setObjectName(QStringLiteral("metricRows")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(AppColors::stroke(), 1));
    p.setBrush(AppColors::surfaceAlt());
    // The half-pixel inset centres the 1 px pen on whole pixels; on the bare rect its outer half
    // would be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
  QSize minimumSizeHint() const override { return QWidget::minimumSizeHint().expandedTo(QSize(0, 2)); }
};

}  // namespace

MetricTable::MetricTable(std::vector<MetricSection> sections, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("metricTable"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  setSections(std::move(sections));
}

namespace {

// Same sections and rows apart from the values.
bool sameShape(const std::vector<MetricSection>& a, const std::vector<MetricSection>& b) {
  // The size checks come first because the loops index `b` with positions taken from `a`.
  if (a.size() != b.size()) return false;
  for (std::size_t s = 0; s < a.size(); ++s) {
    if (a[s].title != b[s].title || a[s].subtitle != b[s].subtitle || a[s].rows.size() != b[s].rows.size())
      return false;
    for (std::size_t r = 0; r < a[s].rows.size(); ++r)
      if (a[s].rows[r].label != b[s].rows[r].label || a[s].rows[r].description != b[s].rows[r].description)
        return false;
  }
  return true;
}

}  // namespace

void MetricTable::setSections(std::vector<MetricSection> sections) {
  // A rebuild with new figures in the same rows only sets the value texts.
  const QList<QLabel*> values = findChildren<QLabel*>(QStringLiteral("metricValue"));
  if (!sections_.empty() && sameShape(sections_, sections)) {
    sections_ = std::move(sections);
    // Runs on across sections: after a section of two rows, the next one starts at values[2].
    int i = 0;
    for (const MetricSection& sec : sections_)
      for (const MetricRow& row : sec.rows)
        if (i < values.size()) values[i++]->setText(row.value);
    return;
  }
  sections_ = std::move(sections);
  // takeAt hands over the item, and deleting it leaves its widget alive, so both are deleted;
  // spacers have no widget. Pointers in `values` dangle from here.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (item->widget()) delete item->widget();
    delete item;
  }
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const MetricSection& sec = sections_[s];
    if (s > 0) column_->addSpacing(20);
    column_->addWidget(new SectionHeader(sec.title, sec.subtitle));
    column_->addSpacing(8);
    auto* box = new RowsBox;
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    // With three rows, the first two get a divider and the last none.
    for (std::size_t r = 0; r < sec.rows.size(); ++r)
      rows->addWidget(new MetricRowWidget(sec.rows[r], r + 1 < sec.rows.size()));
    if (sec.rows.empty()) box->setMinimumHeight(2);
    column_->addWidget(box);
  }
}

}  // namespace corvane
