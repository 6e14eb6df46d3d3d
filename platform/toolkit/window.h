// Windows and boxes: the stack of saved screen regions, framed boxes and
// text written in the say colour.
//
// Positions are (column,row) counted from 1 and rectangles
// (left,top)-(right,bottom), inclusive, as on the console. Parts of a
// rectangle outside the 80 x 25 screen are clipped.
#pragma once

#include <cstdint>
#include <string_view>

namespace vx {

// Frame codes of DrawBox. Add FrameExplode to draw the box growing from
// its centre, FrameShadow to lay a shadow under it.
namespace Frame {
constexpr int None = 0;    // edges drawn as blanks
constexpr int Single = 1;  // ┌─┐│└┘
constexpr int Double = 2;  // ╔═╗║╚╝
constexpr int Solid = 3;   // █ all round
constexpr int DoubleTop = 4;  // ╒═╕│╘╛ double top and bottom, single sides
constexpr int DoubleSide = 5; // ╓─╖║╙╜ single top and bottom, double sides
constexpr int Explode = 64;
constexpr int Shadow = 128;
}  // namespace Frame

// The attribute of shadow cells (dark grey on black).
constexpr uint8_t ShadowAttr = 8;

// Saves the screen region (characters and attributes) on the window
// stack. When the memory budget cannot hold the copy, "Insufficient
// Memory [PushWindow]" is shown on row 1 with error 217 (recorded, not
// fatal), a key is awaited, and an empty entry is pushed so that the
// matching PopWindow restores nothing.
void PushWindow(int left, int top, int right, int bottom);
// Restores the region saved by the matching PushWindow and drops it.
// With an empty stack a one-line message on row 1 waits for a key.
void PopWindow();
// Entries on the window stack (for callers that unwind and for tests).
int WindowDepth();

// Draws a frame on the rectangle's edges in the current say colour (or
// in attr), with the title centred on the top edge (cut to fit between
// the corners). clearInside blanks the inside in the same colour;
// otherwise the text inside (a menu written before the box) is kept.
// frame is a Frame code 0..5 plus Frame::Explode and/or Frame::Shadow:
// - Explode: boxes growing from the centre are drawn one step at a time
//   with Settings().explodeDelayMs between steps; the screen ends exactly
//   as DrawBox without Explode leaves it.
// - Shadow: attribute 8 on the row below the box (shifted two columns
//   right) and on the two columns to its right; the characters stay.
// An unknown frame number draws a single line.
void DrawBox(int left, int top, int right, int bottom, int frame, std::string_view title = {},
             bool clearInside = true);
void DrawBox(int left, int top, int right, int bottom, int frame, std::string_view title,
             bool clearInside, uint8_t attr);

// Writes text at (col,row) in the current say colour (clipped at the
// right edge of the screen).
void SayAt(int col, int row, std::string_view text);
void SayAt(int col, int row, std::string_view text, uint8_t attr);

}  // namespace vx
