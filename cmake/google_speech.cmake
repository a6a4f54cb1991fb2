# The Google Speech back ends need gRPC and the generated code of the Speech protos. That code is
# compiled once, in its own uninstrumented build directory that every build of this checkout
# shares (build/, build-address/, build-thread/), and imported here as voxmere::google_speech_protos.
# Without gRPC or the fetched protos, and on Windows (no gRPC for MinGW), the two back ends are
# left out and the settings refuse their names.
set(VOXMERE_GOOGLE_SPEECH OFF CACHE INTERNAL "The Google Speech back ends are built in")
set(VOXMERE_SPEECH_PROTOS_BUILD_DIR ${PROJECT_SOURCE_DIR}/build-protos CACHE PATH
    "The shared build directory of the generated Google Speech code")
# The fuzz build (clang) leaves them out rather than reconfigure the shared directory.
if(NOT WIN32 AND NOT VOXMERE_FUZZ AND EXISTS ${VOXMERE_THIRD_PARTY_DIR}/google-cloud-speech-npm/build/protos)
  find_package(Protobuf)
  find_package(gRPC CONFIG)
endif()
if(Protobuf_FOUND AND gRPC_FOUND)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR}/cmake/google_speech_protos -B ${VOXMERE_SPEECH_PROTOS_BUILD_DIR}
            -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
            -DVOXMERE_THIRD_PARTY_DIR=${VOXMERE_THIRD_PARTY_DIR}
    RESULT_VARIABLE configured OUTPUT_QUIET)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "Could not configure the Google Speech protos in ${VOXMERE_SPEECH_PROTOS_BUILD_DIR}")
  endif()
  include(${VOXMERE_SPEECH_PROTOS_BUILD_DIR}/google-speech-protos-targets.cmake)
  get_target_property(speech_protos_library voxmere::google_speech_protos IMPORTED_LOCATION_RELEASE)
  # Built before anything that links it; up to date in a moment once one build has made it.
  add_custom_target(google_speech_protos_build
    COMMAND ${CMAKE_COMMAND} --build ${VOXMERE_SPEECH_PROTOS_BUILD_DIR}
    BYPRODUCTS ${speech_protos_library}
    COMMENT "Building the shared Google Speech protos in ${VOXMERE_SPEECH_PROTOS_BUILD_DIR}")
  add_dependencies(voxmere::google_speech_protos google_speech_protos_build)
  set_target_properties(voxmere::google_speech_protos PROPERTIES IMPORTED_GLOBAL TRUE
                                                                 MAP_IMPORTED_CONFIG_RELWITHDEBINFO Release
                                                                 MAP_IMPORTED_CONFIG_DEBUG Release)
  set(VOXMERE_GOOGLE_SPEECH ON CACHE INTERNAL "The Google Speech back ends are built in")
else()
  message(STATUS "Building without the Google Speech recognizers")
endif()
