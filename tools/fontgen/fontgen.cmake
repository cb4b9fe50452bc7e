# Builds fontgen and generates the glyph tables of the runtime from Debian's
# console fonts (package console-data) into ${CMAKE_BINARY_DIR}/generated.
set(WC_CONSOLE_FONTS /usr/share/consolefonts CACHE PATH "Folder of the PSF console fonts")
set(font_8x16 ${WC_CONSOLE_FONTS}/default8x16.psf.gz)
set(font_8x8 ${WC_CONSOLE_FONTS}/cp865-8x8.psf.gz)
set(font_8x8_extra ${WC_CONSOLE_FONTS}/cp850-8x8.psf.gz)
foreach(font ${font_8x16} ${font_8x8} ${font_8x8_extra})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing: install the Debian package console-data")
  endif()
endforeach()

if(CMAKE_CROSSCOMPILING)
  # The generator runs here, on the build machine: built with its compiler.
  find_program(WC_HOST_CXX NAMES c++ g++ REQUIRED)
  set(fontgen ${CMAKE_BINARY_DIR}/generated/fontgen-host)
  add_custom_command(OUTPUT ${fontgen}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
                     COMMAND ${WC_HOST_CXX} -std=c++20 -O1 -o ${fontgen}
                             ${CMAKE_SOURCE_DIR}/tools/fontgen/fontgen.cpp
                     DEPENDS ${CMAKE_SOURCE_DIR}/tools/fontgen/fontgen.cpp VERBATIM)
else()
  add_executable(fontgen ${CMAKE_SOURCE_DIR}/tools/fontgen/fontgen.cpp)
  set(fontgen fontgen)
endif()

set(fontgen_dir ${CMAKE_BINARY_DIR}/generated/fonts)
set(glyph_bits_source ${CMAKE_BINARY_DIR}/generated/glyph_bits.cpp)
set(gunzip ${CMAKE_SOURCE_DIR}/tools/fontgen/gunzip.cmake)
add_custom_command(
  OUTPUT ${glyph_bits_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${fontgen_dir}
  COMMAND ${CMAKE_COMMAND} -DIN=${font_8x16} -DOUT=${fontgen_dir}/8x16.psf -P ${gunzip}
  COMMAND ${CMAKE_COMMAND} -DIN=${font_8x8} -DOUT=${fontgen_dir}/8x8.psf -P ${gunzip}
  COMMAND ${CMAKE_COMMAND} -DIN=${font_8x8_extra} -DOUT=${fontgen_dir}/8x8_extra.psf -P ${gunzip}
  COMMAND ${fontgen} ${glyph_bits_source} ${fontgen_dir}/8x16.psf ${fontgen_dir}/8x8.psf ${fontgen_dir}/8x8_extra.psf
  DEPENDS ${fontgen} ${gunzip} ${font_8x16} ${font_8x8} ${font_8x8_extra}
  COMMENT "Generating glyph tables from the console fonts"
  VERBATIM)
add_custom_target(glyph_tables DEPENDS ${glyph_bits_source})
add_dependencies(wcdisplay glyph_tables)
target_sources(wcdisplay PRIVATE ${glyph_bits_source})
