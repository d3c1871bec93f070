# The four IBM Plex Sans faces of the look, embedded in vm_app. scripts/setup fetches and
# converts them into .cache/fonts; nothing here downloads.
set(VELMORA_FONTS_DIR "${CMAKE_SOURCE_DIR}/.cache/fonts")
set(velmora_font_files
    "${VELMORA_FONTS_DIR}/IBMPlexSans-Regular.ttf"
    "${VELMORA_FONTS_DIR}/IBMPlexSans-Medium.ttf"
    "${VELMORA_FONTS_DIR}/IBMPlexSans-SemiBold.ttf"
    "${VELMORA_FONTS_DIR}/IBMPlexSansCondensed-Medium.ttf"
)
foreach(font_file IN LISTS velmora_font_files)
    if(NOT EXISTS "${font_file}")
        message(FATAL_ERROR "The font ${font_file} is missing. Run scripts/setup, which fetches and converts the IBM Plex Sans faces, and configure again.")
    endif()
endforeach()
juce_add_binary_data(vm_fonts HEADER_NAME VelmoraFonts.h NAMESPACE VelmoraFonts SOURCES ${velmora_font_files})
