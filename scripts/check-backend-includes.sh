#!/usr/bin/env bash
# Fails, naming file and line, when a window-system backend includes a header of the class layer.
# A backend's sources (platform/<backend>/, and the helpers in platform/embedded/) may include
# their own folder's headers, the native interface (native.h, types.h), the helpers shared by
# backends, and system or toolkit headers (<...>); every other header is the layer's.
set -euo pipefail
cd "$(dirname "$0")/../platform"
shared=" native.h types.h memory_bitmap.h pixel_repeat.h "
status=0
while IFS= read -r -d '' file; do
  dir=$(dirname "$file")
  while IFS=: read -r line text; do
    header=$(sed 's/^[^"]*"\([^"]*\)".*/\1/' <<<"$text")
    [[ -e "$dir/$header" || "$shared" == *" $header "* ]] && continue
    echo "platform/$file:$line: includes \"$header\", which is not the native interface" >&2
    status=1
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find */ -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
exit $status
