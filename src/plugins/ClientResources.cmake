# orvane_copy_client_resources(<folder>): every file below the folder to the
# same place under the client's resources folder, "plugins/OV/Resources"
# beside the program (ORVANE_CLIENT_RESOURCES).
function(orvane_copy_client_resources folder)
    if(NOT TARGET orvane-client)
        return()
    endif()
    get_target_property(clientFolder orvane-client BINARY_DIR)
    set(ORVANE_CLIENT_RESOURCES ${clientFolder}/plugins/OV/Resources CACHE INTERNAL "")
    file(GLOB_RECURSE files RELATIVE ${folder} CONFIGURE_DEPENDS ${folder}/*)
    foreach(file IN LISTS files)
        configure_file(${folder}/${file} ${clientFolder}/plugins/OV/Resources/${file} COPYONLY)
    endforeach()
endfunction()
