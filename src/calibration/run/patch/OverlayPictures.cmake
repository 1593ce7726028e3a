# The measurement patch overlay's pictures (the LEDs and the USB error box),
# drawn at build time with ImageMagick into the client's assets folder.

if(ORVANE_FUZZ OR NOT TARGET orvane-client)
    return()
endif()
find_program(ORVANE_MAGICK_CONVERT convert REQUIRED)
get_target_property(clientFolder orvane-client BINARY_DIR)
set(assets ${clientFolder}/plugins/OV/Resources/assets)

set(pictures)
# orvane_overlay_picture(<file> <size> <background> <draw arguments>...)
function(orvane_overlay_picture file size)
    set(picture "${assets}/${file}")
    add_custom_command(OUTPUT "${picture}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${assets}"
        COMMAND ${ORVANE_MAGICK_CONVERT} -size ${size} xc:none ${ARGN} "PNG32:${picture}"
        DEPENDS ${CMAKE_CURRENT_LIST_FILE}
        COMMENT "Drawing ${file}"
        VERBATIM)
    set(pictures ${pictures} "${picture}" PARENT_SCOPE)
endfunction()

# A lamp: the disc with a dark rim, and a glint on the lit ones.
function(orvane_led file body rim glint)
    set(draws -fill "${body}" -stroke "${rim}" -strokewidth 2 -draw "circle 16,16 16,4")
    if(glint)
        list(APPEND draws -fill "${glint}" -stroke none -draw "circle 12,12 12,9")
    endif()
    orvane_overlay_picture(${file} 32x32 ${draws})
    set(pictures ${pictures} PARENT_SCOPE)
endfunction()

orvane_led(led_off.png "#3c3c3c" "#161616" "")
orvane_led(led_on.png "#2ecc40" "#145a1c" "#c8f7cf")
orvane_led(led_white.png "#f2f2f2" "#7a7a7a" "#ffffff")
orvane_led(led_red.png "#e0302a" "#6a1210" "#f7c4c2")
# The error box: a light panel, a warning sign in its corner; the texts go over it.
orvane_overlay_picture(pic_popup_warning_usb.png 700x200
    -fill "#f4f4f4" -stroke "#9a9a9a" -strokewidth 3 -draw "roundrectangle 2,2 697,197 18,18"
    -fill "#f5c518" -stroke "#7a5f00" -draw "polygon 22,74 52,20 82,74"
    -fill "#222222" -stroke none -draw "rectangle 49,36 55,58" -draw "circle 52,66 52,63")

add_custom_target(patch-overlay-pictures ALL DEPENDS ${pictures})
