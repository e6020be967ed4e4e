# The layer check against small trees: a sound one passes, and each kind
# of fault fails it, naming the file.
# Run: cmake -DCHECK=cmake/check_layers.cmake -DWORK=dir -P layers_test.cmake
function(make_tree root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/formats/reader.h" "#pragma once\n#include <cstdint>\n")
  file(WRITE "${root}/formats/reader.cpp" "#include \"formats/reader.h\"\n#include <vector>\n")
  file(WRITE "${root}/ui/form.h" "#pragma once\n#include <windows.h>\n")
  file(WRITE "${root}/browser/file_list_box.h" "#pragma once\n#include \"ui/form.h\"\n")
  file(WRITE "${root}/view/picture.cpp" "#include \"ui/form.h\"\n#include \"formats/reader.h\"\n")
  file(WRITE "${root}/print/page.cpp" "#include \"view/picture.h\"\n")
  file(WRITE "${root}/app/unit1.cpp"
       "#include \"print/page.h\"\n#include \"browser/file_list_box.h\"\n#include \"ui/form.h\"\n")
endfunction()

function(run_check root expect_ok what)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTAVIK_SRC=${root} -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: refused a sound tree:\n${err}")
  endif()
  if(NOT expect_ok)
    if(rc EQUAL 0)
      message(FATAL_ERROR "${what}: passed")
    endif()
    if(NOT err MATCHES "${ARGV3}")
      message(FATAL_ERROR "${what}: the message does not name ${ARGV3}:\n${err}")
    endif()
  endif()
endfunction()

set(root "${WORK}/layers")
make_tree("${root}")
run_check("${root}" TRUE "sound tree")

# name | file | its contents
set(cases
  "Win32 in the readers|formats/reader.cpp|#include <windows.h>"
  "readers above themselves|formats/reader.cpp|#include \"view/picture.h\""
  "the class library on a viewer header|ui/form.cpp|#include \"view/picture.h\""
  "the viewer on the program|view/picture.cpp|#include \"app/unit1.h\""
  "the browser on a viewer header|browser/file_list_box.h|#include \"view/picture.h\""
  "the browser on the readers|browser/file_list_box.h|#include \"formats/reader.h\""
  "the viewer on the browser|view/picture.cpp|#include \"browser/file_list_box.h\""
  "printing on the browser|print/page.cpp|#include \"browser/file_list_box.h\""
  "printing on the program|print/page.cpp|#  include \"app/unit1.h\""
  "a header not named by its layer|view/picture.cpp|#include \"form.h\"")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 what)
  list(GET parts 1 file)
  list(GET parts 2 line)
  make_tree("${root}")
  file(APPEND "${root}/${file}" "${line}\n")
  get_filename_component(name "${file}" NAME)
  run_check("${root}" FALSE "${what}" "${name}")
endforeach()
file(REMOVE_RECURSE "${root}")
