# Fails the build when the framework's library still calls fdopen() or never calls kz_framework_fdopen():
# the rename of its one fdopen() did not take. Run as: cmake -DNM=<nm> -DLIBRARY=<library> -P <this file>
execute_process(COMMAND "${NM}" --undefined-only "${LIBRARY}"
                RESULT_VARIABLE status OUTPUT_VARIABLE symbols ERROR_VARIABLE problems)

if(NOT status EQUAL 0 OR problems MATCHES "file format not recognized")
    message(FATAL_ERROR "nm cannot read ${LIBRARY} (${problems}): the rename of fdopen() to "
                        "kz_framework_fdopen() cannot be checked. Build the framework's library as plain objects.")
endif()

if(symbols MATCHES "[ \t]U fdopen\n")
    message(FATAL_ERROR "${LIBRARY} still calls fdopen(): objcopy did not rename it to kz_framework_fdopen() "
                        "(an object it could not read is passed over). The ChildProcess's output would then "
                        "share its descriptor with a stream the framework closes twice.")
endif()

if(NOT symbols MATCHES "[ \t]U kz_framework_fdopen\n")
    message(FATAL_ERROR "${LIBRARY} does not call kz_framework_fdopen(): the framework's ChildProcess no longer "
                        "opens its output as foundation/platform/ChildProcessOutputCalls.cpp expects.")
endif()
