// The main of a program of several Qt Test classes (support/test_class.h).
//   program <TestClass> [Qt Test arguments]   runs one class, as its own program would
//   program --list-ctest                      the test functions, for the test runner
// A class run without further arguments leaves out the functions whose rows
// run as tests of their own; with arguments it runs what they name, as Qt
// Test does (`program MonkeyTest randomActionsLeaveTheWindowAlive:seed_29`).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QMetaMethod>
#include <QMetaObject>

#include "support/test_class.h"

// The program's own names, apart from those of the test files it is
// compiled with.
namespace corvane::testing::program {

std::vector<TestClassEntry>& registry() {
  static std::vector<TestClassEntry> classes;
  return classes;
}

// The test file's name without its folder and extension: the name of its
// test in the test runner.
std::string testName(const char* file) {
  std::string name = file;
  if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

// A function Qt Test runs as a test of its own (private, void, no
// parameters, neither a data function nor one of the set-up functions).
bool isTestFunction(const QMetaMethod& m) {
  if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Private || m.parameterCount() != 0 ||
      m.returnType() != QMetaType::Void) {
    return false;
  }
  const QByteArray name = m.name();
  return !name.endsWith("_data") && name != "initTestCase" && name != "cleanupTestCase" && name != "init" &&
         name != "cleanup";
}

bool hasMethod(const QMetaObject& meta, const QByteArray& signature) {
  return meta.indexOfMethod(signature.constData()) >= 0;
}

bool runsApart(const TestClassEntry& entry, const QByteArray& function) {
  for (const char* const* f = entry.rowsApart; *f; ++f) {
    if (function == *f) return true;
  }
  return false;
}

// Each function named to run its rows apart is a test function of the class
// with a data function; false, with the fault printed, when one is not.
bool rowsApartAreTestFunctions(const TestClassEntry& entry) {
  bool ok = true;
  for (const char* const* f = entry.rowsApart; *f; ++f) {
    const QByteArray name = *f;
    if (!hasMethod(*entry.meta, name + "()") || !hasMethod(*entry.meta, name + "_data()")) {
      std::fprintf(stderr, "%s (%s): \"%s\" runs its rows apart, but is no test function with a data function\n",
                   entry.name, entry.file, *f);
      ok = false;
    }
  }
  return ok;
}

// The class's test functions that run with the class itself.
std::vector<QByteArray> functionsRunWithClass(const TestClassEntry& entry) {
  std::vector<QByteArray> names;
  for (int i = entry.meta->methodOffset(); i < entry.meta->methodCount(); ++i) {
    const QMetaMethod m = entry.meta->method(i);
    if (isTestFunction(m) && !runsApart(entry, m.name())) names.push_back(m.name());
  }
  return names;
}

// One line a test function: its file's test name, the class, the function,
// and "rows" when its rows run as tests of their own, else "whole". Each
// function is a test of its own, so that a long class spreads over the
// cores instead of bounding the whole run.
int listForTestRunner() {
  std::vector<const TestClassEntry*> sorted;
  for (const auto& entry : registry()) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(),
            [](const auto* a, const auto* b) { return testName(a->file) < testName(b->file); });
  bool ok = true;
  for (const TestClassEntry* entry : sorted) {
    if (!rowsApartAreTestFunctions(*entry)) {
      ok = false;
      continue;
    }
    const std::string prefix = testName(entry->file) + ' ' + entry->name + ' ';
    for (int i = entry->meta->methodOffset(); i < entry->meta->methodCount(); ++i) {
      const QMetaMethod m = entry->meta->method(i);
      if (!isTestFunction(m)) continue;
      const QByteArray function = m.name();
      std::printf("%s%s %s\n", prefix.c_str(), function.constData(), runsApart(*entry, function) ? "rows" : "whole");
    }
  }
  return ok ? 0 : 2;
}

int runClass(const TestClassEntry& entry, int argc, char** argv) {
  if (!rowsApartAreTestFunctions(entry)) return 2;
  // Qt Test sees the program's name and the class's own arguments.
  std::vector<char*> args{argv[0]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  std::vector<QByteArray> functions;
  if (argc == 2 && *entry.rowsApart) {
    functions = functionsRunWithClass(entry);
    if (functions.empty()) {
      std::printf("%s: every test function runs its rows as tests of their own\n", entry.name);
      return 0;
    }
    for (QByteArray& f : functions) args.push_back(f.data());
  }
  args.push_back(nullptr);
  return entry.run(static_cast<int>(args.size()) - 1, args.data());
}

}  // namespace corvane::testing::program

namespace corvane::testing {

bool registerTestClass(const TestClassEntry& entry) {
  for (const auto& known : program::registry()) {
    if (std::strcmp(known.name, entry.name) != 0) continue;
    // Two classes of one name cannot both be run by it: refused before
    // anything runs, whichever the program would have found first.
    std::fprintf(stderr, "test class %s is registered twice in this program:\n  %s\n  %s\n", entry.name, known.file,
                 entry.file);
    std::fflush(stderr);
    std::_Exit(2);
  }
  program::registry().push_back(entry);
  return true;
}

}  // namespace corvane::testing

int main(int argc, char** argv) {
  using namespace corvane::testing::program;
  const char* wanted = argc >= 2 ? argv[1] : "";
  if (std::strcmp(wanted, "--list-ctest") == 0) return listForTestRunner();
  for (const auto& entry : registry()) {
    if (std::strcmp(entry.name, wanted) == 0) return runClass(entry, argc, argv);
  }
  std::fprintf(stderr, "usage: %s <test class> [Qt Test arguments] | --list-ctest\nthe test classes of this program:\n",
               argv[0]);
  for (const auto& entry : registry()) std::fprintf(stderr, "  %s (%s)\n", entry.name, entry.file);
  return 2;
}
