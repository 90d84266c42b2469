/*
 * Searches the embedded table linearly and case-sensitively; the first match wins.
 */
#include "embedded_resources.h"
#include "native.h"

bool native::FindResource(const std::string& name, std::string_view& text) {
  for (std::size_t i = 0; i < kEmbeddedResourceCount; ++i)
    if (name == kEmbeddedResources[i].name) {
      // Copies the view, not the bytes.
      text = kEmbeddedResources[i].data;
      return true;
    }
  return false;
}
