#pragma once
// A labelled read-out: a computed value shown beside its label.
//
//   auto* r = new ReadoutField("Stator inner Ø (calc.)", "60.00 mm");
#include <QString>
#include <QWidget>

class QLabel;

namespace corvane {

class ReadoutField : public QWidget {
  Q_OBJECT
 public:
  ReadoutField(const QString& label, const QString& value, QWidget* parent = nullptr);
  void setValue(const QString& value);
  QString value() const;
  QString label() const;

 private:
  QLabel* label_;
  QLabel* value_;
};

}  // namespace corvane
