// The view's own style sheet and script, served from the program itself: the line's network may
// reach nothing else, and the pages' policy allows scripts from the view alone.
#pragma once

#include <string>

struct StaticFile {
  const char* Path;
  const char* ContentType;
  std::string Body;
};

// Null for a path that is none of them.
const StaticFile* Find_Static_File(const std::string& path);
