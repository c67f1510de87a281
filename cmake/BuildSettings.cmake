# Settings of the build: addresses of outside services, client identifiers and
# the texts the about box shows. Each is a cache variable so a packager, or a
# test build, can set its own value on the cmake command line.

set(KZ_SUPPORT_MAIL "support@kovra-zader.invalid" CACHE STRING "Support mail address for crash reports")
set(KZ_TEST_CA_FILE "" CACHE FILEPATH "Extra CA bundle trusted by the HTTP layer (test builds only)")

configure_file("${CMAKE_CURRENT_LIST_DIR}/BuildConfig.h.in" "${CMAKE_BINARY_DIR}/generated/BuildConfig.h" @ONLY)

add_library(kovra_settings INTERFACE)
target_include_directories(kovra_settings INTERFACE "${CMAKE_BINARY_DIR}/generated")
