# Gives every file and folder under a folder the mode that an install gives
# every user, whatever the packing user's umask (folders and programs 0755,
# other files 0644), and one time. Run by cpack before it packs, on what it
# is about to pack, with the build's time (CPACK_STRINGA_SOURCE_DATE_EPOCH);
# included by other packing scripts for stringa_prepare_entries().

function(stringa_prepare_entries folder epoch)
  foreach(kind "-type;d;-exec;chmod;0755" "-type;f;-perm;/111;-exec;chmod;0755"
               "-type;f;!;-perm;/111;-exec;chmod;0644")
    execute_process(COMMAND find "${folder}" ${kind} {} + COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  execute_process(COMMAND find "${folder}" -exec touch -h -d "@${epoch}" {} + COMMAND_ERROR_IS_FATAL ANY)
endfunction()

if(CPACK_TEMPORARY_INSTALL_DIRECTORY AND NOT CPACK_PACKAGE_FILES)
  stringa_prepare_entries("${CPACK_TEMPORARY_INSTALL_DIRECTORY}" ${CPACK_STRINGA_SOURCE_DATE_EPOCH})
endif()
