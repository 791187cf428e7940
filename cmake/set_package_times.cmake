# Run by cpack before it packs: gives every file and folder to be packed
# the one time that the build chose (CPACK_STRINGA_SOURCE_DATE_EPOCH).
file(GLOB_RECURSE entries LIST_DIRECTORIES TRUE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
if(entries)
  execute_process(COMMAND touch -h -d "@${CPACK_STRINGA_SOURCE_DATE_EPOCH}" ${entries} COMMAND_ERROR_IS_FATAL ANY)
endif()
