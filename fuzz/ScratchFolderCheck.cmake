# Runs a replay program with TMPDIR set to an empty folder of its own and fails when the program leaves
# anything there: a replay makes its scratch folder in the temporary folder and removes it at exit.
#   cmake -DPROGRAM=<replay program> -DINPUTS=<its inputs> -DTEMP=<folder> -P ScratchFolderCheck.cmake
file(REMOVE_RECURSE "${TEMP}")
file(MAKE_DIRECTORY "${TEMP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${TEMP}" "${PROGRAM}" "${INPUTS}"
    RESULT_VARIABLE result)
file(GLOB left "${TEMP}/*")
file(REMOVE_RECURSE "${TEMP}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
if(left)
    message(FATAL_ERROR "${PROGRAM} left in the temporary folder: ${left}")
endif()
