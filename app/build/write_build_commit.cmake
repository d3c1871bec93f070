# Run at every build (cmake -P): writes the source revision's short id into a header, touching
# the header only when the id changed, so a new commit rebuilds the build facts and nothing else.
# In: GIT_EXECUTABLE (may be empty), SOURCE_DIR, OUTPUT.
set(commit "unknown")
if(GIT_EXECUTABLE)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse HEAD
                    WORKING_DIRECTORY "${SOURCE_DIR}"
                    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE result ERROR_QUIET)
    if(result EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
        string(SUBSTRING "${head}" 0 12 commit)
    endif()
endif()
set(text "#pragma once\n// Written by the build from git; not to be edited.\n#define VELMORA_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
