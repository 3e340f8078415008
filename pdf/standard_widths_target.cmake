# quorvane_add_standard_widths(target): gives the target the standard fonts'
# widths, generated from the packaged URW metrics files into its build folder.
set(QUORVANE_PDF_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}")
function(quorvane_add_standard_widths target)
    find_path(QUORVANE_URW_AFM_DIR NAMES NimbusSans-Regular.afm
        PATHS /usr/share/fonts/type1/urw-base35 REQUIRED NO_DEFAULT_PATH)
    set(widths_inc "${CMAKE_CURRENT_BINARY_DIR}/pdf_standard_widths.inc")
    add_custom_command(OUTPUT "${widths_inc}"
        COMMAND "${CMAKE_COMMAND}" -DOUTPUT=${widths_inc} -DAFM_DIR=${QUORVANE_URW_AFM_DIR}
            -P "${QUORVANE_PDF_SOURCE_DIR}/standard_widths.cmake"
        DEPENDS "${QUORVANE_PDF_SOURCE_DIR}/standard_widths.cmake"
        COMMENT "Generating the standard font widths" VERBATIM)
    target_sources(${target} PRIVATE "${widths_inc}")
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()
