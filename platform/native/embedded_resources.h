// Resources compiled into the program as data, for window systems without a resource section of
// their own. The table is generated at build time from the files in app/resources/.
#pragma once

#include <cstddef>
#include <string_view>

struct EmbeddedResource {
  const char* name;
  std::string_view data;
};

extern const EmbeddedResource kEmbeddedResources[];
extern const std::size_t kEmbeddedResourceCount;
