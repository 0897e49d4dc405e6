# A module of the program is two static libraries made from one folder: its core (every source
# outside a ui/ folder: rules, statements, computations) and its windows (every source under a
# ui/ folder). The core must never reach Qt Widgets, so that whatever needs only the rules (the
# command line, the tests of the rules, the benchmarks) links no window; vedomir_check_no_widgets
# refuses the configuration when one does.
#
#   vedomir_module(NAME waybills CORE_LINKS <libraries> WINDOW_LINKS <libraries>
#                  [WINDOWS_TARGET <name>])
#
# makes vedomir_waybills_core and vedomir_waybills (the windows, linking the core; another name
# with WINDOWS_TARGET).
function(vedomir_module)
  cmake_parse_arguments(M "" "NAME;WINDOWS_TARGET" "CORE_LINKS;WINDOW_LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(windows ${sources})
  list(FILTER windows INCLUDE REGEX "/ui/")
  list(FILTER sources EXCLUDE REGEX "/ui/")

  add_library(vedomir_${M_NAME}_core STATIC ${sources})
  target_link_libraries(vedomir_${M_NAME}_core PUBLIC ${M_CORE_LINKS})
  set_property(GLOBAL APPEND PROPERTY VEDOMIR_CORE_LIBRARIES vedomir_${M_NAME}_core)

  if(NOT M_WINDOWS_TARGET)
    set(M_WINDOWS_TARGET vedomir_${M_NAME})
  endif()
  if(windows)
    add_library(${M_WINDOWS_TARGET} STATIC ${windows})
    target_link_libraries(${M_WINDOWS_TARGET} PUBLIC vedomir_${M_NAME}_core ${M_WINDOW_LINKS})
  endif()
endfunction()

function(_vedomir_links_of target out)
  set(found "")
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(links ${target} ${property})
    if(links)
      list(APPEND found ${links})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Walks the link graph of every core library (and those named) and stops the configuration
# when Qt Widgets is reached.
function(vedomir_check_no_widgets)
  get_property(cores GLOBAL PROPERTY VEDOMIR_CORE_LIBRARIES)
  foreach(core ${cores} ${ARGN})
    set(queue ${core})
    set(seen "")
    while(queue)
      list(POP_FRONT queue target)
      if(target IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${target})
      if(target MATCHES "Widgets|PrintSupport")
        message(FATAL_ERROR "${core} reaches ${target}: a core library must not link windows")
      endif()
      if(TARGET ${target})
        get_target_property(imported ${target} IMPORTED)
        if(NOT imported)
          _vedomir_links_of(${target} links)
          foreach(link ${links})
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            list(APPEND queue ${link})
          endforeach()
        endif()
      endif()
    endwhile()
  endforeach()
endfunction()
