// Compiles the shared precompiled headers (see havoc_pch in Havoc.cmake); holds no code.
