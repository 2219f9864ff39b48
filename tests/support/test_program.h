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

// A long function whose rows the test runner runs as tests of their own,
// side by side (CORVANE_TEST_ROWS_<file> in tests/CMakeLists.txt), is
// skipped in the run of its whole class, which sets CORVANE_ROWS_APART.
inline bool rowsRunApart() { return qEnvironmentVariableIsSet("CORVANE_ROWS_APART"); }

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
