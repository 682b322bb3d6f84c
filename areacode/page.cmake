# The reverse-geocoding page and what it needs: Leaflet from Debian, and the municipal code
# table of the national reverse geocoder (国土地理院, BSD-2-Clause) as a script.
set(VARNELO_LEAFLET_DIR /usr/share/javascript/leaflet)
if(NOT EXISTS ${VARNELO_LEAFLET_DIR}/leaflet.js)
  message(FATAL_ERROR "Leaflet is missing: run scripts/setup (package libjs-leaflet)")
endif()
set(muni_tsv ${CMAKE_CURRENT_LIST_DIR}/page/muni.tsv)
set(muni_js ${CMAKE_BINARY_DIR}/generated/muni.js)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${muni_tsv})
file(STRINGS ${muni_tsv} muni_lines ENCODING UTF-8)
list(REMOVE_AT muni_lines 0)
set(muni "// Municipal codes: 国土地理院 (Geospatial Information Authority of Japan), BSD-2-Clause.\n")
string(APPEND muni "var MUNI = {\n")
foreach(line IN LISTS muni_lines)
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 code)
  list(GET fields 1 pref)
  list(GET fields 2 name)
  string(APPEND muni "\"${code}\":[\"${pref}\",\"${name}\"],\n")
endforeach()
string(APPEND muni "};\n")
file(CONFIGURE OUTPUT ${muni_js} CONTENT "${muni}" @ONLY)

set(VARNELO_PAGE_FILES
  ${CMAKE_CURRENT_LIST_DIR}/page/PosToAddress.html
  ${VARNELO_LEAFLET_DIR}/leaflet.js
  ${VARNELO_LEAFLET_DIR}/leaflet.css
  ${muni_js})
# Read by app/, a sibling folder, when this runs inside areacode/.
if(NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL CMAKE_SOURCE_DIR)
  set(VARNELO_PAGE_FILES ${VARNELO_PAGE_FILES} PARENT_SCOPE)
endif()
