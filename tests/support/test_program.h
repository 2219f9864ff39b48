#pragma once
// Built into a program of several Qt Test classes (forced in with -include),
// each class's QTEST_MAIN or QTEST_GUILESS_MAIN registers the class instead
// of defining main(); the program's main (test_program_main.cpp) runs the
// class named by its first argument, exactly as that class's own program
// would have run it: its initMain, its application object, then
// QTest::qExec with the remaining arguments. One program compiles and links
// once for many test files, and CTest still runs each class on its own.
#include <QTest>

namespace corvane::testing {

using TestClassRun = int (*)(int argc, char** argv);

// Records a test class under its name; true, for a namespace-scope constant.
bool registerTestClass(const char* name, TestClassRun run);

// The rows of a long function that the test runner runs as tests of their
// own, side by side (CORVANE_TEST_ROWS_<file> in tests/CMakeLists.txt), are
// skipped in the run of their whole class, which names them in
// CORVANE_ROWS_APART (tags, comma-separated); a row not named there runs
// with the class, so none is left out.
inline bool rowsRunApart() {
  const QByteArray tag = QTest::currentDataTag() ? QByteArray(QTest::currentDataTag()) : QByteArray();
  return !tag.isEmpty() && qgetenv("CORVANE_ROWS_APART").split(',').contains(tag);
}

}  // namespace corvane::testing

#define CORVANE_SKIP_IF_ROWS_RUN_APART()                                                 \
  do {                                                                                   \
    if (::corvane::testing::rowsRunApart()) QSKIP("its rows run as tests of their own"); \
  } while (false)

#define CORVANE_TEST_CLASS_ENTRY(TestObject, ...)                                           \
  namespace {                                                                               \
  int corvaneRunTestClass##TestObject(int argc, char* argv[]) {                             \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                      \
    __VA_ARGS__                                                                             \
    TestObject tc;                                                                          \
    QTEST_SET_MAIN_SOURCE_PATH                                                              \
    return QTest::qExec(&tc, argc, argv);                                                   \
  }                                                                                         \
  [[maybe_unused]] const bool corvaneTestClassRegistered##TestObject =                      \
      ::corvane::testing::registerTestClass(#TestObject, &corvaneRunTestClass##TestObject); \
  }

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#define QTEST_MAIN(TestObject) CORVANE_TEST_CLASS_ENTRY(TestObject, QTEST_MAIN_SETUP())
#define QTEST_GUILESS_MAIN(TestObject) CORVANE_TEST_CLASS_ENTRY(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
