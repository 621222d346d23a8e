# Test files that compile alone, not in a batch with their neighbours. A test
# file whose file-local names (helpers and fixtures in unnamed namespaces) would
# clash with a neighbour's, or could silently resolve to a neighbour's, keeps
# them in a namespace named after the file (FontTestFile, ...) and is batched.
# The files below define names in a namespace that other files share.
set(ORVANE_UNITY_ALONE
  Game/App/Shell/FramePassesTest.cpp
  Game/App/Shell/PlayFrameTest.cpp
  Game/Missions/MissionDoubles.cpp
  Game/World/Effects/AllocationCounter.cpp
)
