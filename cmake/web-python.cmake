# vorlani_python_with(VAR MODULE PACKAGE): sets the cache entry VAR to a
# python3 that can import MODULE, Debian's preferred over whatever python3
# comes first on PATH (the browser edition's scripts need Debian's modules);
# stops the configure, naming the Debian PACKAGE, if there is none.
include_guard(GLOBAL)

function(vorlani_python_with var module package)
  set(${var} "" CACHE FILEPATH "A python3 that can import ${module} (${package})")
  if(NOT ${var})
    foreach(candidate /usr/bin/python3 python3)
      execute_process(COMMAND ${candidate} -c "import ${module}" RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
      if(missing EQUAL 0)
        set(${var} ${candidate} CACHE FILEPATH "" FORCE)
        break()
      endif()
    endforeach()
  endif()
  if(NOT ${var})
    message(FATAL_ERROR "no python3 here can import ${module}: scripts/bootstrap installs ${package}")
  endif()
endfunction()
