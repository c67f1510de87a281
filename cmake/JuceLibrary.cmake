# JUCE's modules are compiled exactly once, into kovra_juce. Module targets are
# INTERFACE-source targets, so they are linked PRIVATE here and only the include
# directories and definitions are passed on to whoever links kovra_juce.

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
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
                    "LINKER:--undefined=__wrap_waitpid")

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
