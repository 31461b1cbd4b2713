// The EXIF name tables. Some names occur twice in a table (a TIFF/EP tag and its later
// EXIF number, or two generations of a maker's tag): each number keeps its own row.
#include "imaging/metadata/EXIFTagNames.h"

#include <algorithm>
#include <cstdio>

namespace VevArevoz {

namespace {

const ISEXIFTagNameRow kStandardNames[] = {
    {0x0001, "InteroperabilityIndex"}, {0x0002, "InteroperabilityVersion"}, {0x00FE, "NewSubfileType"},
    {0x00FF, "SubfileType"}, {0x0100, "ImageWidth"}, {0x0101, "ImageLength"}, {0x0102, "BitsPerSample"},
    {0x0103, "Compression"}, {0x0106, "PhotometricInterpretation"}, {0x010E, "ImageDescription"},
    {0x010F, "Make"}, {0x0110, "Model"}, {0x0111, "StripOffsets"}, {0x0112, "Orientation"},
    {0x0115, "SamplesPerPixel"}, {0x0116, "RowsPerStrip"}, {0x0117, "StripByteConunts"},
    {0x011A, "XResolution"}, {0x011B, "YResolution"}, {0x011C, "PlanarConfiguration"},
    {0x0128, "ResolutionUnit"}, {0x012D, "XferFn"}, {0x0131, "Software"}, {0x0132, "DateTime"},
    {0x013B, "Artist"}, {0x013D, "Predictor"}, {0x013E, "WhitePoint"}, {0x013F, "PrimaryChromaticities"},
    {0x0142, "TileWidth"}, {0x0143, "TileLength"}, {0x0144, "TileOffsets"}, {0x0145, "TileByteCounts"},
    {0x014A, "exifIFDs"}, {0x015B, "JPEGTables"}, {0x0201, "JpegIFOffset"}, {0x0202, "JpegIFByteCount"},
    {0x0211, "YCbCrCoefficients"}, {0x0212, "YCbCrSubSampling"}, {0x0213, "YCbCrPositioning"},
    {0x0214, "ReferenceBlackWhite"}, {0x1000, "RelatedImageFileFormat"}, {0x1001, "RelatedImageWidth"},
    {0x1002, "RelatedImageLength"}, {0x828D, "CFARepeatPatternDim"}, {0x828E, "CFAPattern"},
    {0x828F, "BatteryLevel"}, {0x8298, "Copyright"}, {0x829A, "ExposureTime"}, {0x829D, "FNumber"},
    {0x83BB, "IPTC/NAA"}, {0x8769, "EXIFOffset"}, {0x8773, "InterColorProfile"}, {0x8822, "ExposureProgram"},
    {0x8824, "SpectralSensitivity"}, {0x8825, "GPSOffset"}, {0x8827, "ISOSpeedRatings"}, {0x8828, "OECF"},
    {0x8829, "Interlace"}, {0x882A, "TimeZoneOffset"}, {0x882B, "SelfTimerMode"}, {0x9000, "ExifVersion"},
    {0x9003, "DateTimeOriginal"}, {0x9004, "DateTimeDigitized"}, {0x9101, "ComponentsConfiguration"},
    {0x9102, "CompressedBitsPerPixel"}, {0x9201, "ShutterSpeedValue"}, {0x9202, "ApertureValue"},
    {0x9203, "BrightnessValue"}, {0x9204, "ExposureBiasValue"}, {0x9205, "MaxApertureValue"},
    {0x9206, "SubjectDistance"}, {0x9207, "MeteringMode"}, {0x9208, "LightSource"}, {0x9209, "Flash"},
    {0x920A, "FocalLength"}, {0x920B, "FlashEnergy"}, {0x920C, "SpatialFrequencyResponse"}, {0x920D, "Noise"},
    {0x9211, "ImageNumber"}, {0x9212, "SecurityClassification"}, {0x9213, "ImageHistory"},
    {0x9214, "SubjectLocation"}, {0x9215, "ExposureIndex"}, {0x9216, "TIFF/EPStandardID"},
    {0x927C, "MakerNote"}, {0x9286, "UserComment"}, {0x9290, "SubsecTime"}, {0x9291, "SubsecTimeOriginal"},
    {0x9292, "SubsecTimeDigitized"}, {0x9C9B, "XP-Title"}, {0x9C9C, "XP-Comment"}, {0x9C9D, "XP-Author"},
    {0x9C9E, "XP-Keywords"}, {0x9C9F, "XP-Subject"}, {0xA000, "FlashPixVersion"}, {0xA001, "ColorSpace"},
    {0xA002, "ExifImageWidth"}, {0xA003, "ExifImageHeight"}, {0xA004, "RelatedSoundFile"},
    {0xA005, "ExifInteroperabilityOffset"}, {0xA20B, "FlashEnergy"}, {0xA20C, "SpatialFrequencyResponse"},
    {0xA20E, "FocalPlaneXResolution"}, {0xA20F, "FocalPlaneYResolution"},
    {0xA210, "FocalPlaneResolutionUnit"}, {0xA214, "SubjectLocation"}, {0xA215, "ExposureIndex"},
    {0xA217, "SensingMethod"}, {0xA300, "FileSource"}, {0xA301, "SceneType"}, {0xA302, "CFAPattern"},
};

const ISEXIFTagNameRow kGPSNames[] = {
    {0x0000, "GPSVersionID"}, {0x0001, "GPSLatitudeRef"}, {0x0002, "GPSLatitude"},
    {0x0003, "GPSLongitudeRef"}, {0x0004, "GPSLongitude"}, {0x0005, "GPSAltitudeRef"},
    {0x0006, "GPSAltitude"}, {0x0007, "GPSTimeStamp"}, {0x0008, "GPSSatellites"}, {0x0009, "GPSStatus"},
    {0x000A, "GPSMeasureMode"}, {0x000B, "GPSDOP"}, {0x000C, "GPSSpeedRef"}, {0x000D, "GPSSpeed"},
    {0x000E, "GPSTrackRef"}, {0x000F, "GPSTrack"}, {0x0010, "GPSImgDirectionRef"},
    {0x0011, "GPSImgDirection"}, {0x0012, "GPSMapDatum"}, {0x0013, "GPSDestLatitudeRef"},
    {0x0014, "GPSDestLatitude"}, {0x0015, "GPSDestLongitudeRef"}, {0x0016, "GPSDestLongitude"},
    {0x0017, "GPSDestBearingRef"}, {0x0018, "GPSDestBearing"}, {0x0019, "GPSDestDistanceRef"},
    {0x001A, "GPSDestDistance"}, {0x001B, "GPSProcessingMethod"}, {0x001C, "GPSAreaInformation"},
    {0x001D, "GPSDateStamp"}, {0x001E, "GPSDifferential"},
};

const ISEXIFTagNameRow kCanonNames[] = {
    {0x0001, "CanonCameraSettings"}, {0x0002, "CanonFocalLength"}, {0x0003, "CanonFlashInfo"},
    {0x0004, "CanonShotInfo"}, {0x0005, "CanonPanorama"}, {0x0006, "CanonImageType"},
    {0x0007, "CanonFirmwareVersion"}, {0x0008, "FileNumber"}, {0x0009, "OwnerName"}, {0x000A, "ColorInfoD30"},
    {0x000C, "SerialNumber"}, {0x000D, "CanonCameraInfo"}, {0x000E, "CanonFileLength"},
    {0x000F, "CustomFunctions1D"}, {0x0010, "CanonModelID"}, {0x0012, "CanonPictureInfo"},
    {0x0015, "SerialNumberFormat"}, {0x0083, "OriginalDecisionData"}, {0x0090, "CustomFunctions1D"},
    {0x0091, "PersonalFunctions"}, {0x0092, "PersonalFunctionValues"}, {0x0093, "CanonFileInfo"},
    {0x0094, "AFPointsUsed1D"}, {0x0095, "LensType"}, {0x0096, "InternalSerialNumber"},
    {0x0097, "DustRemovalData"}, {0x00A0, "ProccessingInfo"}, {0x00A1, "ToneCurveTable"},
    {0x00A2, "SharpnessTable"}, {0x00A3, "SharpnessFreqTable"}, {0x00A4, "WhiteBalanceTable"},
    {0x00A9, "ColorBalance"}, {0x00AE, "ColorTemperature"}, {0x00B0, "CanonFlags"}, {0x00B1, "ModifiedInfo"},
    {0x00B2, "ToneCurveMatching"}, {0x00B3, "WhiteBalanceMatching"}, {0x00B4, "ColorSpace"},
    {0x00B6, "PreviewImageInfo"}, {0x00E0, "SensorInfo"}, {0x4001, "ColorBalance1"}, {0x4003, "ColorInfo"},
};

const ISEXIFTagNameRow kNikon2Names[] = {
    {0x0003, "Quality"}, {0x0004, "Color Mode"}, {0x0005, "Image Adjustment"}, {0x0006, "CCD Sensitivity"},
    {0x0007, "White balance"}, {0x0008, "Focus"}, {0x000A, "Digital Zoom"}, {0x000B, "Converter"},
};

const ISEXIFTagNameRow kNikon3Names[] = {
    {0x0001, "FirmwareVersion"}, {0x0002, "ISO"}, {0x0003, "ColorMode"}, {0x0004, "Quality"},
    {0x0005, "WhiteBalance"}, {0x0006, "Sharpness"}, {0x0007, "FocusMode"}, {0x0008, "FlashSetting"},
    {0x0009, "FlashType"}, {0x000B, "WhiteBalanceFineTune"}, {0x000C, "ColorBalance1"},
    {0x000D, "ProgramShift"}, {0x000E, "ExposureDifference"}, {0x000F, "ISOSelection"}, {0x0010, "DataDump"},
    {0x0011, "NikonPreview"}, {0x0012, "FlashExposureComp"}, {0x0013, "ISOSetting"},
    {0x0016, "ImageBoundary"}, {0x0018, "FlashExposureBracketValue"}, {0x0019, "ExposureBracketValue"},
    {0x001A, "ImageProcessing"}, {0x001B, "CropHiSpeed"}, {0x001D, "SerialNumber"}, {0x001E, "ColorSpace"},
    {0x0020, "ImageAuthentication"}, {0x0080, "ImageAdjustment"}, {0x0081, "ToneComp"},
    {0x0082, "AuxiliaryLens"}, {0x0083, "LensType"}, {0x0084, "Lens"}, {0x0085, "ManualFocusDistance"},
    {0x0086, "DigitalZoom"}, {0x0087, "FlashMode"}, {0x0088, "AFInfo"}, {0x0089, "ShootingMode"},
    {0x008A, "AutoBracketRelease"}, {0x008B, "LensFStops"}, {0x008C, "NEFCurve1"}, {0x008D, "ColorHue"},
    {0x008F, "SceneMode"}, {0x0090, "LightSource"}, {0x0092, "HueAdjustment"}, {0x0094, "Saturation"},
    {0x0095, "NoiseReduction"}, {0x0096, "NEFCurve2"}, {0x0097, "ColorBalance"}, {0x0098, "LensData"},
    {0x0099, "RawImageCenter"}, {0x009A, "SensorPixelSize"}, {0x00A0, "SerialNumber"},
    {0x00A2, "ImageDataSize"}, {0x00A5, "ImageCount"}, {0x00A6, "DeletedImageCount"},
    {0x00A7, "ShutterCount"}, {0x00A9, "ImageOptimization"}, {0x00AA, "Saturation"}, {0x00AB, "VariProgram"},
    {0x00AC, "ImageStabilization"}, {0x00AD, "AFResponse"}, {0x00B1, "HighISONoiseReduction"},
    {0x0E00, "PrintIM"}, {0x0E01, "NikonCaptureData"}, {0x0E09, "NikonCaptureVersion"},
    {0x0E0E, "NikonCaptureOffsets"},
};

const ISEXIFTagNameRow kFujiNames[] = {
    {0x0000, "Version"}, {0x0010, "InternalSerialNumber"}, {0x1000, "Quality"}, {0x1001, "Sharpness"},
    {0x1002, "WhiteBalance"}, {0x1003, "Saturation"}, {0x1004, "Contrast"}, {0x1010, "FujiFlashMode"},
    {0x1011, "FlashStrength"}, {0x1020, "Macro"}, {0x1021, "FocusMode"}, {0x1023, "FocusPixel"},
    {0x1030, "SlowSync"}, {0x1031, "PictureMode"}, {0x1100, "AutoBracketing"}, {0x1101, "SequenceNumber"},
    {0x1210, "ColorMode"}, {0x1300, "BlurWarning"}, {0x1301, "FocusWarning"}, {0x1302, "ExposureWarning"},
    {0x1400, "DynamicRange"}, {0x1401, "FilmMode"}, {0x1402, "DynamicRangeSetting"},
    {0x1403, "DevelopmentDynamicRange"}, {0x1404, "MinFocalLength"}, {0x1405, "MaxFocalLength"},
    {0x1406, "MaxApertureAtMinFocal"}, {0x1407, "MaxApertureAtMaxFocal"}, {0x8000, "FileSource"},
    {0x8002, "OrderNumber"}, {0x8003, "FrameNumber"},
};

const ISEXIFTagNameRow kOlympusNames[] = {
    {0x0000, "MakerNoteVersion"}, {0x0001, "MinoltaCameraSettingsOld"}, {0x0003, "MinoltaCameraSettings"},
    {0x0040, "CompressedImageSize"}, {0x0081, "PreviewImageData"}, {0x0088, "PreviewImageStart"},
    {0x0089, "PreviewImageLength"}, {0x0100, "ThumbnailImage"}, {0x0101, "ColorMode"},
    {0x0102, "MinoltaQuality"}, {0x0103, "MinoltaQuality"}, {0x0200, "SpecialMode"}, {0x0201, "Quality"},
    {0x0202, "Macro"}, {0x0203, "BWMode"}, {0x0204, "DigitalZoom"}, {0x0205, "FocalPlaneDiagonal"},
    {0x0206, "LensDistortionParams"}, {0x0207, "CameraType"}, {0x0208, "TextInfo"}, {0x0209, "CameraID"},
    {0x020B, "EpsonImageWidth"}, {0x020C, "EpsonImageHeight"}, {0x020D, "EpsonSoftware"},
    {0x0300, "PreCaptureFrames"}, {0x0302, "OneTouchWB"}, {0x0404, "SerialNumber"}, {0x0E00, "PrintIM"},
    {0x0F00, "DataDump"}, {0x0F01, "DataDump2"}, {0x1000, "ShutterSpeedValue"}, {0x1001, "ISOValue"},
    {0x1002, "ApertureValue"}, {0x1003, "BrightnessValue"}, {0x1004, "FlashMode"}, {0x1005, "FlashDevice"},
    {0x1006, "ExposureCompensation"}, {0x1007, "SensorTemperature"}, {0x1008, "LensTemperature"},
    {0x100B, "FocusMode"}, {0x100C, "ManualFocusDistance"}, {0x100D, "ZoomStepCount"},
    {0x100E, "FocusStepCount"}, {0x100F, "Sharpness"}, {0x1010, "FlashChargeLevel"}, {0x1011, "ColorMatrix"},
    {0x1012, "BlackLevel"}, {0x1015, "WBMode"}, {0x1017, "RedBalance"}, {0x1018, "BlueBalance"},
    {0x101A, "SerialNumber"}, {0x1023, "FlashExposureComp"}, {0x1026, "ExternalFlashBounce"},
    {0x1027, "ExternalFlashZoom"}, {0x1028, "ExternalFlashMode"}, {0x1029, "Contrast"},
    {0x102A, "SharpnessFactor"}, {0x102B, "ColorControl"}, {0x102C, "ValidBits"}, {0x102D, "CoringFilter"},
    {0x102E, "OlympusImageWidth"}, {0x102F, "OlympusImageHeight"}, {0x1034, "CompressionRatio"},
    {0x1035, "PreviewImageValid"}, {0x1036, "PreviewImageStart"}, {0x1037, "PreviewImageLength"},
    {0x1039, "CCDScanMode"}, {0x103A, "NoiseReduction"}, {0x103B, "InfinityLensStep"},
    {0x103C, "NearLensStep"},
};

const ISEXIFTagNameRow kCasio8Names[] = {
    {0x0001, "RecordingMode"}, {0x0002, "Quality"}, {0x0003, "Focusing Mode"}, {0x0004, "Flash Mode"},
    {0x0005, "Flash Intensity"}, {0x0006, "Object distance"}, {0x0007, "White Balance"},
    {0x000A, "Digital Zoom"}, {0x000B, "Sharpness"}, {0x000C, "Contrast"}, {0x000D, "Saturation"},
    {0x0014, "CCD Sensitivity"}, {0x0016, "Enhancement"}, {0x0017, "Filter"}, {0x0018, "AFPoint"},
    {0x0019, "FlashIntensity"}, {0x0E00, "Print Image Matching"},
};

const ISEXIFTagNameRow kCasio9Names[] = {
    {0x0002, "PreviewImageSize"}, {0x0003, "PreviewImageLength"}, {0x0004, "PreviewImageStart"},
    {0x0008, "QualityMode"}, {0x0009, "CasioImageSize"}, {0x000D, "FocusMode"}, {0x0014, "ISO"},
    {0x0019, "WhiteBalance"}, {0x001D, "FocalLength"}, {0x001F, "Saturation"}, {0x0020, "Contrast"},
    {0x0021, "Sharpness"}, {0x0E00, "Print Image Matching"}, {0x2001, "FirmwareDate"},
    {0x2011, "WhiteBalanceBias"}, {0x2012, "WhiteBalance"}, {0x2022, "ObjectDistance"},
    {0x2034, "FlashDistance"}, {0x3000, "RecordMode"}, {0x3001, "SelfTimer"}, {0x3002, "Quality"},
    {0x3003, "FocusMode"}, {0x3006, "TimeZone"}, {0x3007, "BestShotMode"}, {0x3008, "AutoISO"},
    {0x3011, "Sharpness"}, {0x3012, "Contrast"}, {0x3013, "Saturation"}, {0x3014, "CCD ISO Sensitivity"},
    {0x3015, "ColorMode"}, {0x3016, "Enhancement"}, {0x3017, "Filter"}, {0x301C, "SequenceNumber"},
    {0x301D, "BracketSequence"}, {0x3020, "ImageStabilization"},
};
template <size_t N>
constexpr ISEXIFTagNameTable Table(const ISEXIFTagNameRow (&rows)[N], const char* prefix)
{
    return {rows, N, prefix};
}

const ISEXIFTagNameTable kStandardTable = Table(kStandardNames, "");
const ISEXIFTagNameTable kGPSTable = Table(kGPSNames, "GPS");
const ISEXIFTagNameTable kCanonTable = Table(kCanonNames, "Canon");
const ISEXIFTagNameTable kNikon2Table = Table(kNikon2Names, "Nikon");
const ISEXIFTagNameTable kNikon3Table = Table(kNikon3Names, "Nikon");
const ISEXIFTagNameTable kFujiTable = Table(kFujiNames, "Fuji");
const ISEXIFTagNameTable kOlympusTable = Table(kOlympusNames, "Olympus");
const ISEXIFTagNameTable kCasio8Table = Table(kCasio8Names, "Casio");
const ISEXIFTagNameTable kCasio9Table = Table(kCasio9Names, "Casio");

} // namespace

const ISEXIFTagNameTable* ISEXIFNameTable(int kind, int maker)
{
    if (kind == kISEXIFKindGPS)
        return &kGPSTable;
    if (kind != kISEXIFKindMakerNote)
        return &kStandardTable;
    switch (maker) {
    case kISEXIFMakerCanon:
        return &kCanonTable;
    case kISEXIFMakerNikon:
        return &kNikon2Table;
    case kISEXIFMakerNikonNew:
        return &kNikon3Table;
    case kISEXIFMakerFuji:
        return &kFujiTable;
    case kISEXIFMakerOlympus:
        return &kOlympusTable;
    case kISEXIFMakerCasio:
        return &kCasio8Table;
    case kISEXIFMakerCasioNew:
        return &kCasio9Table;
    default:
        return nullptr;
    }
}

std::string ISEXIFTagName(WORD tag, int kind, int maker)
{
    const ISEXIFTagNameTable* table = ISEXIFNameTable(kind, maker);
    if (!table)
        return {};
    const ISEXIFTagNameRow* end = table->rows + table->count;
    const ISEXIFTagNameRow* row =
        std::lower_bound(table->rows, end, tag, [](const ISEXIFTagNameRow& r, WORD t) { return r.tag < t; });
    if (row != end && row->tag == tag)
        return row->name;
    char text[99];
    std::snprintf(text, sizeof text, "%s Unknown Tag 0x%04X", table->unknownPrefix, static_cast<unsigned>(tag));
    return text;
}

} // namespace VevArevoz
