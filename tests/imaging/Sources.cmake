# The image library's tests, shared by the Windows build (CMakeLists.txt, under Wine)
# and the native Linux build (imaging/native, under the sanitizers).
set(IMAGING_TEST_SOURCES
  AllocationWatch.cpp
  AreaAverage_test.cpp
  BmpReader_test.cpp
  Buffers_test.cpp
  ColorMatch_test.cpp
  CpuFeatures_test.cpp
  DataSource_test.cpp
  Dib_test.cpp
  EXIFFromTIFF_test.cpp
  EXIFReader_test.cpp
  EXIFTagNames_test.cpp
  EXIFTags_test.cpp
  FileType_test.cpp
  FilterResize_test.cpp
  GenericReader_test.cpp
  GifAnimation_test.cpp
  GifReader_test.cpp
  HostImages.cpp
  ImgApiConvert_test.cpp
  ImgRotate_test.cpp
  JpegReader_test.cpp
  LibraryEnvironment.cpp
  OutBufAllocator_test.cpp
  OutsideImages_test.cpp
  Overlay_test.cpp
  OverlayBlend_test.cpp
  OverlayMask_test.cpp
  PcdReader_test.cpp
  PcxReader_test.cpp
  PixelConvert_test.cpp
  PngReader_test.cpp
  PnmReader_test.cpp
  PsdReader_test.cpp
  Quantize_test.cpp
  RawEXIFParse_test.cpp
  ReferenceModel.cpp
  RowUtils_test.cpp
  ScratchFiles.cpp
  SIMDBufBlend_test.cpp
  SIMDRows_test.cpp
  SolidFill_test.cpp
  TgaReader_test.cpp
  ThreadPool_test.cpp
  ThreadState_test.cpp
  TiffLzw_test.cpp
  TiffLzwReference_test.cpp
  TiffReader_test.cpp
  Threshold_test.cpp
  TlaReader_test.cpp
)
# Resizing, with its Python reference model run beside the tests.
list(APPEND IMAGING_TEST_SOURCES
  Resize_test.cpp
  ResizeReference_test.cpp
)
# Drawing and metafiles through GDI, and checks with the host's image tools: the
# Windows build only.
set(IMAGING_WIN_TEST_SOURCES DibDraw_test.cpp DibTools_test.cpp EXIFTools_test.cpp FilterResizeReference_test.cpp
  TextDraw_test.cpp
  MetafileReader_test.cpp QuantizeReference_test.cpp)
list(TRANSFORM IMAGING_TEST_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM IMAGING_WIN_TEST_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
