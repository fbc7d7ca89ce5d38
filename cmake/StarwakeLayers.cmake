# The layers of the game, made real by the build.
#
# Every library gets an include root of its own under the build folder, holding only the source folders
# it owns (as links), so "#include "engine/Event.h"" resolves only in code whose target links the engine
# library, and a header of a layer the target does not link fails to compile.
#
# Code outside the desktop front end must not reach SDL, OpenGL, ImGui or SDL_mixer. Their headers sit in
# the system folders every compiler searches, so the layers below the front end get one more include
# folder, searched first, that holds a stand-in for each of those headers whose only content is an #error
# naming the rule.

set(STARWAKE_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)
set(STARWAKE_FORBIDDEN_HEADERS ${CMAKE_BINARY_DIR}/forbidden-headers)

# The stand-ins are made from the headers actually installed, so a new header in a package is covered.
function(starwake_make_forbidden_headers)
  set(rule "only the desktop front end (src/app) may use SDL, OpenGL, ImGui and SDL_mixer")
  foreach(folder SDL2 GL GLES GLES2 GLES3 EGL KHR imgui)
    file(GLOB_RECURSE headers RELATIVE /usr/include /usr/include/${folder}/*.h)
    foreach(header ${headers})
      set(standIns ${header})
      # SDL's and ImGui's own headers are also reachable by their bare names once their folder is
      # on the include path.
      if(folder STREQUAL "SDL2" OR folder STREQUAL "imgui")
        string(REPLACE "${folder}/" "" bare ${header})
        list(APPEND standIns ${bare})
      endif()
      foreach(standIn ${standIns})
        set(path ${STARWAKE_FORBIDDEN_HEADERS}/${standIn})
        if(NOT EXISTS ${path})
          file(WRITE ${path} "#error \"<${header}> is not allowed here: ${rule}\"\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
starwake_make_forbidden_headers()

# starwake_layer(TARGET FOLDERS folder... [PLATFORM]): gives TARGET its include root holding the named
# folders of src/ (PUBLIC, so whoever links TARGET can include them). Without PLATFORM the target may
# not include the platform headers above.
function(starwake_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PLATFORM" "" "FOLDERS")
  set(root ${STARWAKE_INCLUDE_ROOTS}/${target})
  foreach(folder ${arg_FOLDERS})
    file(MAKE_DIRECTORY ${root})
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  if(arg_FOLDERS)
    target_include_directories(${target} PUBLIC ${root})
  endif()
  if(NOT arg_PLATFORM)
    target_include_directories(${target} BEFORE PRIVATE ${STARWAKE_FORBIDDEN_HEADERS})
  endif()
endfunction()
