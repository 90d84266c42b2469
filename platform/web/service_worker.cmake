# Writes the page's service worker into DIR: the template TEMPLATE with the names of the files it
# keeps (FILES, comma-separated, relative to DIR) and a version that is a hash of those files, so
# that any change to any of them makes a new worker.
#   cmake -DDIR=... -DTEMPLATE=... -DFILES=a,b,c -P service_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(digests "")
set(names "")
foreach(file IN LISTS FILES)
  file(SHA256 "${DIR}/${file}" digest)
  string(APPEND digests "${file} ${digest}\n")
  if(file STREQUAL "index.html")
    set(file "./")
  endif()
  list(APPEND names "'${file}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 QUORVEL_WEB_VERSION)
list(JOIN names ", " QUORVEL_WEB_FILES)
configure_file("${TEMPLATE}" "${DIR}/quorvel-sw.js" @ONLY)
