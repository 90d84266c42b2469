// Resources compiled into the program as data, for window systems without a resource section of
// their own. The table is generated at build time from the files each program names: the layout
// from app/resources/, and on Qt the icon (MAINICON), which the build draws itself.
#pragma once

#include <cstddef>
#include <string_view>

struct EmbeddedResource {
  const char* name;
  std::string_view data;
};

extern const EmbeddedResource kEmbeddedResources[];
extern const std::size_t kEmbeddedResourceCount;
