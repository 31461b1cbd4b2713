# Imported targets of the cross-built dependencies: zlib from the MinGW packages,
# libpng, libjpeg, libdeflate, libtiff and libnetpbm from the prefix that scripts/deps builds.
set(QUORVEL_DEPS_PREFIX "" CACHE PATH "Prefix of the cross-built image libraries (scripts/deps)")

add_library(dep_zlib STATIC IMPORTED GLOBAL)
set_target_properties(dep_zlib PROPERTIES IMPORTED_LOCATION ${QUORVEL_MINGW_SYSROOT}/lib/libz.a)

if(QUORVEL_DEPS_PREFIX)
  foreach(dep png16 jpeg deflate tiff netpbm)
    add_library(dep_${dep} STATIC IMPORTED GLOBAL)
    set_target_properties(dep_${dep} PROPERTIES
      IMPORTED_LOCATION ${QUORVEL_DEPS_PREFIX}/lib/lib${dep}.a
      INTERFACE_INCLUDE_DIRECTORIES ${QUORVEL_DEPS_PREFIX}/include)
  endforeach()
  set_property(TARGET dep_png16 PROPERTY INTERFACE_LINK_LIBRARIES dep_zlib)
  set_property(TARGET dep_tiff PROPERTY INTERFACE_LINK_LIBRARIES dep_jpeg dep_deflate dep_zlib)
endif()
