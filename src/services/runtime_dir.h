#pragma once
// The per-user runtime directory (XDG_RUNTIME_DIR) the desktop libraries
// expect. A session started without a login manager (a container, ssh, a
// test runner) has none, and Qt then warns on every start and falls back on
// a directory of its own choosing. The application sets a private one
// itself before its first Qt object, the way a login manager would.
#include <string>

namespace corvane {

// When XDG_RUNTIME_DIR is unset or empty, makes (or reuses) the directory
// `<tempDir>/corvane-runtime-<uid>`, owned by this user and readable by this
// user only (mode 0700), and sets the variable to it. A name that is taken by
// something else (another owner, a link, a file) is left alone and a fresh
// private directory of that name plus a unique ending is made instead.
// Returns the directory set; empty when the variable was set already or when
// no directory could be made (the variable then stays unset).
std::string ensurePrivateRuntimeDir(const std::string& tempDir);

}  // namespace corvane
