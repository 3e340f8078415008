# Writes the width tables of the standard fonts from the metrics files of the
# metric-compatible URW faces: one array of {glyph name, width} per face, and
# for the two symbol faces their built-in encoding, one {code, glyph name} each.
# Run as: cmake -DOUTPUT=<file> -DAFM_DIR=<folder> -P standard_widths.cmake
set(text "// Generated from the URW metrics files; do not edit.\n")
# One array per "name:face" of the list: each character line of the face that
# matches the pattern gives an entry of the format, filled with its two captures.
function(append_arrays type pattern entry)
    foreach(face IN LISTS ARGN)
        string(REPLACE ":" ";" parts "${face}")
        list(GET parts 0 array)
        list(GET parts 1 file)
        file(STRINGS "${AFM_DIR}/${file}.afm" lines REGEX "^C ")
        string(APPEND text "constexpr ${type} ${array}[] = {\n")
        foreach(line IN LISTS lines)
            if(line MATCHES "${pattern}")
                string(REPLACE "@1" "${CMAKE_MATCH_1}" row "${entry}")
                string(REPLACE "@2" "${CMAKE_MATCH_2}" row "${row}")
                string(APPEND text "    ${row},\n")
            endif()
        endforeach()
        string(APPEND text "};\n")
    endforeach()
    set(text "${text}" PARENT_SCOPE)
endfunction()
append_arrays(NameWidth "WX ([0-9]+) ; N ([A-Za-z0-9._]+)" "{\"@2\", @1}"
    "kHelveticaWidths:NimbusSans-Regular"
    "kHelveticaBoldWidths:NimbusSans-Bold"
    "kTimesRomanWidths:NimbusRoman-Regular"
    "kTimesBoldWidths:NimbusRoman-Bold"
    "kTimesItalicWidths:NimbusRoman-Italic"
    "kTimesBoldItalicWidths:NimbusRoman-BoldItalic"
    "kSymbolWidths:StandardSymbolsPS"
    "kDingbatsWidths:D050000L")
append_arrays(CodeName "^C ([0-9]+) ;.* N ([A-Za-z0-9._]+)" "{@1, \"@2\"}"
    "kSymbolEncoding:StandardSymbolsPS"
    "kDingbatsEncoding:D050000L")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
