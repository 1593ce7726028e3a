# The sensor pictures of the instrument definition folders ("sensor.tif"),
# drawn at build time with ImageMagick: our own simple drawings of each kind
# of instrument, 500 x 500, the lens where the manifest's hotspot is.

if(ORVANE_FUZZ OR NOT TARGET orvane-client)
    return()
endif()
find_program(ORVANE_MAGICK_CONVERT convert REQUIRED)
get_target_property(clientFolder orvane-client BINARY_DIR)
set(instruments ${clientFolder}/plugins/OV/Resources/Instruments)

set(pictures)
# orvane_sensor_picture(<definition folder> <body colour> <draw primitives>...)
function(orvane_sensor_picture folder body)
    set(picture "${instruments}/${folder}/sensor.tif")
    set(draws)
    foreach(primitive IN LISTS ARGN)
        list(APPEND draws -draw "${primitive}")
    endforeach()
    add_custom_command(OUTPUT "${picture}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${instruments}/${folder}"
        COMMAND ${ORVANE_MAGICK_CONVERT} -size 500x500 xc:white -fill "${body}" -stroke "#202020" -strokewidth 3
                ${draws} -depth 8 -type TrueColor -compress lzw "${picture}"
        DEPENDS ${CMAKE_CURRENT_LIST_FILE}
        COMMENT "Drawing ${folder}/sensor.tif"
        VERBATIM)
    set(pictures ${pictures} "${picture}" PARENT_SCOPE)
endfunction()

# Colorimeters: a round puck on its cable, the lens in the middle.
orvane_sensor_picture("09SpyderX.def" "#4a4f57"
    "line 250,20 250,120" "circle 250,250 250,110" "fill #9aa3ad circle 250,250 250,195" "fill #15171a circle 250,250 250,225")
orvane_sensor_picture("09SpyderPro.def" "#3b5d8c"
    "line 250,20 250,120" "circle 250,250 250,110" "fill #b8c4d6 circle 250,250 250,190" "fill #15171a circle 250,250 250,222")
orvane_sensor_picture("04i1Display Pro.def" "#e9e9e9"
    "line 250,20 250,110" "roundrectangle 140,110 360,390 100,100" "fill #7d7d7d circle 250,250 250,185"
    "fill #15171a circle 250,250 250,222")
# Spectrophotometers: a long body, the aperture near its foot.
orvane_sensor_picture("06i1Photo Pro.def" "#dcdcdc"
    "roundrectangle 170,40 330,420 70,70" "fill #8c8c8c roundrectangle 195,80 305,200 30,30"
    "fill #15171a circle 250,290 250,270")
orvane_sensor_picture("07i1Pro 3.def" "#2f3136"
    "roundrectangle 170,40 330,420 70,70" "fill #c23b3b roundrectangle 195,80 305,200 30,30"
    "fill #15171a circle 250,290 250,270")
# A sensor built into the display's bezel.
orvane_sensor_picture("02EizoSensor.def" "#1d1d1f"
    "rectangle 40,120 460,400" "fill #6f7d8c rectangle 70,150 430,360" "fill #2d2d2f rectangle 210,120 290,175"
    "fill #15171a circle 250,250 250,232")

add_custom_target(instrument-sensor-pictures ALL DEPENDS ${pictures})
