# What the Windows build adds to the unit tests of every target, which run
# under Wine: the Wine server they share. The tests of the content tools, of
# windows and of live reload (not on Windows yet) stay with Linux. The fonts the
# tests read come from the Linux build named by VARNOK_HOST_BUILD_DIR.

if(NOT EXISTS ${VARNOK_DEMO_BUILD_DIR}/demo-game/assets/fonts)
    message(FATAL_ERROR "VARNOK_HOST_BUILD_DIR must name a Linux build of this source with its staged sample game")
endif()

# One Wine server for every test process: without it each would start and end
# its own, seconds apiece. The prefix (WINEPREFIX) is made before the first test.
# Their output goes nowhere: the server and the programs the boot leaves
# running would otherwise hold CTest's pipe open, and CTest would wait for them.
add_test(NAME WineServer.Start
         COMMAND sh -c "wineserver -p </dev/null >/dev/null 2>&1 && wineboot -i </dev/null >/dev/null 2>&1")
add_test(NAME WineServer.Stop COMMAND wineserver -k)
set_tests_properties(WineServer.Start PROPERTIES FIXTURES_SETUP wine_server LABELS unit)
set_tests_properties(WineServer.Stop PROPERTIES FIXTURES_CLEANUP wine_server LABELS unit)
