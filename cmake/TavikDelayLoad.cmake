# Imported targets TavikDelay::<name> for Windows DLLs that only some
# commands need (the common dialogs, printing, network drives, the shell,
# the OK button's glyph and theme): linked through them, a DLL loads at its
# first call instead of with the program, which starts that much sooner.
#
# Each is a delay-import library that dlltool makes once per build folder,
# from the list of every function in the toolchain's own import library, so
# no call falls back to the ordinary import (which would load the DLL at
# start-up again). The loading helper is the C runtime's (libmingwex).

function(tavik_delay_import name dll)
  set(target TavikDelay::${name})
  if(TARGET ${target})
    return()
  endif()
  find_library(TAVIK_IMPORT_LIB_${name} NAMES lib${name}.a ${name})
  if(NOT TAVIK_IMPORT_LIB_${name})
    message(FATAL_ERROR "no import library for ${dll} (lib${name}.a) in the toolchain")
  endif()
  if(NOT CMAKE_NM OR NOT CMAKE_DLLTOOL)
    message(FATAL_ERROR "delay-import libraries need the toolchain's nm and dlltool")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/delay-import)
  set(def ${dir}/${name}.def)
  set(lib ${dir}/lib${name}_delay.a)
  if(NOT EXISTS ${lib} OR ${TAVIK_IMPORT_LIB_${name}} IS_NEWER_THAN ${lib}
     OR ${CMAKE_CURRENT_FUNCTION_LIST_FILE} IS_NEWER_THAN ${lib})
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND ${CMAKE_NM} ${TAVIK_IMPORT_LIB_${name}}
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE failed ERROR_QUIET)
    if(failed)
      message(FATAL_ERROR "${CMAKE_NM} cannot read ${TAVIK_IMPORT_LIB_${name}}")
    endif()
    # A function has its thunk (T name) beside its import slot (I __imp_name);
    # data exports have the slot only and cannot be delay-loaded.
    string(REGEX MATCHALL "[0-9a-fA-F]+ I __imp_[A-Za-z0-9_@?$]+" slots "${symbols}")
    set(exports "")
    foreach(slot IN LISTS slots)
      string(REGEX REPLACE ".* I __imp_" "" fn "${slot}")
      string(FIND "${symbols}" " T ${fn}\n" at)
      if(NOT at EQUAL -1)
        list(APPEND exports ${fn})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES exports)
    list(LENGTH exports count)
    if(count EQUAL 0)
      message(FATAL_ERROR "no functions found in ${TAVIK_IMPORT_LIB_${name}}")
    endif()
    list(JOIN exports "\n" lines)
    file(WRITE ${def} "LIBRARY ${dll}\nEXPORTS\n${lines}\n")
    execute_process(COMMAND ${CMAKE_DLLTOOL} -d ${def} -y ${lib} -D ${dll}
                    RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
      message(FATAL_ERROR "${CMAKE_DLLTOOL} could not make ${lib}: ${why}")
    endif()
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${lib})
endfunction()
