# The seconds of wall each of the longer tests took in CI's configuration on
# two quiet cores (`ctest -j2`, build/Testing/Temporary/CTestCostData.txt),
# the rest took under three. CTest starts the costliest tests first: on a clean
# clone it has no times of its own, and without these it would start the test
# programs' shards in the order they were added, some long ones among the last,
# and end on one of them with the other processors idle. Once CTest has timed
# the tests itself, its own times take over. Measured again by taking those
# times from such a run; a test missing here only starts later.
set(ORVANE_TEST_SECONDS
  NetworkMatch=166
  Walkthrough/level10/Won=132
  test_Game_Net/1=112
  test_Game_Net/0=98
  EditorPlay/Round=56
  Skirmish/Won=49
  Pictures/level60_highest=40
  Walkthrough/level14/Won=39
  test_Game_App/2=33
  Pictures/level01_highest=31
  test_Game_App/1=28
  Pictures/level14=27
  Pictures/level07=27
  test_Game_Simulation/8=26
  Pictures/level03=25
  Pictures/level13=25
  Pictures/level01=25
  Pictures/level11=24
  Pictures/level09=24
  test_Game_App/3=24
  Pictures/level05=24
  Pictures/level60=24
  Pictures/level08=24
  Pictures/level12=24
  Pictures/level02=23
  Pictures/level04=23
  Pictures/level10=22
  Pictures/level06=22
  PlayLevels=22
  test_Game_App/0=21
  Walkthrough/level08/Won=21
  Walkthrough/level01/Story=20
  Walkthrough/level09/Won=19
  Walkthrough/level03/Won=16
  test_Host/0=16
  Walkthrough/level01/Won=15
  Walkthrough/level02/Won=14
  Walkthrough/level05/Won=13
  test_Game_App/4=13
  GoldenLog/Compression=13
  Walkthrough/level12/Won=11
  test_Platform_Net/0=11
  Walkthrough/level13/Won=10
  Walkthrough/level11/Won=10
  GoldenLog=10
  GoldenLog/Elsewhere=10
  LongPlay/level05=9
  LongPlay/level03=9
  Walkthrough/level06/Won=9
  Walkthrough/level10/Lost=9
  Walkthrough/level07/Won=9
  Walkthrough/level02/Lost=9
  test_Game_UI/4=9
  test_Game_UI/5=9
  Walkthrough/level13/Lost=9
  LongPlay/level14=9
  test_Game_Foundation/2=8
  FormatCheck=8
  LongPlay/level11=8
  LongPlay/level07=8
  LongPlay/level06=8
  LongPlay/level01=8
  Walkthrough/level06/Lost=8
  LongPlay/level12=8
  test_Game_AI/1=8
  LongPlay/level60=8
  LongPlay/level08=8
  test_Game_UI/6=7
  Walkthrough/level09/Lost=7
  Walkthrough/Compression=7
  LongPlay/level13=7
  test_Game_AI/0=7
  test_Game_World/5=7
  test_Game_Editor/3=7
  LongPlay/level02=7
  test_Game_Simulation/10=7
  test_Game_Simulation/5=7
  LongPlay/level04=6
  test_Game_Simulation/0=6
  test_Game_Simulation/4=6
  test_Game_Simulation/3=6
  Walkthrough/level11/Lost=6
  test_Game_Simulation/9=6
  test_Game_Simulation/6=6
  Walkthrough/level01/Lost=6
  Walkthrough/level14/Lost=5
  test_Game_Foundation/1=5
  test_Game_Units/6=5
  test_Game_Simulation/1=5
  test_Game_Simulation/11=5
  Walkthrough/level04/Lost=5
  LongPlay/level10=5
  test_Game_UI/3=5
  test_Game_Simulation/7=5
  test_Game_Simulation/12=5
  LongPlay/level09=5
  Skirmish/Lost=5
  test_Game_Editor/2=5
  Walkthrough/level05/Lost=5
  test_Game_Editor/0=4
  test_Game_Simulation/2=4
  test_Game_Editor/1=4
  Walkthrough/level08/Lost=4
  test_Game_Foundation/0=4
  Walkthrough/level07/Lost=4
  test_Engine_HDR/0=4
  Walkthrough/level03/Lost=4
  Walkthrough/level04/Won=4
  Walkthrough/level12/Lost=4
  EditorPlay=3
  test_Game_Content/1=3
)

# Gives the tests of the calling directory that are listed above their
# measured time as COST.
function(orvane_order_tests)
  foreach(entry ${ORVANE_TEST_SECONDS})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 name)
    list(GET pair 1 seconds)
    set(seconds_${name} ${seconds})
  endforeach()
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    if(DEFINED seconds_${test})
      set_tests_properties(${test} PROPERTIES COST ${seconds_${test}})
    endif()
  endforeach()
endfunction()
