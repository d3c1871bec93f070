# Every target of ours gets the same warnings; CI turns them into errors.
set(VELMORA_WARNING_FLAGS -Wall -Wextra -Wpedantic $<$<BOOL:${VELMORA_WERROR}>:-Werror>)

function(velmora_warnings target)
    target_compile_options(${target} PRIVATE ${VELMORA_WARNING_FLAGS})
endfunction()

# For a target that also compiles sources not of ours (JUCE's modules): the warnings go on
# the listed sources only.
function(velmora_source_warnings)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${VELMORA_WARNING_FLAGS})
endfunction()
