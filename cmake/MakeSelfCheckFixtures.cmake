# Makes the export self-check's fixtures: a short synthesized song, its four stems
# and a project file naming them, under ROOT/test_resources, and marks ROOT as a
# folder the self-check may write in (its "test_tmp" only).
#
#   cmake -DFFMPEG=<ffmpeg> -DROOT=<folder> -DMARKER=<file name> -DKOVRA_VERSION=<version> -P MakeSelfCheckFixtures.cmake
#
# Everything is synthesized here, so the files are the same on every machine.

foreach(required FFMPEG ROOT MARKER KOVRA_VERSION)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "MakeSelfCheckFixtures.cmake needs -D${required}=...")
    endif()
endforeach()

set(seconds 3)
set(rate 44100)
set(project_folder "${ROOT}/test_resources/rock10s")
set(resources "${project_folder}/Resources")
set(stems_folder "${resources}/0")

# One expression per channel; t is the time in seconds.
set(voice_left  "0.20*sin(2*PI*440*t+3*sin(2*PI*5*t))*(0.6+0.4*sin(PI*mod(t,0.75)/0.75))")
set(voice_right "0.16*sin(2*PI*440*t+3*sin(2*PI*5*t))*(0.6+0.4*sin(PI*mod(t,0.75)/0.75))")
set(kick "0.45*sin(2*PI*55*mod(t,0.5)*(1+2*exp(-30*mod(t,0.5))))*exp(-8*mod(t,0.5))")
set(drums_left  "${kick}+0.08*(2*random(0)-1)*exp(-40*mod(t,0.25))")
set(drums_right "${kick}+0.08*(2*random(1)-1)*exp(-40*mod(t,0.25))")
set(bass_left  "0.25*sin(2*PI*(55+27.5*gte(mod(t,2),1))*t)")
set(bass_right "${bass_left}")
set(other_left  "0.07*(sin(2*PI*220*t)+sin(2*PI*277.18*t)+sin(2*PI*329.63*t))")
set(other_right "0.07*(sin(2*PI*220*t+0.3)+sin(2*PI*277.18*t+0.6)+sin(2*PI*329.63*t+0.9))")

function(synthesize file left right)
    get_filename_component(folder "${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    execute_process(
        COMMAND "${FFMPEG}" -hide_banner -loglevel error -nostdin -y
                -f lavfi -i "aevalsrc=exprs='${left}|${right}':s=${rate}:d=${seconds}"
                ${ARGN}
                -c:a pcm_s16le -fflags +bitexact -flags:a +bitexact "${file}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "ffmpeg could not make ${file}")
    endif()
endfunction()

file(REMOVE_RECURSE "${ROOT}/test_resources")

synthesize("${stems_folder}/voice.wav" "${voice_left}" "${voice_right}")
synthesize("${stems_folder}/drums.wav" "${drums_left}" "${drums_right}")
synthesize("${stems_folder}/bass.wav" "${bass_left}" "${bass_right}")
synthesize("${stems_folder}/other.wav" "${other_left}" "${other_right}")

# The song is the sum of its stems, computed before rounding to 16 bits. Its tags
# let the export carry metadata through.
synthesize("${resources}/rock10s.wav"
           "${voice_left}+${drums_left}+${bass_left}+${other_left}"
           "${voice_right}+${drums_right}+${bass_right}+${other_right}"
           -metadata "title=rock10s" -metadata "artist=KOVRA ZADER self-check")

# The project as the program saves it: the source, switched off since the
# finished "4 Stems" separation (type 0) is selected, and its four stems.
set(nl "\r\n")
set(track_defaults "gain=\"1.0\" solo=\"0\" mute=\"0\" strength=\"4.0\" bypass=\"1\"")
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>${nl}${nl}")
string(APPEND xml "<kovra_stems file_version=\"1\" algorithm=\"0\" kovra_version=\"${KOVRA_VERSION}\">${nl}")
string(APPEND xml "  <source file_name=\"rock10s.wav\" activated=\"0\"/>${nl}")
string(APPEND xml "  <algorithm type=\"0\">${nl}")
foreach(stem "0;voice" "1;drums" "2;bass" "4;other")
    list(GET stem 0 type)
    list(GET stem 1 name)
    string(APPEND xml "    <track type=\"${type}\" file_name=\"${name}.wav\" ${track_defaults}/>${nl}")
endforeach()
string(APPEND xml "  </algorithm>${nl}")
string(APPEND xml "</kovra_stems>${nl}")
file(WRITE "${project_folder}/rock10s.kov4r" "${xml}")

file(WRITE "${ROOT}/${MARKER}" "The KOVRA ZADER self-check may change this folder's test_tmp.\n")
