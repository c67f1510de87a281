# Settings of the build: addresses of outside services, client identifiers and
# the texts the about box shows. Each is a cache variable so a packager, or a
# test build, can set its own value on the cmake command line.

set(KZ_SUPPORT_MAIL "support@kovra-zader.invalid" CACHE STRING "Support mail address for crash reports")
set(KZ_TEST_CA_FILE "" CACHE FILEPATH "Extra CA bundle trusted by the HTTP layer (test builds only)")

# The separation service and the identity provider. The production values are
# given by the packager; the placeholders below resolve nowhere.
set(KZ_STORAGE_URL "https://storage.kovra-zader.invalid" CACHE STRING "Storage service address (the client appends /v2)")
set(KZ_SERVICES_URL "https://api.kovra-zader.invalid" CACHE STRING "Separation services API address, no trailing slash")
set(KZ_AUTH_DOMAIN "https://login.kovra-zader.invalid" CACHE STRING "Authorization server address, no path")
set(KZ_AUTH_AUDIENCE "https://api.kovra-zader.invalid/" CACHE STRING "API audience identifier of the separation service")
set(KZ_AUTH_CLIENT_ID "00000000000000000000000000000000" CACHE STRING "OAuth client identifier")
set(KZ_AUTH_CLIENT_SECRET "0000000000000000000000000000000000000000000000000000000000000000"
    CACHE STRING "OAuth client secret (kept, never sent)")

# A test build trusts a CA of its own, made here, so the tests can run local
# HTTPS stand-ins. The value is not cached: a build without tests never sees it.
if(KZ_BUILD_TESTS AND NOT KZ_TEST_CA_FILE)
    include("${CMAKE_CURRENT_LIST_DIR}/TestCertificates.cmake")
    set(KZ_TEST_CA_FILE "${KZ_TEST_CERT_DIR}/ca.pem")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/BuildConfig.h.in" "${CMAKE_BINARY_DIR}/generated/BuildConfig.h" @ONLY)

add_library(kovra_settings INTERFACE)
target_include_directories(kovra_settings INTERFACE "${CMAKE_BINARY_DIR}/generated")
