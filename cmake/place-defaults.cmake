# cmake -DFROM=DIR -DTO=DIR -DNAMES=a;b -P place-defaults.cmake: puts each
# default file FROM/NAME (the default pictures, the font) at TO/NAME, the
# program's folder, where nothing has that name yet or where the file is the
# one this script put there last (kept in FROM/placed/). Anything else there
# is a person's, and stays as it is.
file(MAKE_DIRECTORY "${FROM}/placed")
foreach(name IN LISTS NAMES)
  set(new "${FROM}/${name}")
  set(target "${TO}/${name}")
  set(last "${FROM}/placed/${name}")
  set(place FALSE)
  if(NOT EXISTS "${target}" AND NOT IS_SYMLINK "${target}")
    set(place TRUE)
  elseif(IS_SYMLINK "${target}" OR IS_DIRECTORY "${target}")
    set(place FALSE)
  else()
    file(SHA256 "${target}" target_hash)
    file(SHA256 "${new}" new_hash)
    if(target_hash STREQUAL new_hash)
      set(place FALSE) # the default already
      configure_file("${new}" "${last}" COPYONLY)
    elseif(EXISTS "${last}")
      file(SHA256 "${last}" last_hash)
      if(target_hash STREQUAL last_hash)
        set(place TRUE) # the default that this replaces
      endif()
    endif()
    if(NOT place AND NOT target_hash STREQUAL new_hash)
      message(STATUS "Keeping ${target}: it is not the build's default (remove it to get the default back)")
    endif()
  endif()
  if(place)
    configure_file("${new}" "${target}" COPYONLY)
    configure_file("${new}" "${last}" COPYONLY)
  endif()
endforeach()
