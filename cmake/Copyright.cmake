# The copyright line, whose one home is LICENSE: every text that ships takes
# it from there (README.txt, the Debian copyright file, the exe's
# LegalCopyright), and a test holds README.md to it.
#   STRINGA_COPYRIGHT          "Copyright (c) <years> <holders>", as LICENSE has it
#   STRINGA_COPYRIGHT_HOLDERS  "<years> <holders>", as DEP-5's Copyright field gives it
#   STRINGA_LICENSE_TEXT       LICENSE's text after its copyright line, as a
#                              DEP-5 License paragraph continues it: each line
#                              indented one space, a blank line as " ."
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(REPLACE "\r\n" "\n" license_text "${license_text}")
if(NOT license_text MATCHES "(^|\n)(Copyright \\(c\\) ([^\n]+))\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) <years> <holders>' followed by a blank line and "
                      "the licence's terms, from which the texts that ship take their copyright")
endif()
set(STRINGA_COPYRIGHT "${CMAKE_MATCH_2}")
set(STRINGA_COPYRIGHT_HOLDERS "${CMAKE_MATCH_3}")
set(terms "${CMAKE_MATCH_4}")
# Twice: of blank lines in a row, one pass marks every other one.
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " STRINGA_LICENSE_TEXT " ${terms}")
