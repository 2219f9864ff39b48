#pragma once
// A Qt Test class registers itself with the program of its layer (one
// program runs many classes; test_program_main.cpp is its main):
//
//   CORVANE_TEST_CLASS(WindingScreenTest)            // QApplication, as QTEST_MAIN
//   CORVANE_GUILESS_TEST_CLASS(ApiClientTest)        // QCoreApplication, as QTEST_GUILESS_MAIN
//   CORVANE_TEST_CLASS(MonkeyTest, "randomActionsLeaveTheWindowAlive")
//
// written where QTEST_MAIN would stand, inside the file's own namespace. The
// names after the class are test functions whose rows the test runner runs as
// tests of their own, side by side (`<file>/<function>:<row tag>`, the program run as
// `program Class function:tag`); the run of the whole class (`program Class`)
// leaves those functions out. The rows are read from the data function itself
// when the program is built, so a row added there is a test of its own at once.
//
// A class name registered twice in one program is refused before anything
// runs: the program names both files and exits with a failure.
#include <QTest>

namespace corvane::testing {

// Runs a test class as its own program would: its initMain, its application
// object, then QTest::qExec with `argv` (the program's name and the class's
// own Qt Test arguments).
using TestClassRun = int (*)(int argc, char** argv);

struct TestClassEntry {
  const char* name;              // the class, as written in its registration
  const char* file;              // the source file that registered it
  const QMetaObject* meta;       // its test functions
  const char* const* rowsApart;  // functions whose rows run apart, null-terminated
  TestClassRun run;
};

// Records a test class; a second class of the same name ends the program
// (both files named, exit status 2). True, for a namespace-scope constant.
bool registerTestClass(const TestClassEntry& entry);

}  // namespace corvane::testing

#define CORVANE_TEST_CLASS_ENTRY_(TestObject, setup, ...)                                                      \
  namespace {                                                                                                  \
  int corvaneRunTestClass##TestObject(int argc, char* argv[]) {                                                \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                         \
    setup TestObject tc;                                                                                       \
    QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
    return QTest::qExec(&tc, argc, argv);                                                                      \
  }                                                                                                            \
  constexpr const char* corvaneRowsApart##TestObject[] = {__VA_ARGS__ __VA_OPT__(, ) nullptr};                 \
  [[maybe_unused]] const bool corvaneTestClassRegistered##TestObject =                                         \
      ::corvane::testing::registerTestClass({#TestObject, __FILE__, &TestObject::staticMetaObject,             \
                                             corvaneRowsApart##TestObject, &corvaneRunTestClass##TestObject}); \
  }

#define CORVANE_TEST_CLASS(TestObject, ...) CORVANE_TEST_CLASS_ENTRY_(TestObject, QTEST_MAIN_SETUP(), __VA_ARGS__)
#define CORVANE_GUILESS_TEST_CLASS(TestObject, ...) \
  CORVANE_TEST_CLASS_ENTRY_(TestObject, QTEST_QAPP_SETUP(QCoreApplication), __VA_ARGS__)
