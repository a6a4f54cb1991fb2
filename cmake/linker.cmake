# Programs link with mold when it is installed: the test programs carry gRPC, GTK and the
# sanitizer runtimes, and the default linker spent more of a warm build on them than the
# compiler did. The Windows cross-build keeps its own linker, as mold writes no Windows programs.
include(CheckLinkerFlag)
option(VOXMERE_MOLD "Link with mold when it is installed" ON)
if(VOXMERE_MOLD AND NOT WIN32)
  find_program(VOXMERE_MOLD_PROGRAM NAMES ld.mold mold)
  if(VOXMERE_MOLD_PROGRAM)
    check_linker_flag(CXX -fuse-ld=mold VOXMERE_LINKER_TAKES_MOLD)
    if(VOXMERE_LINKER_TAKES_MOLD)
      add_link_options(-fuse-ld=mold)
    endif()
  endif()
endif()
