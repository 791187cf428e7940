# Writes the copyright file OUT from CONFIGURED, the copyright file as
# configuring made it, once the program is linked: libgcc's software
# floating point (soft-fp), which the link puts in on some processors and
# not on others, is named, with its licence and that licence's text
# (SOFT_FP_LICENCE), only where the link map MAP shows it linked in, as the
# table COMPONENTS tells its members apart.
#   cmake -DCONFIGURED=file -DOUT=file -DMAP=stringa.map -DCOMPONENTS=linked_components.txt
#         -DSOFT_FP_LICENCE=file -P copyright_of_the_link.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/LinkedComponents.cmake)

set(STRINGA_SOFT_FP_LICENSE "")
set(STRINGA_SOFT_FP_COMMENT "")
set(STRINGA_SOFT_FP_TEXT "")
if(EXISTS "${MAP}")
  stringa_linked_components("${MAP}" "${COMPONENTS}" linked)
  if("libgcc-soft-fp" IN_LIST linked)
    set(STRINGA_SOFT_FP_LICENSE " and LGPL-2.1+ with soft-fp exception")
    set(STRINGA_SOFT_FP_COMMENT "
    In libgcc, its software floating point (from libgcc/soft-fp, shared
    with the GNU C Library) is under LGPL-2.1+ with the linking exception
    of its files (soft-fp exception).")
    file(READ "${SOFT_FP_LICENCE}" STRINGA_SOFT_FP_TEXT)
  endif()
endif()
configure_file("${CONFIGURED}" "${OUT}" @ONLY)
