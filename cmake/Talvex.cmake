# Helpers shared by every CMakeLists of the tree.

# talvex_library(<name> SOURCES ... [DEPS ...]): one static library per src/ folder.
function(talvex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY TALVEX_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

# wx targets: the GUI (core+gl+base) and wxBase alone for the few core services that use it.
# COMPONENTS adds further libraries (for example stc to the GUI set, net to wxBase).
function(talvex_wx_target target)
  cmake_parse_arguments(ARG "BASE_ONLY;GUI_NEUTRAL" "" "COMPONENTS" ${ARGN})
  if(ARG_BASE_ONLY)
    set(_components ${ARG_COMPONENTS} base)
  else()
    set(_components ${ARG_COMPONENTS} core base gl)
  endif()
  list(JOIN _components "," _components)
  execute_process(COMMAND ${wxWidgets_CONFIG_EXECUTABLE} --cxxflags ${_components} OUTPUT_VARIABLE _cflags OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${wxWidgets_CONFIG_EXECUTABLE} --libs ${_components} OUTPUT_VARIABLE _libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(_cflags UNIX_COMMAND "${_cflags}")
  separate_arguments(_libs UNIX_COMMAND "${_libs}")
  # GUI_NEUTRAL: a wxBase-only library whose headers carry no toolkit types, which GUI targets
  # link too: "no GUI" stays its own setting.
  if(ARG_GUI_NEUTRAL)
    list(FILTER _cflags EXCLUDE REGEX "^-DwxUSE_GUI=0$")
    target_compile_definitions(${target} PRIVATE wxUSE_GUI=0)
  endif()
  target_compile_options(${target} PUBLIC ${_cflags})
  target_link_libraries(${target} PUBLIC ${_libs})
endfunction()

# The standard headers most files parse, and the GUI toolkit's most used ones: with clang,
# compiler runs whose flags are the same share one precompiled header of them (the product's
# libraries here, the test objects in tests/CMakeLists.txt).
set(TALVEX_PCH_STD_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable>
  <cstdint> <cstring> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex>
  <optional> <random> <set> <sstream> <string> <string_view> <thread> <vector>)
set(TALVEX_PCH_GUI_HEADERS <wx/app.h> <wx/frame.h> <wx/panel.h> <wx/button.h> <wx/stattext.h>
  <wx/textctrl.h> <wx/sizer.h> <wx/notebook.h> <wx/checkbox.h>)

# Sets <out> to <target> and the targets whose usage requirements reach it: its link libraries,
# theirs in turn (link-only libraries pass on nothing). <unknown> is TRUE when a link passes on
# what cannot be read here: a target this folder cannot see (pkg-config's are local to theirs) or
# an expression.
function(talvex_link_closure target out unknown)
  set(seen "")
  set(opaque FALSE)
  set(queue ${target})
  set(link_property LINK_LIBRARIES)
  while(queue)
    list(POP_FRONT queue current)
    get_property(aliased TARGET ${current} PROPERTY ALIASED_TARGET)
    if(aliased)
      set(current ${aliased})
    endif()
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_property(links TARGET ${current} PROPERTY ${link_property})
    foreach(link IN LISTS links)
      if(TARGET "${link}")
        list(APPEND queue ${link})
      elseif(link MATCHES "::|^\\$<" AND NOT link MATCHES "^\\$<LINK_ONLY:")
        set(opaque TRUE)
      endif()
    endforeach()
    set(link_property INTERFACE_LINK_LIBRARIES)
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
  set(${unknown} ${opaque} PARENT_SCOPE)
endfunction()

# Sets <out> to what decides how <target>'s files compile: its own definitions and options and
# those its link libraries pass on, transitively. Include folders do not count: a precompiled
# header holds only system headers. Nor do the test's own TALVEX_ definitions (paths to its data),
# which no system header reads: <has_own> says whether it has any.
function(talvex_passed_flags target out has_own)
  set(own_defines FALSE)
  set(flags "")
  talvex_link_closure(${target} closure unknown)
  if(unknown)
    # What it passes on is unknown, so <target> shares no header.
    list(APPEND flags "unknown:${target}")
  endif()
  set(own_properties COMPILE_DEFINITIONS COMPILE_OPTIONS)
  set(kinds "-D" "")
  foreach(current IN LISTS closure)
    foreach(property kind IN ZIP_LISTS own_properties kinds)
      get_property(values TARGET ${current} PROPERTY ${property})
      foreach(value IN LISTS values)
        if(current STREQUAL target AND property STREQUAL "COMPILE_DEFINITIONS" AND value MATCHES "^TALVEX_")
          set(own_defines TRUE)
          continue()
        endif()
        list(APPEND flags "${kind}${value}")
      endforeach()
    endforeach()
    set(own_properties INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
  endforeach()
  list(REMOVE_DUPLICATES flags)
  list(SORT flags)
  set(${out} ${flags} PARENT_SCOPE)
  set(${has_own} ${own_defines} PARENT_SCOPE)
endfunction()

# Sets <out> to a digest of talvex_passed_flags, <has_own> as there (the object that compiles a
# shared header must have none), and <gui> to whether <target> compiles against the GUI toolkit.
function(talvex_compile_signature target out has_own gui)
  talvex_passed_flags(${target} flags own_defines)
  set(toolkit FALSE)
  if("-D__WXGTK__" IN_LIST flags AND NOT "-DwxUSE_GUI=0" IN_LIST flags)
    set(toolkit TRUE)
  endif()
  string(MD5 flags "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
  set(${has_own} ${own_defines} PARENT_SCOPE)
  set(${gui} ${toolkit} PARENT_SCOPE)
endfunction()

# talvex_share_headers(TARGETS ... HEADERS ...): with clang, the targets whose compile flags are
# the same share one precompiled header of HEADERS (and of the toolkit's common headers where
# they compile against it); a target alone in its group gets none, as it would pay as much for
# it as it saves.
function(talvex_share_headers)
  cmake_parse_arguments(ARG "" "" "TARGETS;HEADERS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  set(signatures "")
  foreach(target IN LISTS ARG_TARGETS)
    talvex_compile_signature(${target} signature has_own gui)
    list(APPEND signatures ${signature})
    if(NOT has_own AND NOT DEFINED host_${signature})
      set(host_${signature} ${target})
      set(gui_${signature} ${gui})
    endif()
  endforeach()
  foreach(target signature IN ZIP_LISTS ARG_TARGETS signatures)
    set(same ${signatures})
    list(FILTER same INCLUDE REGEX "^${signature}$")
    list(LENGTH same count)
    if(count LESS 2 OR NOT DEFINED host_${signature})
      continue()
    endif()
    if(target STREQUAL host_${signature})
      set(headers ${ARG_HEADERS})
      if(gui_${signature})
        list(APPEND headers ${TALVEX_PCH_GUI_HEADERS})
      endif()
      target_precompile_headers(${target} PRIVATE ${headers})
    else()
      target_precompile_headers(${target} REUSE_FROM ${host_${signature}})
    endif()
  endforeach()
endfunction()

# Runs once every library is defined.
function(talvex_share_library_headers)
  get_property(libraries GLOBAL PROPERTY TALVEX_LIBRARIES)
  talvex_share_headers(TARGETS ${libraries} HEADERS ${TALVEX_PCH_STD_HEADERS})
endfunction()

# talvex_toolkit_free(<target>): <target> is built without wxWidgets, not even wxBase. It gets no
# toolkit include path or definitions, so a file of it that includes the toolkit does not
# build; the configuration stops where a library it links passes them on.
function(talvex_toolkit_free target)
  set_property(GLOBAL APPEND PROPERTY TALVEX_TOOLKIT_FREE ${target})
endfunction()

# Sets <out> to the include folders <target> compiles with: its own and those its link libraries
# pass on, transitively.
function(talvex_passed_includes target out)
  talvex_link_closure(${target} closure unknown)
  set(includes "")
  set(include_property INCLUDE_DIRECTORIES)
  foreach(current IN LISTS closure)
    get_property(values TARGET ${current} PROPERTY ${include_property})
    list(APPEND includes ${values})
    set(include_property INTERFACE_INCLUDE_DIRECTORIES)
  endforeach()
  list(REMOVE_DUPLICATES includes)
  set(${out} ${includes} PARENT_SCOPE)
endfunction()

# Runs once every library is defined.
function(talvex_check_toolkit_free)
  get_property(targets GLOBAL PROPERTY TALVEX_TOOLKIT_FREE)
  foreach(target IN LISTS targets)
    talvex_passed_flags(${target} flags has_own)
    list(FILTER flags INCLUDE REGEX "wx|WX")
    if(flags)
      list(JOIN flags " " flags)
      message(FATAL_ERROR "${target} is built without the GUI toolkit, yet a library it links passes on "
        "${flags}: link that one as $<LINK_ONLY:...> or keep the toolkit out of its headers")
    endif()
    talvex_passed_includes(${target} includes)
    list(FILTER includes INCLUDE REGEX "wx")
    if(includes)
      list(JOIN includes " " includes)
      message(FATAL_ERROR "${target} is built without the GUI toolkit, yet compiles with ${includes}")
    endif()
  endforeach()
endfunction()
