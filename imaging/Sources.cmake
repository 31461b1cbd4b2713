# The image library's sources, shared by the Windows build (CMakeLists.txt) and the
# native Linux build (native/CMakeLists.txt).
set(IMAGING_SOURCES
  BitDepth.cpp
  ColorMatch.cpp
  CpuFeatures.cpp
  DataSourceApi.cpp
  Dib.cpp
  DibApi.cpp
  DibRows.cpp
  FileSource.cpp
  GrayConvert.cpp
  ImgUtil.cpp
  LibraryGlobals.cpp
  LookupTables.cpp
  MemorySource.cpp
  OutBufAllocator.cpp
  PixelConvert.cpp
  Resolution.cpp
  RowCopy.cpp
  SIMDLogicalBufBlendSSE.cpp
  SIMDRows.cpp
  ThreadPool.cpp
  ThreadState.cpp
  Threshold.cpp
  ThresholdRules.cpp
)
# Resizing.
list(APPEND IMAGING_SOURCES
  BicubicSIMD.cpp
  ResizeApi.cpp
  ResizeBicubic.cpp
  ResizeBilinear.cpp
  ResizeCommon.cpp
  ResizeDecimate.cpp
  ResizeDispatch.cpp
  ResizeNearest.cpp
  ResizePalettised.cpp
)
# GDI drawing has no twin: the native build leaves it out.
set(IMAGING_WIN_SOURCES DibDraw_win.cpp DibGdi_win.cpp PlatformSystem_win.cpp PlatformThreads_win.cpp)
set(IMAGING_POSIX_SOURCES PlatformSystem_posix.cpp PlatformThreads_posix.cpp)
list(TRANSFORM IMAGING_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM IMAGING_WIN_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM IMAGING_POSIX_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
