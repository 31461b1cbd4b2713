# The image library's tests, shared by the Windows build (CMakeLists.txt, under Wine)
# and the native Linux build (imaging/native, under the sanitizers).
set(IMAGING_TEST_SOURCES
  Buffers_test.cpp
  ColorMatch_test.cpp
  CpuFeatures_test.cpp
  DataSource_test.cpp
  Dib_test.cpp
  LibraryEnvironment.cpp
  OutBufAllocator_test.cpp
  PixelConvert_test.cpp
  RowUtils_test.cpp
  ScratchFiles.cpp
  SIMDBufBlend_test.cpp
  SIMDRows_test.cpp
  ThreadPool_test.cpp
  ThreadState_test.cpp
  Threshold_test.cpp
)
# Resizing, with its Python reference model run beside the tests.
list(APPEND IMAGING_TEST_SOURCES
  ReferenceModel.cpp
  Resize_test.cpp
  ResizeReference_test.cpp
)
# Drawing through GDI and checks with the host's image tools: the Windows build only.
set(IMAGING_WIN_TEST_SOURCES DibDraw_test.cpp DibTools_test.cpp)
list(TRANSFORM IMAGING_TEST_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM IMAGING_WIN_TEST_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
