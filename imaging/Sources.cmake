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
  ImgRotate.cpp
  ImgRotate1Bit.cpp
  ImgUtil.cpp
  LibraryGlobals.cpp
  LookupTables.cpp
  MemorySource.cpp
  OutBufAllocator.cpp
  Overlay.cpp
  OverlayFloat.cpp
  OverlayMask.cpp
  OverlayTyped.cpp
  PixelConvert.cpp
  Resolution.cpp
  RowCopy.cpp
  SIMDLogicalBufBlendAVX.cpp
  SIMDLogicalBufBlendSSE.cpp
  SIMDRows.cpp
  SolidFill.cpp
  ThreadPool.cpp
  ThreadState.cpp
  Threshold.cpp
  ThresholdRules.cpp
)
# GDI drawing has no twin: the native build leaves it out.
set(IMAGING_WIN_SOURCES DibDraw_win.cpp DibGdi_win.cpp PlatformSystem_win.cpp PlatformThreads_win.cpp)
set(IMAGING_POSIX_SOURCES PlatformSystem_posix.cpp PlatformThreads_posix.cpp)
list(TRANSFORM IMAGING_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM IMAGING_WIN_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM IMAGING_POSIX_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
