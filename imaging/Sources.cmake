# The image library's sources, shared by the Windows build (CMakeLists.txt) and the
# native Linux build (native/CMakeLists.txt). The public interface (ImgApi.h, Errors.h,
# BaseTypes.h) stays at the root; every other file is in the folder of its concern. The
# folders are layered in this order:
#   base, io, palette, convert, resample, composite, dib, draw, readers and metadata
# A folder's files include the public headers and the folders before it, never one
# after it. readers/ and metadata/ stand side by side and include each other: the JPEG
# reader turns its image by the EXIF orientation, and the EXIF reader finds its block
# through the JPEG and TIFF readers.
set(IMAGING_SOURCES)
# base/: what every part of the library stands on: arrays, buffer views, exceptions, the
# error-first operation object, processor features, library globals, lookup tables,
# resolution, the worker pool and per-thread state, byte readers, wiping, and the
# platform seam (Platform.h, with *_win.cpp and *_posix.cpp twins below). May include
# only the public headers at the root.
list(APPEND IMAGING_SOURCES
  base/CpuFeatures.cpp
  base/LibraryGlobals.cpp
  base/LookupTables.cpp
  base/Resolution.cpp
  base/ThreadPool.cpp
  base/ThreadState.cpp
  base/Wipe.cpp
)
# io/: where the readers' bytes come from and where their pixels go: the data sources
# over files and memory with their img_ entries, the output-buffer allocators, and the
# row layout every reader delivers. May include base/.
list(APPEND IMAGING_SOURCES
  io/DataSourceApi.cpp
  io/FileSource.cpp
  io/MemorySource.cpp
  io/OutBufAllocator.cpp
  io/ReaderLayout.cpp
)
# palette/: palettes: the colour matcher that finds the nearest palette entry, the
# colour-tree and octree palette builders, the error-diffusion ditherer, and their
# quantise and dither drivers with the img_ entries. May include base/ and io/.
list(APPEND IMAGING_SOURCES
  palette/ColorMatch.cpp
  palette/Octree.cpp
  palette/Quantize.cpp
  palette/QuantizeDither.cpp
  palette/QuantizeDrivers.cpp
)
# convert/: pixels changed in place or copied into another form: rows and rectangles,
# bit depths, pixel formats and colour orders, gray conversion, the SIMD row routines,
# thresholding to 1 bit and right-angle turns. May include base/, io/ and palette/.
list(APPEND IMAGING_SOURCES
  convert/BitDepth.cpp
  convert/GrayConvert.cpp
  convert/ImgApiConvert.cpp
  convert/ImgRotate.cpp
  convert/ImgRotate1Bit.cpp
  convert/ImgUtil.cpp
  convert/PixelConvert.cpp
  convert/RowCopy.cpp
  convert/SIMDRows.cpp
  convert/Threshold.cpp
  convert/ThresholdRules.cpp
)
# resample/: images brought to another size: the resize dispatchers and their img_
# entries, nearest, bilinear, bicubic (with its SIMD kernels), decimating and palettised
# resizers, filter-kernel resampling and area averages. May include base/, io/, palette/
# and convert/.
list(APPEND IMAGING_SOURCES
  resample/AreaAverage.cpp
  resample/AreaAverageGray.cpp
  resample/BicubicSIMD.cpp
  resample/FilterKernels.cpp
  resample/FilterResize.cpp
  resample/ResizeApi.cpp
  resample/ResizeBicubic.cpp
  resample/ResizeBilinear.cpp
  resample/ResizeCommon.cpp
  resample/ResizeDecimate.cpp
  resample/ResizeDispatch.cpp
  resample/ResizeNearest.cpp
  resample/ResizePalettised.cpp
)
# composite/: one image laid onto another: the overlays of 8-bit, 16-bit and float
# images, masks and animation frames, and the SSE and AVX buffer operations (logical,
# arithmetic and blending) they run row by row. May include base/ to resample/.
list(APPEND IMAGING_SOURCES
  composite/Overlay.cpp
  composite/OverlayFloat.cpp
  composite/OverlayMask.cpp
  composite/OverlayTyped.cpp
  composite/SIMDLogicalBufBlendAVX.cpp
  composite/SIMDLogicalBufBlendSSE.cpp
)
# dib/: packed DIBs: building them from the library's buffers and reading their rows
# back, their img_ queries, and (Windows only, below) GDI device bitmaps, the drawing of
# images into device contexts and the scoped GDI owners. May include base/ to
# composite/.
list(APPEND IMAGING_SOURCES
  dib/Dib.cpp
  dib/DibApi.cpp
  dib/DibRows.cpp
)
# draw/: drawing into image buffers: solid fills and (Windows only, below) text rendered
# through GDI. May include base/ to dib/.
list(APPEND IMAGING_SOURCES
  draw/SolidFill.cpp
)
# readers/: the format readers (BMP, GIF, JPEG through libjpeg, PCD, PCX, PNG through
# libpng, PNM through libnetpbm, PSD, TGA, TIFF through libtiff, TLA with its cipher,
# WBMP, and metafiles through GDI below), format detection, the generic reader and the
# img_ entries of them all. May include base/ to draw/, and metadata/.
set(IMAGING_READER_SOURCES
  readers/BmpDib.cpp
  readers/BmpReader.cpp
  readers/BmpRle.cpp
  readers/FileType.cpp
  readers/GenericFormats.cpp
  readers/GenericFormatsRaster.cpp
  readers/GenericReader.cpp
  readers/GifAnimation.cpp
  readers/GifApi.cpp
  readers/GifDecoder.cpp
  readers/GifLzw.cpp
  readers/JpegOrientation.cpp
  readers/JpegReader.cpp
  readers/JpegSource.cpp
  readers/PcdReader.cpp
  readers/PcdResidual.cpp
  readers/PcxApi.cpp
  readers/PcxReader.cpp
  readers/PngDib.cpp
  readers/PngReader.cpp
  readers/PnmApi.cpp
  readers/PnmPipe.cpp
  readers/PnmReader.cpp
  readers/PsdApi.cpp
  readers/PsdReader.cpp
  readers/PsdResources.cpp
  readers/ReaderApi.cpp
  readers/RowOutput.cpp
  readers/TgaApi.cpp
  readers/TgaReader.cpp
  readers/TiffApi.cpp
  readers/TiffClaims.cpp
  readers/TiffDirectStrips.cpp
  readers/TiffLzw.cpp
  readers/TiffOrientation.cpp
  readers/TiffReader.cpp
  readers/TiffRGBA.cpp
  readers/TlaApi.cpp
  readers/TlaCipher.cpp
  readers/TlaDecoder.cpp
  readers/WbmpApi.cpp
  readers/WbmpReader.cpp
)
list(APPEND IMAGING_SOURCES ${IMAGING_READER_SOURCES})
# metadata/: EXIF: the block parser with its maker notes, the typed tags and their
# names, the EXIF fields of TIFF files, and the EXIF front end. May include base/ to
# draw/, and readers/.
list(APPEND IMAGING_SOURCES
  metadata/EXIFFromTIFF.cpp
  metadata/EXIFReader.cpp
  metadata/EXIFTagNames.cpp
  metadata/EXIFTags.cpp
  metadata/RawEXIFParse.cpp
  metadata/RawEXIFParseMakerNote.cpp
)
# Metafiles are played through GDI: the Windows build only. The PNM pipe has a POSIX
# twin.
set(IMAGING_READER_WIN_SOURCES readers/MetafileApi_win.cpp readers/MetafileReader_win.cpp readers/PnmPipe_win.cpp)

# The Windows side of the platform seam, and GDI drawing, which has no twin: the native
# build leaves it out.
set(IMAGING_WIN_SOURCES
  base/PlatformSystem_win.cpp
  base/PlatformThreads_win.cpp
  dib/DibDraw_win.cpp
  dib/DibDrawRGBA_win.cpp
  dib/DibGdi_win.cpp
  draw/TextDraw_win.cpp
  ${IMAGING_READER_WIN_SOURCES})
# The POSIX twins, for the native build.
set(IMAGING_POSIX_SOURCES base/PlatformSystem_posix.cpp base/PlatformThreads_posix.cpp readers/PnmPipe_posix.cpp)
list(TRANSFORM IMAGING_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM IMAGING_WIN_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM IMAGING_POSIX_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
