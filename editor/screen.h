// The view: text area, status line, ruler, cursor shape and redrawing.
// Every drawing routine does nothing while drawing is suppressed
// (Modes::suppressed), so a compound command draws once at its end.
#pragma once

#include <cstdint>
#include <string>

#include "editor/state.h"

namespace vx::editor {

// Recomputes the text area of the window in use from its corners, its
// border and the status and ruler modes.
void ComputeTextArea(EditWindow& w, bool status, bool ruler);

uint8_t PairAttr(Pair p);

// The status line as a string before it is cut to the width.
std::string StatusText();
void DrawStatusLine();
// Rewrites only the line number (column 19) and column (column 29).
void DrawStatusPosition();

// The 254-character ruler: dots with a digit every ten columns.
const std::string& RulerText();
void DrawRuler();

void DrawBorder();
void ClearTextArea();
// Draws text row `row` (1..height) with the line it shows.
void DrawTextRow(int row);
void RedrawCurrentLine();
// Hides the cursor, draws the ruler and every text row, restores it.
void Redraw();

// One-row scrolls of the text area: the view moves down one line (new
// line at the bottom) or up one line (new line at the top). Fall back
// to a full redraw when a marked block lies near the cursor.
void ScrollViewForward();
void ScrollViewBack();

// Cursor shape by insert mode; placing the hardware cursor.
void SetEditCursorShape();
void HideEditCursor();
void PlaceCursor();

// Moves the cursor to text column col (1..255), scrolling horizontally
// so it stays inside the text area; redraws when the view moved.
void MoveToColumn(int col);
// Column, screen column and first shown column to 1 (redraws when the
// view was scrolled).
void ReturnToColumnOne();

// The first document line shown (current line - cursor row + 1).
int FirstShownLine();

}  // namespace vx::editor
