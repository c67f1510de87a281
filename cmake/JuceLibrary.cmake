# JUCE's modules are compiled exactly once, into kovra_juce. Module targets are
# INTERFACE-source targets, so they are linked PRIVATE here and only the include
# directories and definitions are passed on to whoever links kovra_juce.

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# The wrappers below follow what these sources of the framework do, call by call (the order of the web
# view's pipes, the name of its reader thread, its fork and its clean-up; the ChildProcess's closes), and
# the program leans on what three more do: a language switch empties the 128-entry layout caches of the
# graphics context (foundation/fonts/ApplicationFonts.cpp), and the windows' hints are set as the
# display's windows are mapped through the framework's table of X calls (foundation/platform/OwnedWindows.cpp).
# Another version of them needs that code read against it again before it is built.
# An upgraded framework package is caught at the next build, not only at the next configure: the
# sources are dependencies of the configure step.
set(KZ_FRAMEWORK_PACKAGE "juce-modules-source 7.0.5+ds-1 (Debian 12)")
set(KZ_WRAPPED_FRAMEWORK_SOURCES
    "juce_gui_extra/native/juce_linux_X11_WebBrowserComponent.cpp=fe98d0a8f26409e08d3c51414d3aab97737a9f95807c1e848304d31d00bbd70b"
    "juce_core/native/juce_posix_SharedCode.h=7bb25511267ac69fb7ab36e4142c92e5fe34827290c519a45855512c6d4facd0"
    "juce_graphics/contexts/juce_GraphicsContext.cpp=456809eb74f7b2f073b584e92907a4351f33b0aab2fc8aa1e256a5c73dd6b52c"
    "juce_gui_basics/native/x11/juce_linux_XWindowSystem.cpp=7df227ec74c7c5fabb6cf4047c662d4ef9f873081001ae0a8960baad40024d3d"
    "juce_gui_basics/native/x11/juce_linux_X11_Symbols.h=33bef54d5193ede05a4f24e0b6cba95345d922acfbf5d78d2789603531d26bc0")

foreach(_kz_entry IN LISTS KZ_WRAPPED_FRAMEWORK_SOURCES)
    string(REPLACE "=" ";" _kz_entry "${_kz_entry}")
    list(GET _kz_entry 0 _kz_source)
    list(GET _kz_entry 1 _kz_expected)
    set(_kz_path "${JUCE_MODULES_DIR}/${_kz_source}")

    if(NOT EXISTS "${_kz_path}")
        message(FATAL_ERROR "${_kz_path} is missing: the framework's calls wrapped in foundation/platform/ "
                            "were written for ${KZ_FRAMEWORK_PACKAGE}. Install that package "
                            "(scripts/install-packages.sh), then build again.")
    endif()

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_kz_path}")
    file(SHA256 "${_kz_path}" _kz_actual)

    if(NOT _kz_actual STREQUAL _kz_expected)
        message(FATAL_ERROR "${_kz_path} is not the file the program's code that leans on the framework's "
                            "insides was written for (foundation/platform/WebViewReaderCalls.cpp, "
                            "ChildProcessOutputCalls.cpp, OwnedWindows.cpp, foundation/fonts/ApplicationFonts.cpp): "
                            "it follows ${KZ_FRAMEWORK_PACKAGE} (SHA-256 ${_kz_expected}; this "
                            "file has ${_kz_actual}). Either install that version of the package (for example "
                            "apt-get install --allow-downgrades juce-modules-source=7.0.5+ds-1), or read that "
                            "code against the new file, change it where the file changed, and update "
                            "its SHA-256 in KZ_WRAPPED_FRAMEWORK_SOURCES in cmake/JuceLibrary.cmake.")
    endif()
endforeach()

# Every transfer asks libcurl to leave a name lookup behind when it is aborted (CURLOPT_QUICK_EXIT).
pkg_check_modules(KZ_CURL REQUIRED libcurl>=7.87.0)
pkg_check_modules(KZ_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

add_library(kovra_juce STATIC)
set_target_properties(kovra_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The web view's reader thread polls its helper with a zero time-out in a loop, and reads a pipe
# whose helper has gone again and again; every executable that links the framework wraps poll()
# and read() so that this one thread waits instead of spinning, pipe() and fork() so that the
# helper starts without running code between a fork and its start, and waitpid() so that a helper
# its start limit ended is reaped once and never signalled again. The wrappers are asked for by name:
# lld links a sanitized build's references to them as weak ones, which take nothing from a library.
target_sources(kovra_juce PRIVATE "${CMAKE_SOURCE_DIR}/foundation/platform/WebViewReaderCalls.cpp")
set_source_files_properties("${CMAKE_SOURCE_DIR}/foundation/platform/WebViewReaderCalls.cpp"
    PROPERTIES INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}")
target_link_options(kovra_juce INTERFACE
                    "LINKER:--wrap=poll" "LINKER:--wrap=read" "LINKER:--wrap=pipe" "LINKER:--wrap=fork"
                    "LINKER:--wrap=waitpid"
                    "LINKER:--undefined=__wrap_poll" "LINKER:--undefined=__wrap_read"
                    "LINKER:--undefined=__wrap_pipe" "LINKER:--undefined=__wrap_fork"
                    "LINKER:--undefined=__wrap_waitpid" "LINKER:--undefined=kz_framework_fdopen")

# The ChildProcess's output stream gets a descriptor of its own (the framework closes its pipe twice):
# its one fdopen() is renamed, in the framework's library alone, to the function that duplicates the
# pipe first (foundation/platform/ChildProcessOutputCalls.cpp, in the program's library). A link-time
# wrap would change every fdopen() of every library linked with it.
find_program(KZ_OBJCOPY NAMES objcopy REQUIRED)
# An objcopy that cannot read an object (a compiler's LTO bitcode) passes over it and still succeeds: the
# build then checks that the rename took.
find_program(KZ_NM NAMES nm REQUIRED)
add_custom_command(TARGET kovra_juce POST_BUILD
                   COMMAND "${KZ_OBJCOPY}" --redefine-sym fdopen=kz_framework_fdopen "$<TARGET_FILE:kovra_juce>"
                   COMMAND "${CMAKE_COMMAND}" -DNM=${KZ_NM} -DLIBRARY=$<TARGET_FILE:kovra_juce>
                           -P "${CMAKE_SOURCE_DIR}/cmake/CheckRenamedCall.cmake"
                   VERBATIM)

target_link_libraries(kovra_juce
    PRIVATE
        juce::juce_core
        juce::juce_data_structures
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_utils
        juce::juce_analytics
        juce::juce_cryptography
        juce::juce_dsp
        juce::juce_recommended_config_flags)

target_compile_definitions(kovra_juce
    PUBLIC
        JUCE_CATCH_UNHANDLED_EXCEPTIONS=1
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_USE_LAME_AUDIO_FORMAT=1
        JUCE_USE_CURL=1
        JUCE_WEB_BROWSER=1
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0
        JUCE_INCLUDE_PNGLIB_CODE=0
        JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

target_include_directories(kovra_juce INTERFACE
    $<TARGET_PROPERTY:kovra_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(kovra_juce INTERFACE
    $<TARGET_PROPERTY:kovra_juce,COMPILE_DEFINITIONS>)

target_link_libraries(kovra_juce
    PUBLIC
        PkgConfig::KZ_CODECS
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_BROWSER_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        z
        ${KZ_JUCE_EXTRA_DEPS}
        ${CMAKE_DL_LIBS}
        pthread)
