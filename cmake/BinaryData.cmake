# Embedded resources (images, icons, translation texts).
file(GLOB_RECURSE KZ_RESOURCE_FILES CONFIGURE_DEPENDS
     "${CMAKE_SOURCE_DIR}/resources/*.png" "${CMAKE_SOURCE_DIR}/resources/*.svg"
     "${CMAKE_SOURCE_DIR}/resources/*.txt")

if(KZ_RESOURCE_FILES)
    juce_add_binary_data(kovra_binary_data NAMESPACE BinaryData SOURCES ${KZ_RESOURCE_FILES})
    set_target_properties(kovra_binary_data PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # The framework's rule depends on the list of files alone, so an edited resource would stay embedded
    # as it was until the next configure; it depends on the files themselves too.
    add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_kovra_binary_data/JuceLibraryCode/BinaryData1.cpp"
                       APPEND DEPENDS ${KZ_RESOURCE_FILES})
else()
    add_library(kovra_binary_data INTERFACE)
endif()
