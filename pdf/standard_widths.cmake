# Writes the width tables of the standard fonts from the metrics files of the
# metric-compatible URW faces: one array of {glyph name, width} per face, and
# for the two symbol faces their built-in encoding, one {code, glyph name} each.
# Run as: cmake -DOUTPUT=<file> -DAFM_DIR=<folder> -P standard_widths.cmake
set(faces
    "kHelveticaWidths:NimbusSans-Regular"
    "kHelveticaBoldWidths:NimbusSans-Bold"
    "kTimesRomanWidths:NimbusRoman-Regular"
    "kTimesBoldWidths:NimbusRoman-Bold"
    "kTimesItalicWidths:NimbusRoman-Italic"
    "kTimesBoldItalicWidths:NimbusRoman-BoldItalic"
    "kSymbolWidths:StandardSymbolsPS"
    "kDingbatsWidths:D050000L")
set(encodings
    "kSymbolEncoding:StandardSymbolsPS"
    "kDingbatsEncoding:D050000L")
set(text "// Generated from the URW metrics files; do not edit.\n")
foreach(face IN LISTS faces)
    string(REPLACE ":" ";" parts "${face}")
    list(GET parts 0 array)
    list(GET parts 1 file)
    file(STRINGS "${AFM_DIR}/${file}.afm" lines REGEX "^C ")
    string(APPEND text "constexpr NameWidth ${array}[] = {\n")
    foreach(line IN LISTS lines)
        if(line MATCHES "WX ([0-9]+) ; N ([A-Za-z0-9._]+)")
            string(APPEND text "    {\"${CMAKE_MATCH_2}\", ${CMAKE_MATCH_1}},\n")
        endif()
    endforeach()
    string(APPEND text "};\n")
endforeach()
foreach(face IN LISTS encodings)
    string(REPLACE ":" ";" parts "${face}")
    list(GET parts 0 array)
    list(GET parts 1 file)
    file(STRINGS "${AFM_DIR}/${file}.afm" lines REGEX "^C [0-9]")
    string(APPEND text "constexpr CodeName ${array}[] = {\n")
    foreach(line IN LISTS lines)
        if(line MATCHES "^C ([0-9]+) ;.* N ([A-Za-z0-9._]+)")
            string(APPEND text "    {${CMAKE_MATCH_1}, \"${CMAKE_MATCH_2}\"},\n")
        endif()
    endforeach()
    string(APPEND text "};\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
