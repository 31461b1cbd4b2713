// The GIF animation: the whole file decoded once into 8-bit frames
// (ISGIFParseAnimation), then composed frame by frame onto a canvas of the logical
// screen's size (ISGIFNextFrame), each frame drawn at its place through its palette
// and its transparent index, then disposed of as it asks (2: its rectangle cleared to
// the background colour at alpha 0, transparent; 3: the canvas put back as it was
// before the frame). Canvas pixels are R, G, B, A; the canvas starts fully transparent
// black.
//
// A renderer owns its frames' pixels, the frame list and both canvases, and needs
// nothing of the file once built; it is driven by one thread at a time. The pixels
// and canvases are zeroed before they are released.
#pragma once

#include "imaging/BaseTypes.h"

#include <vector>

namespace VevArevoz {

class CISIO;
class ISGIFDecoder;

// One decoded image of the file.
struct ISGIFFrame {
    int index;         // order in the file, from 0
    BYTE* pixels;      // width x height indices, top-down, global memory
    UINT width;
    UINT height;
    UINT left;
    UINT top;
    UINT delay;        // hundredths of a second; 0 without a control block
    BYTE disposal;     // 0-7 as stored
    BYTE userInput;    // as stored; nothing reads it
    BYTE ownPalette;   // 1 when the colours come from the frame's own table
    BYTE interlaced;
    int transparent;   // -1 without transparency
    RGBQUAD palette[256];
};

struct ISAnimatedGIFRenderer {
    UINT loopsCompleted = 0;
    UINT currentFrame = 0;
    BYTE* canvas = nullptr;      // screenWidth x screenHeight x 4 bytes
    BYTE* savedCanvas = nullptr; // the canvas before a frame of disposal 3
    std::vector<ISGIFFrame> frames;
    UINT frameCount = 0;
    UINT screenWidth = 0;
    UINT screenHeight = 0;
    UINT loopCount = 0; // 0 repeats for ever; N shows the animation N times
    BYTE background = 0;
    RGBQUAD palette[256] = {}; // the global table (zeros without one)
};

// Frees and zeroes the pixels of every frame and empties the list.
void ISGIFResetFrames(std::vector<ISGIFFrame>& frames);
// Frees the renderer with everything it owns; null: nothing.
void ISGIFReleaseRenderer(ISAnimatedGIFRenderer* renderer);

// Reads the whole file from the source's current position; the screen size goes to
// the outputs (either may be null). Null with the code in `gif.error` on failure: 8
// for a version other than 87a and 89a, 12 for bad data or a file without images,
// 3 when the source ends before the trailer, 1 without memory, 14 cancelled.
ISAnimatedGIFRenderer* ISGIFParseAnimation(ISGIFDecoder& gif, CISIO* source, int* width, int* height);

// Composes the current frame, copies the canvas into `target` (screen width x height
// x 4 bytes) with the frame's delay, disposes of the frame and moves on. FALSE with 79
// in `gif.error` when the animation has ended: with flag 1 after the last frame (the
// position stays there), else after the last loop of the file's loop count (the
// position is back at the first frame).
BOOL ISGIFNextFrame(ISGIFDecoder& gif, ISAnimatedGIFRenderer* renderer, BYTE* target, int* delay, DWORD flags);

} // namespace VevArevoz
