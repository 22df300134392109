// PathWalker: the component walk shared by the path navigators.
#include "system/path_walker.h"

// Walk cuts a path into components and drives the virtual GoToRoot and OpenChild; both fail here,
// so without overrides only non-empty text holding no separator succeeds.
bool PathWalker::Exchange(const char*, RegistryValue&) { return false; }

bool PathWalker::Walk(const char* path) {
  if (path == nullptr) return false;
  if (*path == 0) return GoToRoot();
  if (*path == separator) {
    if (!GoToRoot()) return false;
    ++path;
  }
  String component;
  for (const char* at = path; *at != 0; ++at) {
    if (*at != separator) continue;
    // Two separators in a row pass an empty name to OpenChild.
    component.AssignBytes(path, static_cast<int>(at - path));
    if (OpenChild(component.TextA()) == 0) return false;
    path = at + 1;
  }
  return true;
}

bool PathWalker::GoToRoot() { return false; }
void PathWalker::GoUp() {}
int PathWalker::Reserved4() { return 0; }
int PathWalker::OpenChild(const char*) { return 0; }
void PathWalker::Reserved6() {}
