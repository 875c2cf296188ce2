# pixnab_session_fixture(<name> LABEL <label> START_TIMEOUT <seconds>
#                        COMMAND <program> <arguments>...)
#
# A session the end-to-end cases run on (an X server, a Wine desktop) as a
# CTest fixture: <name>_start runs "<command> --session=start", which starts
# the session and leaves it running, and <name>_stop runs
# "<command> --session=stop", which ends it. The cases on the session take
# the test properties in <name>_CASE_PROPERTIES (set in the caller's scope):
# they need the fixture and, as they share the session's windows, run one at
# a time.
function(pixnab_session_fixture name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;START_TIMEOUT" "COMMAND")
  add_test(NAME ${name}_start COMMAND ${arg_COMMAND} --session=start)
  add_test(NAME ${name}_stop COMMAND ${arg_COMMAND} --session=stop)
  set_tests_properties(${name}_start PROPERTIES
    FIXTURES_SETUP ${name} RUN_SERIAL TRUE TIMEOUT ${arg_START_TIMEOUT} LABELS ${arg_LABEL})
  set_tests_properties(${name}_stop PROPERTIES
    FIXTURES_CLEANUP ${name} RUN_SERIAL TRUE TIMEOUT 60 LABELS ${arg_LABEL})
  set(${name}_CASE_PROPERTIES
      FIXTURES_REQUIRED ${name} RUN_SERIAL TRUE TIMEOUT 300 LABELS ${arg_LABEL} PARENT_SCOPE)
endfunction()
