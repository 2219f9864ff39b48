// The main of a program of several Qt Test classes (test_program.h): the
// first argument names the class to run; the arguments after it are that
// class's own Qt Test arguments.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/test_program.h"

namespace corvane::testing {
namespace {

std::vector<std::pair<std::string, TestClassRun>>& registry() {
  static std::vector<std::pair<std::string, TestClassRun>> classes;
  return classes;
}

}  // namespace

bool registerTestClass(const char* name, TestClassRun run) {
  registry().emplace_back(name, run);
  return true;
}

}  // namespace corvane::testing

int main(int argc, char** argv) {
  const auto& classes = corvane::testing::registry();
  const char* wanted = argc >= 2 ? argv[1] : "";
  for (const auto& [name, run] : classes) {
    if (name != wanted) continue;
    // Qt Test sees the program's name and the class's own arguments.
    std::vector<char*> args{argv[0]};
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    return run(static_cast<int>(args.size()) - 1, args.data());
  }
  std::fprintf(stderr, "usage: %s <test class> [Qt Test arguments]\nthe test classes of this program:\n", argv[0]);
  for (const auto& entry : classes) std::fprintf(stderr, "  %s\n", entry.first.c_str());
  return 2;
}
