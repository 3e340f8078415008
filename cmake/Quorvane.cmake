# Shared helpers for the folder libraries and their tests.

set(QUORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
    -Woverloaded-virtual -Wno-missing-field-initializers)
# -Wshadow=local is GCC's; clang (the fuzz build) has its own spelling.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND QUORVANE_WARNINGS -Wshadow-uncaptured-local)
else()
    list(APPEND QUORVANE_WARNINGS -Wshadow=local)
endif()

function(quorvane_apply_common target)
    target_compile_options(${target} PRIVATE ${QUORVANE_WARNINGS})
    target_compile_definitions(${target} PRIVATE QT_DISABLE_DEPRECATED_BEFORE=0x050F00
        QT_NO_CAST_FROM_BYTEARRAY QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
    if(QUORVANE_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined
            -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# quorvane_library(NAME name [WIDGETS] [DEPS ...] [SOURCES ...])
# Builds a static library from every .cpp/.h in the calling folder (not below it,
# sub-folders add their own), or from SOURCES when given. WIDGETS marks a library
# that uses QtWidgets: it is left out of the sanitizer build.
function(quorvane_library)
    cmake_parse_arguments(ARG "WIDGETS" "NAME" "DEPS;SOURCES" ${ARGN})
    if(ARG_WIDGETS AND QUORVANE_SANITIZE)
        return()
    endif()
    if(ARG_SOURCES)
        set(srcs ${ARG_SOURCES})
    else()
        file(GLOB srcs CONFIGURE_DEPENDS
            "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
            "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
    endif()
    add_library(${ARG_NAME} STATIC ${srcs})
    target_include_directories(${ARG_NAME} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${ARG_NAME} PUBLIC Qt::Core ${ARG_DEPS})
    quorvane_apply_common(${ARG_NAME})
endfunction()

# quorvane_tests(NAME name [WIDGETS] [DEPS ...] [SOURCES ...])
# One GoogleTest executable from every .cpp in the calling folder (or SOURCES),
# linked with the shared test main (QApplication for WIDGETS, else
# QCoreApplication); each test case becomes its own CTest entry.
function(quorvane_tests)
    cmake_parse_arguments(ARG "WIDGETS" "NAME" "DEPS;SOURCES" ${ARGN})
    if(ARG_WIDGETS AND QUORVANE_SANITIZE)
        return()
    endif()
    if(ARG_SOURCES)
        set(srcs ${ARG_SOURCES})
    else()
        file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp"
            "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    endif()
    add_executable(${ARG_NAME} ${srcs})
    if(ARG_WIDGETS)
        target_link_libraries(${ARG_NAME} PRIVATE quorvane_test_main_gui)
    else()
        target_link_libraries(${ARG_NAME} PRIVATE quorvane_test_main_core)
    endif()
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_compile_definitions(${ARG_NAME} PRIVATE
        QUORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        QUORVANE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
        QUORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
    quorvane_apply_common(${ARG_NAME})
    gtest_discover_tests(${ARG_NAME}
        DISCOVERY_TIMEOUT 60
        NO_PRETTY_VALUES NO_PRETTY_TYPES
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()
