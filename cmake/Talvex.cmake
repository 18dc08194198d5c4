# Helpers shared by every CMakeLists of the tree.

# talvex_library(<name> SOURCES ... [DEPS ...]): one static library per src/ folder.
function(talvex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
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
