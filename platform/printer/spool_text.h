// What a spooler gets of a print job. A parallel-port printer of the PC
// read code page 437 and the printer codes of the forms and documents; a
// spooler (`lp`) hands the job to filters that read UTF-8 text and know
// no printer codes, and print an escape sequence as garbage. So a
// spooled job is UTF-8 text: each text byte becomes its PC glyph (box
// drawing, accents, shades); line ends (CR, LF) and form feeds stay; a
// tab becomes the blanks up to the next multiple of 8 columns; every
// other control byte (ESC, BEL, the one-byte print codes a document
// holds) and every byte of a printer-code string is left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// How printer bytes are written out.
enum class PrintCharset {
  Cp437,  // the bytes as they are, printer codes included
  Utf8,   // converted as above
};

// What a byte of a job is: text, or part of a printer-code string.
enum class PrintByte { Text, Code };

// The charset VENDALUX_PRINT_CHARSET chooses ("cp437", "utf-8" or
// "utf8", in any case); `fallback` when it is unset or says neither.
PrintCharset PrintCharsetSetting(PrintCharset fallback);

// Converts one job, byte by byte, for a spooler. The column of the
// current line is kept for tabs.
class SpoolText {
 public:
  // Appends to `out` what `byte` becomes (nothing, one byte or more).
  void add(uint8_t byte, PrintByte kind, std::string& out);

 private:
  int column_ = 0;
};

// A whole text converted as one job of text bytes.
std::string SpoolTextOf(std::string_view cp437);

}  // namespace vx
