# Checks the Debian files a dictionary is made from before the builder reads
# them: each must exist and, when a package of the system installed it, have
# the MD5 digest that the package's list of digests records, so that a source
# cut or damaged after its installation stops the build with its name instead
# of giving a dictionary that lacks words. A file no package lists (a folder
# given by hand) has nothing to be compared with and is taken as it is.
#
#   cmake -DFILES="a|b" [-DDPKG_INFO=/var/lib/dpkg/info] -P check_sources.cmake
#
# DPKG_INFO: where the packages' lists of digests are.
if(NOT DEFINED DPKG_INFO)
  set(DPKG_INFO /var/lib/dpkg/info)
endif()
string(REPLACE "|" ";" FILES "${FILES}")
file(GLOB lists ${DPKG_INFO}/*.md5sums)

foreach(file IN LISTS FILES)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: install its package again (scripts/install-deps.sh)")
  endif()
  file(REAL_PATH "${file}" real)
  string(SUBSTRING "${real}" 1 -1 relative)
  string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" pattern "${relative}")
  set(recorded)
  set(package)
  foreach(list IN LISTS lists)
    file(STRINGS "${list}" lines REGEX "^[0-9a-f]+  ${pattern}$")
    if(lines)
      list(GET lines 0 line)
      string(REGEX MATCH "^[0-9a-f]+" recorded "${line}")
      get_filename_component(package "${list}" NAME_WE)
      break()
    endif()
  endforeach()
  if(recorded)
    file(MD5 "${real}" digest)
    if(NOT digest STREQUAL recorded)
      message(FATAL_ERROR "${file} is cut or damaged (its MD5 digest is not the one ${package} records): "
                          "install ${package} again (scripts/install-deps.sh)")
    endif()
  endif()
endforeach()
