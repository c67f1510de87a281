# Runs the self-check program once in a folder of its own and checks how it ended.
#
#   cmake -DPROGRAM=<kovra-selfcheck> -DNI_STEM=<ni-stem> -DFIXTURES=<test_resources> -DMARKER=<name>
#         -DRUN=<folder> -DEXPECT_EXIT=<code> -DRUN_LIMIT=<seconds> [-DEXPECT_FAILED=<sub-test>,<sub-test>...]
#         [-DEXPECT_TEXT=<text>] [-DCATEGORIES=<category>,...]
#         [-DMOVE_PROJECT=ON] [-DHIDE_NI_STEM=ON] [-DREAD_ONLY_TMP=ON] [-DUNMARKED_ROOT=ON]
#         [-DTHREE_CHANNEL_SOURCE=ON -DFFMPEG=<ffmpeg>] [-DDAMAGED_STEM=TRUNCATED|RANDOM]
#         [-DNO_DISPLAY=ON] -P RunSelfCheck.cmake
#
# Each run gets its own root (a copy of the fixtures and an empty scratch folder), home and
# temporary folder, so runs never meet and the fixtures themselves stay as the build made them.
#   MOVE_PROJECT   the fixture project file is moved out of the fixture folder
#   HIDE_NI_STEM   the program runs from a folder without the NI Stem tool beside it
#   READ_ONLY_TMP  the scratch folder starts read-only, with files left by an earlier run and a
#                  link to a read-only file outside it, which must stay read-only
#   UNMARKED_ROOT  the root lacks the marker file; the program must create nothing in it
#   THREE_CHANNEL_SOURCE  the project's source gets a third channel, which the exporter refuses
#                  with an exception that no sub-test expects
#   DAMAGED_STEM   one stem of the fixture is cut to its first 100 bytes (TRUNCATED) or replaced
#                  by as many random bytes as it had (RANDOM)
#   NO_DISPLAY     the program runs without a display
# EXPECT_FAILED lists every sub-test that must fail, and no other may. A report of a sanitizer,
# of the leak detector or of a failed assertion fails every run, and so does a process the run
# started that outlives it.

foreach(required PROGRAM NI_STEM FIXTURES MARKER RUN EXPECT_EXIT RUN_LIMIT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "RunSelfCheck.cmake needs -D${required}=...")
    endif()
endforeach()

function(permissions_of path result)
    execute_process(COMMAND stat -c %a "${path}" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${result} "${mode}" PARENT_SCOPE)
endfunction()

# An earlier run may have left read-only folders behind. Only the folders are opened: a file
# may be a hard link to the program itself.
if(EXISTS "${RUN}")
    execute_process(COMMAND find "${RUN}" -type d -exec chmod u+rwx {} +)
    file(REMOVE_RECURSE "${RUN}")
endif()

set(root "${RUN}/root")
file(MAKE_DIRECTORY "${root}" "${RUN}/home" "${RUN}/tmp")
if(NOT UNMARKED_ROOT)
    file(WRITE "${root}/${MARKER}" "")
endif()
file(COPY "${FIXTURES}" DESTINATION "${root}")

if(MOVE_PROJECT)
    file(RENAME "${root}/test_resources/rock10s/rock10s.kov4r" "${RUN}/rock10s.kov4r")
endif()

if(THREE_CHANNEL_SOURCE)
    set(source "${root}/test_resources/rock10s/Resources/rock10s.wav")
    file(RENAME "${source}" "${RUN}/stereo.wav")
    execute_process(COMMAND "${FFMPEG}" -hide_banner -loglevel error -nostdin -i "${RUN}/stereo.wav"
                            -af "pan=3c|c0=c0|c1=c1|c2=c0" -c:a pcm_s16le "${source}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "ffmpeg could not make ${source}")
    endif()
endif()

if(DAMAGED_STEM)
    set(stem "${root}/test_resources/rock10s/Resources/0/drums.wav")
    if(DAMAGED_STEM STREQUAL "TRUNCATED")
        execute_process(COMMAND truncate -s 100 "${stem}" RESULT_VARIABLE result)
    else()
        file(SIZE "${stem}" stem_size)
        execute_process(COMMAND head -c "${stem_size}" /dev/urandom OUTPUT_FILE "${stem}.random"
                        RESULT_VARIABLE result)
        file(RENAME "${stem}.random" "${stem}")
    endif()
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "could not damage ${stem}")
    endif()
endif()

if(NO_DISPLAY)
    unset(ENV{DISPLAY})
    unset(ENV{WAYLAND_DISPLAY})
endif()

set(program "${PROGRAM}")

if(HIDE_NI_STEM)
    get_filename_component(program_name "${PROGRAM}" NAME)
    set(program "${RUN}/bin/${program_name}")
    file(MAKE_DIRECTORY "${RUN}/bin")
    file(CREATE_LINK "${PROGRAM}" "${program}" COPY_ON_ERROR)
endif()

if(READ_ONLY_TMP)
    set(scratch "${root}/test_tmp")
    set(outside "${RUN}/outside.txt")
    file(WRITE "${scratch}/export_audio_formats/test_mix.aiff" "left by an earlier run")
    file(WRITE "${scratch}/kept/notes.txt" "not the self-check's")
    file(WRITE "${outside}" "outside the scratch folder")
    file(CREATE_LINK "${outside}" "${scratch}/outside-link" SYMBOLIC)
    file(CHMOD "${outside}" PERMISSIONS OWNER_READ)
    file(CHMOD_RECURSE "${scratch}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE
         FILE_PERMISSIONS OWNER_READ)
endif()

set(ENV{KZ_SELFCHECK_ROOT} "${root}")
set(ENV{HOME} "${RUN}/home")
set(ENV{XDG_CONFIG_HOME} "${RUN}/home/.config")
set(ENV{TMPDIR} "${RUN}/tmp")

set(arguments)
if(CATEGORIES)
    string(REPLACE "," ";" arguments "${CATEGORIES}")
endif()

execute_process(COMMAND "${program}" ${arguments}
                WORKING_DIRECTORY "${RUN}"
                RESULT_VARIABLE exit_code
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output
                TIMEOUT ${RUN_LIMIT})
message("${output}")

set(problems)

# What the run started must end with it. Its processes are told apart by the root in their
# environment, which nothing else here holds once this script lets go of it.
unset(ENV{KZ_SELFCHECK_ROOT})
set(leftovers_script "grep -lsz '^KZ_SELFCHECK_ROOT=${root}$' /proc/[0-9]*/environ | cut -d/ -f3")
set(leftovers)
foreach(attempt RANGE 60)
    execute_process(COMMAND sh -c "${leftovers_script}" OUTPUT_VARIABLE leftovers
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(leftovers STREQUAL "")
        break()
    endif()
    execute_process(COMMAND sleep 1)
endforeach()
if(NOT leftovers STREQUAL "")
    string(REPLACE "\n" " " leftovers "${leftovers}")
    execute_process(COMMAND sh -c "ps -o pid,stat,pcpu,args -p '${leftovers}'; kill -9 ${leftovers}")
    list(APPEND problems "processes of the run outlived it: ${leftovers}")
endif()

if(NOT "${exit_code}" STREQUAL "${EXPECT_EXIT}")
    list(APPEND problems "the program ended with ${exit_code}, not ${EXPECT_EXIT}")
endif()

string(REGEX MATCHALL "Self-check failed: [^\n]*" failed_lines "${output}")
set(failed)
foreach(line IN LISTS failed_lines)
    string(REGEX REPLACE "^Self-check failed: [^/]*/ " "" name "${line}")
    list(APPEND failed "${name}")
endforeach()

set(expected_failed)
if(EXPECT_FAILED)
    string(REPLACE "," ";" expected_failed "${EXPECT_FAILED}")
endif()

list(SORT failed)
list(SORT expected_failed)
if(NOT "${failed}" STREQUAL "${expected_failed}")
    list(APPEND problems "failed sub-tests [${failed}], expected [${expected_failed}]")
endif()

if(DEFINED EXPECT_TEXT AND NOT output MATCHES "${EXPECT_TEXT}")
    list(APPEND problems "the output does not say \"${EXPECT_TEXT}\"")
endif()

if(output MATCHES "Sanitizer|runtime error:|Leaked objects detected")
    list(APPEND problems "a sanitizer or the leak detector reported a fault")
endif()

# The self-check keeps the program's rules; an assertion that fires is a fault, wherever it is.
string(REGEX MATCHALL "JUCE Assertion failure in [^\n]*" assertions "${output}")
if(assertions)
    list(REMOVE_DUPLICATES assertions)
    string(REPLACE ";" ", " assertions "${assertions}")
    list(APPEND problems "assertions failed: ${assertions}")
endif()

if(UNMARKED_ROOT AND EXISTS "${root}/test_tmp")
    list(APPEND problems "the program wrote into a root without the marker")
endif()

if(READ_ONLY_TMP)
    permissions_of("${outside}" outside_mode)
    permissions_of("${scratch}" scratch_mode)
    if(NOT outside_mode STREQUAL "400")
        list(APPEND problems "the file behind the link in the scratch folder changed to mode ${outside_mode}")
    endif()
    if(NOT scratch_mode MATCHES "^[67]")
        list(APPEND problems "the scratch folder was not made writable (mode ${scratch_mode})")
    endif()
    if(NOT EXISTS "${scratch}/kept/notes.txt" OR NOT EXISTS "${outside}")
        list(APPEND problems "a file that is not the self-check's own was deleted")
    endif()
endif()

if(problems)
    string(REPLACE ";" "\n  " problems "${problems}")
    message(FATAL_ERROR "Self-check run ${RUN}:\n  ${problems}")
endif()
