# The tree's layering, checked on every test run (cmake -DROOT=<source> -P this):
#  - Platform includes only Platform headers;
#  - the engine and the host include the engine's and the platform's public headers;
#  - the game includes its own, the engine's and the platform's public headers;
#  - nothing but Platform includes the platform's own libraries (SDL, GL, EGL,
#    OpenAL, libav, FreeType, fontconfig, GTK, ENet);
#  - the game's areas stand in floors, and an include reaching a higher floor
#    is counted unless GAME_UPWARD_EXCEPTIONS names it: the count may never
#    rise above GAME_UPWARD_LIMIT;
#  - the simulation (Simulation, Units, AI, Missions) including presentation
#    headers (Presentation: the camera, sound, overlays, input; UI: the
#    interface) is counted:
#    the count may never rise above SIM_PRESENTATION_LIMIT.
# Prints each violation as file:line and fails when there is one.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

# The same rule the build uses to choose the headers it hands to the engine.
function(platform_header_is_public rel out)
  if(rel MATCHES "(Core|Backend[A-Za-z]*|Internal)\\.h$|^Direct3D/(GL|Shaders)/")
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The game's floors, lowest first, one top folder under Game/ each (floor 1
# holds two, which include each other): the foundation (base objects, data,
# utilities, profiles); the world (environment, scene objects, effects) and
# its presentation (camera, input, overlays, sound); the simulation's core;
# the units; the brains; the interface; the network; the missions; the
# editor; the application at the top (App/Effects holds its effect and
# post-processing parts).
function(game_floor rel out)
  set(floor -1)
  if(rel MATCHES "^Foundation/")
    set(floor 0)
  elseif(rel MATCHES "^(World|Presentation)/")
    set(floor 1)
  elseif(rel MATCHES "^Simulation/")
    set(floor 2)
  elseif(rel MATCHES "^Units/")
    set(floor 3)
  elseif(rel MATCHES "^AI/")
    set(floor 4)
  elseif(rel MATCHES "^UI/")
    set(floor 5)
  elseif(rel MATCHES "^Net/")
    set(floor 6)
  elseif(rel MATCHES "^Missions/")
    set(floor 7)
  elseif(rel MATCHES "^Editor/")
    set(floor 8)
  elseif(rel MATCHES "^App/")
    set(floor 9)
  endif()
  set(${out} ${floor} PARENT_SCOPE)
endfunction()

# The game's includes that reach a higher floor outside the exceptions below:
# none, and a change that adds one is turned back.
set(GAME_UPWARD_LIMIT 0)

# Upward includes the design asks for, each a pair "including file pattern =>
# included header pattern" (regular expressions over paths under Game/), with
# the reason above it. They are not counted; keep the list short.
set(GAME_UPWARD_EXCEPTIONS
  # The simulation core runs the units: its states, orders, squads, groups and
  # scripting commands act on the unit classes, which derive from the core's
  # state-machine owner (and a squad is itself a unit). The core's headers
  # name units only by forward declaration; its sources use the unit model.
  "^Simulation/ => ^Units/(Model|Types)/"
  # The selection is the local player's picking of units: it reads and writes
  # the player's selection, hot-key groups and squads, the units' flags and
  # their type icons, and is drawn with the world.
  "^Presentation/Overlay/BL_Selection(Pick)?\\.cpp$ => ^(Simulation/(Core/BL_(AI|Squad)|Match/BL_(GameProcess|Player))|UI/HUD/SE_UnitTypeIcon|Units/Model/BL_Unit)\\.h$"
  # Shots and shields strike units: a shot reads its shooter's type and damage
  # kind, homes on its target and damages a building's parts; a shield
  # protects the units inside it.
  "^World/Effects/BL_(TracerBullet|ProtectionShield)\\.cpp$ => ^Units/(Model/BL_Unit|Types/BL_BuildingUnit)\\.h$"
)

function(game_upward_excepted from_rel to_rel out)
  foreach(entry IN LISTS GAME_UPWARD_EXCEPTIONS)
    if(NOT entry MATCHES "^(.+) => (.+)$")
      message(FATAL_ERROR "malformed exception: ${entry}")
    endif()
    if(from_rel MATCHES "${CMAKE_MATCH_1}" AND to_rel MATCHES "${CMAKE_MATCH_2}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# What the match decides must not depend on what a player is shown or hears:
# the simulation's includes of presentation headers are the reads and calls
# still to be turned into match events it records and presentation consumes
# (Simulation/Core/BL_MatchEvents.h). Lower the
# limit as they go; a change that adds one is turned back.
set(SIM_FOLDERS "^(Simulation|Units|AI|Missions)/")
set(PRESENTATION_HEADERS "^(Presentation|UI)/")
set(SIM_PRESENTATION_LIMIT 0)

set(PLATFORM_LIBRARIES "^(SDL|SDL2/|GL/|GLES|epoxy/|EGL/|AL/|libav|libsw|ft2build|freetype|fontconfig/|gtk/|gdk/|glib|enet/|mpg123)")
set(violations 0)
set(upward 0)
set(upward_list "")
set(presentation 0)
set(presentation_list "")

foreach(layer Platform Engine Host Game)
  file(GLOB_RECURSE files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(file ${files})
    file(RELATIVE_PATH file_rel ${ROOT} ${file})
    file(STRINGS ${file} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(kind ${CMAKE_MATCH_1})
      set(target ${CMAKE_MATCH_2})
      set(problem "")
      if(kind STREQUAL "<")
        if(NOT layer STREQUAL "Platform" AND target MATCHES "${PLATFORM_LIBRARIES}")
          set(problem "includes a platform library")
        endif()
      elseif(layer STREQUAL "Platform")
        if(NOT EXISTS ${ROOT}/Platform/${target})
          set(problem "Platform includes a header from outside Platform")
        endif()
      else()
        set(allowed FALSE)
        if(EXISTS ${ROOT}/Platform/${target})
          platform_header_is_public(${target} allowed)
          if(NOT allowed)
            set(problem "includes an internal Platform header")
          endif()
        elseif(EXISTS ${ROOT}/Engine/${target})
          set(allowed TRUE)
        elseif(layer STREQUAL "Game" AND EXISTS ${ROOT}/Game/${target})
          set(allowed TRUE)
          file(RELATIVE_PATH game_rel ${ROOT}/Game ${file})
          if(game_rel MATCHES "${SIM_FOLDERS}" AND target MATCHES "${PRESENTATION_HEADERS}")
            math(EXPR presentation "${presentation} + 1")
            list(APPEND presentation_list "${file_rel}:${number}: the simulation includes presentation: ${target}")
          endif()
          game_floor(${game_rel} from)
          game_floor(${target} to)
          if(from LESS 0 OR to LESS 0)
            set(problem "includes a game header outside the known areas")
          elseif(to GREATER from)
            game_upward_excepted(${game_rel} ${target} excepted)
            if(excepted)
              continue()
            endif()
            math(EXPR upward "${upward} + 1")
            list(APPEND upward_list "${file_rel}:${number}: reaches a higher floor: ${target}")
          endif()
        elseif(EXISTS ${ROOT}/Game/${target})
          set(problem "includes a game header")
        else()
          set(problem "includes a header outside the layers it may use")
        endif()
      endif()
      if(problem)
        message("${file_rel}:${number}: ${problem}: ${target}")
        math(EXPR violations "${violations} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(upward GREATER GAME_UPWARD_LIMIT)
  foreach(line IN LISTS upward_list)
    message("${line}")
  endforeach()
  message("game: ${upward} include(s) reach a higher floor, more than the ${GAME_UPWARD_LIMIT} recorded")
  math(EXPR violations "${violations} + 1")
elseif(upward LESS GAME_UPWARD_LIMIT)
  message("game: ${upward} include(s) reach a higher floor: lower GAME_UPWARD_LIMIT to ${upward}")
endif()

if(presentation GREATER SIM_PRESENTATION_LIMIT)
  foreach(line IN LISTS presentation_list)
    message("${line}")
  endforeach()
  message("game: the simulation includes ${presentation} presentation header(s), more than the ${SIM_PRESENTATION_LIMIT} recorded")
  math(EXPR violations "${violations} + 1")
elseif(presentation LESS SIM_PRESENTATION_LIMIT)
  message("game: the simulation includes ${presentation} presentation header(s): lower SIM_PRESENTATION_LIMIT to ${presentation}")
endif()

if(violations GREATER 0)
  message(FATAL_ERROR "${violations} layering violation(s)")
endif()
message("layering: no violation")
