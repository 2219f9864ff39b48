#pragma once
// The tests of signing in and of the cloud project library share these, on
// the whole application against the loopback test server: a project stored
// on the server, the library page opened, and a screenshot of the window.
#include <string>

#include <QTest>

#include "support/app_test_env.h"
#include "screens/app_actions.h"
#include "screens/projects_screen.h"

namespace corvane::testing {

// The design `file` stored on the server as the project `name` of the
// signed-in user; returns its identifier.
inline int storeProject(AppEnv& env, const std::string& name, ProjectFile file) {
  file.name = name;
  ApiTestServer::StoredProject p;
  p.owner = 1;
  p.name = name;
  p.data = file.toJson();
  p.updatedAt = "2026-03-05T06:04:09Z";
  const int id = 100 + static_cast<int>(env.server.projects.size());
  env.server.projects[id] = p;
  return id;
}

// Opens the library page and waits for it.
inline ProjectsScreen* openLibrary(AppEnv& env) {
  AppActions::openProjects(env.home(), *env.state);
  ProjectsScreen* page = nullptr;
  waitFor([&] { return (page = env.projectsPage()) != nullptr; }, 60000);
  return page;
}

}  // namespace corvane::testing
