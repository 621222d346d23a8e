# How much of a processor each test takes, for CTest's resource allocation
# (test.sh hands CTest ORVANE_JOBS processors of 100 "cores" slots each):
# a test declares RESOURCE_GROUPS "cores:N" in hundredths of a processor when
# it mostly waits (a paced network match, another program's stalls, the X
# server's dialogs), measured as its processor time against its wall, so that
# it runs beside the others instead of holding a processor of its own. Every
# other test takes what its PROCESSORS says, whole processors. A plain `ctest
# -jN` has no resource file and ignores all of this.
function(orvane_test_cores)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    get_test_property(${test} RESOURCE_GROUPS groups)
    if(NOT groups)
      get_test_property(${test} PROCESSORS processors)
      if(NOT processors)
        set(processors 1)
      endif()
      math(EXPR share "100 * ${processors}")
      set_tests_properties(${test} PROPERTIES RESOURCE_GROUPS "cores:${share}")
    endif()
  endforeach()
endfunction()
