# The manifest of the generated data tree: one line per file, "path size
# SHA-256", paths from the game root, sorted. Run with cmake -P:
#   -DMODE=write -DROOT=<game root> -DMANIFEST=<file>
#       writes the manifest of the tree under ROOT;
#   -DMODE=check -DMANIFEST=<file> -DGENERATOR=<veltara-content> -DSOURCE=<Media>
#       -DSCRATCH=<empty folder to make> [-DBUILT=<game root>]
#       makes a fresh tree in SCRATCH and compares it, and the tree under BUILT,
#       with the manifest; also checks the size limit of the tree.
cmake_minimum_required(VERSION 3.25)

# The tree stays small enough for a repository clone's build to make it quickly.
set(SIZE_LIMIT 33554432)

function(tree_manifest root out_text out_total)
  file(GLOB_RECURSE files RELATIVE ${root} ${root}/Media/*)
  if(EXISTS ${root}/default.cfg)
    list(APPEND files default.cfg)
  endif()
  list(SORT files)
  set(text "")
  set(total 0)
  foreach(file ${files})
    file(SIZE ${root}/${file} size)
    file(SHA256 ${root}/${file} hash)
    string(APPEND text "${file} ${size} ${hash}\n")
    math(EXPR total "${total} + ${size}")
  endforeach()
  set(${out_text} "${text}" PARENT_SCOPE)
  set(${out_total} ${total} PARENT_SCOPE)
endfunction()

# Reports the lines that differ between the manifest and a tree.
function(compare label expected actual total)
  if(NOT expected STREQUAL actual)
    string(REPLACE "\n" ";" expected_lines "${expected}")
    string(REPLACE "\n" ";" actual_lines "${actual}")
    foreach(line ${expected_lines})
      if(NOT line IN_LIST actual_lines)
        message("${label}: manifest has   ${line}")
      endif()
    endforeach()
    foreach(line ${actual_lines})
      if(NOT line IN_LIST expected_lines)
        message("${label}: tree has       ${line}")
      endif()
    endforeach()
    message(FATAL_ERROR "${label} differs from the manifest "
                        "(after a deliberate change: cmake --build build --target veltara-media-manifest)")
  endif()
  if(total GREATER SIZE_LIMIT)
    message(FATAL_ERROR "${label}: ${total} bytes, more than ${SIZE_LIMIT}")
  endif()
  message("${label}: as the manifest says, ${total} bytes")
endfunction()

if(MODE STREQUAL "write")
  tree_manifest(${ROOT} text total)
  file(WRITE ${MANIFEST} "${text}")
  message("manifest: ${MANIFEST} (${total} bytes of content)")
elseif(MODE STREQUAL "check")
  file(READ ${MANIFEST} expected)
  file(REMOVE_RECURSE ${SCRATCH})
  execute_process(COMMAND ${GENERATOR} --source ${SOURCE} --out ${SCRATCH}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the generator failed (${result})")
  endif()
  tree_manifest(${SCRATCH} fresh total)
  file(REMOVE_RECURSE ${SCRATCH})
  compare("fresh tree" "${expected}" "${fresh}" ${total})
  if(BUILT)
    tree_manifest(${BUILT} built total)
    compare("built tree" "${expected}" "${built}" ${total})
  endif()
else()
  message(FATAL_ERROR "MODE must be write or check")
endif()
