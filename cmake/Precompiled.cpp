// The file the precompiled headers are built with (cmake/Ravn5.cmake).
