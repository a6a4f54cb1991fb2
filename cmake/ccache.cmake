# Compiles go through ccache when it is installed, so that a fresh clone on a machine that has
# built the same sources before (CI, a second checkout) compiles almost nothing. Without ccache
# the build is the same, only slower.
# The launcher makes the checkout root ccache's base directory: paths under it are hashed
# relative to it, so hits do not depend on the clone's folder. It also keeps the working
# directory out of the hash, and the debug information names paths relative to the checkout, so
# that the RelWithDebInfo builds (sanitizers, fuzzing) hit as well.
option(VOXMERE_CCACHE "Compile through ccache when it is installed" ON)
if(VOXMERE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(VOXMERE_CCACHE_PROGRAM ccache)
  if(VOXMERE_CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/ccache-launcher)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/ccache-launcher)
    add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
  endif()
endif()
