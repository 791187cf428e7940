# What `cmake --install` runs for a build that installs only this file.
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/bin" TYPE FILE FILES "${CMAKE_CURRENT_LIST_DIR}/cmake_install.cmake")
