#pragma once
// Where the running program finds the files it ships with: beside itself,
// as in the build tree, or where an installation puts them relative to its
// own directory (the application in the binaries' directory, the solver
// worker in a program directory of its own, the solver library in the
// libraries' directory, the typefaces in the data directory). Always by
// full path from the program's directory: never the current directory or a
// search path.
#include <QString>

namespace corvane {

enum class ProgramFile {
  solverLibrary,  // loaded by the worker (or whichever program binds it)
  solverWorker,   // started by the application
  fonts,          // the typefaces' folder
};

// The first of the places for `kind` where `name` exists; when none holds
// it, the place beside the program, so that a message names that one.
QString programFilePath(ProgramFile kind, const QString& name);

}  // namespace corvane
