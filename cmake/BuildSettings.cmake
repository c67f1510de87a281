# Settings of the build: addresses of outside services, client identifiers and
# the texts the about box shows. Each is a cache variable so a packager, or a
# test build, can set its own value on the cmake command line.

set(KZ_SUPPORT_MAIL "support@kovra-zader.invalid" CACHE STRING "Support mail address for crash reports")
set(KZ_FEEDBACK_MAIL "feedback@kovra-zader.invalid" CACHE STRING "Address of the Report an issue mail")
set(KZ_TEST_CA_FILE "" CACHE FILEPATH "Extra CA bundle trusted by the HTTP layer (test builds only)")

# The about box: the maker's texts and the address of libcurl's copyright page.
# The credit lists are CMake lists (names separated by ";").
set(KZ_ABOUT_COPYRIGHT "(c) KOVRA ZADER developers. All rights reserved." CACHE STRING "Maker's copyright line; (c) is shown as the copyright sign")
set(KZ_ABOUT_FIRST_OFFICE "First office" CACHE STRING "Name of the maker's first office")
set(KZ_ABOUT_SECOND_OFFICE "Second office" CACHE STRING "Name of the maker's second office")
set(KZ_ABOUT_FIRST_CREDITS "Developer 1;Developer 2;Developer 3;Developer 4;Developer 5;Developer 6;Developer 7;Developer 8"
    CACHE STRING "People of the first office, separated by ;")
set(KZ_ABOUT_SECOND_CREDITS "Developer 9;Developer 10;Developer 11;Developer 12;Developer 13;Developer 14;Developer 15;Developer 16"
    CACHE STRING "People of the second office, separated by ;")
set(KZ_LIBCURL_COPYRIGHT_URL "https://curl.se/docs/copyright.html" CACHE STRING "Web address of libcurl's copyright page")

# The separation service and the identity provider. The production values are
# given by the packager; the placeholders below resolve nowhere.
set(KZ_STORAGE_URL "https://storage.kovra-zader.invalid" CACHE STRING "Storage service address (the client appends /v2)")
set(KZ_SERVICES_URL "https://api.kovra-zader.invalid" CACHE STRING "Separation services API address, no trailing slash")
set(KZ_AUTH_DOMAIN "https://login.kovra-zader.invalid" CACHE STRING "Authorization server address, no path")
set(KZ_AUTH_AUDIENCE "https://api.kovra-zader.invalid/" CACHE STRING "API audience identifier of the separation service")
set(KZ_AUTH_CLIENT_ID "00000000000000000000000000000000" CACHE STRING "OAuth client identifier")
# The home page: the maker's member page, shown in the embedded web view. Only an
# https address is loaded; a test build also loads file:// fixtures.
set(KZ_HOME_PAGE_URL "https://home.kovra-zader.invalid/member" CACHE STRING "Home page address (https)")
set(KZ_AUTH_CLIENT_SECRET "0000000000000000000000000000000000000000000000000000000000000000"
    CACHE STRING "OAuth client secret (kept, never sent)")

# The update feed and the usage analytics collector; placeholders resolve nowhere.
set(KZ_UPDATE_FEED_URL "https://updates.kovra-zader.invalid/kovra_stems_update.xml"
    CACHE STRING "Address of the release update feed (https)")
set(KZ_ANALYTICS_COLLECTOR_URL "https://analytics.kovra-zader.invalid"
    CACHE STRING "Usage analytics collector address, no trailing slash (the client appends /batch)")
set(KZ_ANALYTICS_PROPERTY_ID "UA-00000000-0" CACHE STRING "Usage analytics property identifier")

# A test build trusts a CA of its own, made here, so the tests can run local
# HTTPS stand-ins. The value is not cached: a build without tests never sees it.
if(KZ_BUILD_TESTS AND NOT KZ_TEST_CA_FILE)
    include("${CMAKE_CURRENT_LIST_DIR}/TestCertificates.cmake")
    set(KZ_TEST_CA_FILE "${KZ_TEST_CERT_DIR}/ca.pem")
endif()

# A test build may load local fixtures as its home page (see views/HomePageSelector).
if(KZ_BUILD_TESTS)
    set(KZ_TEST_BUILD_VALUE true)
else()
    set(KZ_TEST_BUILD_VALUE false)
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/BuildConfig.h.in" "${CMAKE_BINARY_DIR}/generated/BuildConfig.h" @ONLY)

add_library(kovra_settings INTERFACE)
target_include_directories(kovra_settings INTERFACE "${CMAKE_BINARY_DIR}/generated")
