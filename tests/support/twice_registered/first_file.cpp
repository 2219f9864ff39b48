// One of two files of a program that register the same class name
// (tests/CMakeLists.txt, test_class_registered_twice_test): the program must
// refuse to run anything.
#include <QObject>

#include "support/test_class.h"

namespace twice_registered_first {
namespace {

class TwiceRegisteredTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void ran() { qInfo("the first file's class ran"); }
};

CORVANE_GUILESS_TEST_CLASS(TwiceRegisteredTest)

}  // namespace
}  // namespace twice_registered_first
#include "first_file.moc"
