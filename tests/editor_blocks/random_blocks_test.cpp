// Random key scripts of block commands mixed with editing: after every
// key the store, the cursor and the block must be consistent, and the
// block commands must neither lose nor invent text (counted in non-blank
// characters, since padding and dropped trailing blanks are blanks).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "editor/keymap.h"
#include "editor/screen.h"
#include "editor/session.h"
#include "editor/state.h"
#include "harness.h"

namespace vx::editortest {
namespace {

using namespace editor;

size_t NonBlank(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += c != ' ';
  return n;
}

size_t DocumentNonBlank() {
  size_t n = 0;
  for (int i = 1; i <= LineCount(); ++i) n += NonBlank(Store().text(i));
  return n;
}

// Counts what a copy would add or a delete would take away. It adds up the first line's part, the
// whole lines between, and the last line's part.
size_t BlockNonBlank() {
  const Block& b = Ed().block;
  if (!b.marked) return 0;
  size_t n = NonBlank(b.firstText);
  for (int i = b.startLine + 1; i < b.endLine; ++i) n += NonBlank(Store().text(i));
  // In a block on one line firstText already holds everything, so the last line is added only when
  // it is a different one. A block reaching to the line's end counts the stored line itself
  // instead of lastText.
  if (b.endLine > b.startLine)
    n += NonBlank(b.endCol == BlockToLineEnd ? Store().text(b.endLine) : std::string_view(b.lastText));
  return n;
}

// Returns an empty string when the block is consistent, otherwise what is wrong. The end column
// may go beyond MaxColumn up to BlockToLineEnd, the start column may not.
std::string CheckBlock() {
  // This has to be a copy: RecomputeBlock works on the editor's own block, and a reference would
  // compare the new texts with themselves.
  const Block b = Ed().block;
  if (!b.marked) return {};
  if (b.startLine < 1 || b.endLine < b.startLine || b.endLine > LineCount()) return "block lines out of order";
  if (b.startCol < 1 || b.startCol > MaxColumn || b.endCol < 1 || b.endCol > BlockToLineEnd)
    return "block column out of range";
  RecomputeBlock();
  const Block& again = Ed().block;
  if (!again.marked || again.firstText != b.firstText || again.lastText != b.lastText)
    return "block texts disagree with its bounds";
  return {};
}

// Chooses the counting rule checked after a step. Other covers typing, deleting and moving about,
// which may change the count freely or leave it alone.
enum class Kind { Other, Copy, Move, Delete };
struct RandomKey {
  const char* keys;
  Kind kind;
};

// Each row is equally likely, so a repeated row is picked more often: F7 comes up twice as often
// as Shift-F8. A row with several keys is one step.
const RandomKey Keys[] = {
    {"a", Kind::Other},         {"bc", Kind::Other},        {" ", Kind::Other},
    {"<Enter>", Kind::Other},   {"<Enter>", Kind::Other},   {"<Backspace>", Kind::Other},
    {"<Del>", Kind::Other},     {"<Ctrl-Y>", Kind::Other},  {"<Left>", Kind::Other},
    {"<Right>", Kind::Other},   {"<Right>", Kind::Other},   {"<Up>", Kind::Other},
    {"<Down>", Kind::Other},    {"<Down>", Kind::Other},    {"<Home>", Kind::Other},
    {"<End>", Kind::Other},     {"<End><Right><Right>", Kind::Other},
    {"<F7>", Kind::Other},      {"<F7>", Kind::Other},      {"<F8>", Kind::Other},
    {"<F8>", Kind::Other},      {"<Shift-F8>", Kind::Other}, {"<Ctrl-Q>b", Kind::Other},
    {"<Ctrl-Q>k", Kind::Other}, {"<Ctrl-K>c", Kind::Copy},  {"<Ctrl-K>c", Kind::Copy},
    {"<Ctrl-K>v", Kind::Move},  {"<Ctrl-K>v", Kind::Move},  {"<Ctrl-K>y", Kind::Delete},
    {"<Ctrl-PgUp>", Kind::Other},
};

TEST(RandomBlocks, TextIsKeptAndTheBlockStaysConsistent) {
  // Set VX_SEED to the printed seed to repeat a failing run; otherwise each run tries new scripts.
  const char* fixed = std::getenv("VX_SEED");
  unsigned seed = fixed ? unsigned(std::stoul(fixed)) : std::random_device{}();
  std::cout << "random blocks seed " << seed << "\n";
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 20; ++round) {
    ScriptedBackend& be = UseScriptedConsole();
    InitEditor();
    EditorState& e = Ed();
    // Without this a message would wait for a key that never comes, as the script's keys are used
    // up by then.
    be.onIdle = [&] { be.type("<Esc>"); };  // messages wait for a key
    e.fileWindow = EditWindow{};
    // The window changes with the round, x2 from 20 to 39 and y2 from 6 to 10, so the same
    // commands meet different edges.
    e.fileWindow.x2 = 20 + round;
    e.fileWindow.y2 = 6 + round % 5;
    BeginEdit(EditKind::File);
    ApplyWindowAndModes();
    ASSERT_TRUE(AllocateStore(uint16_t(30 + round)));
    LoadLines({"the quick brown fox", "jumps over", "", "the lazy dog"});
    DrawEditScreen();
    std::uniform_int_distribution<size_t> pick(0, std::size(Keys) - 1);
    std::string script;
    for (int step = 0; step < 300; ++step) {
      const RandomKey& key = Keys[pick(rng)];
      // Both counts are taken before the keys run, since a command can change or remove the block
      // it worked on.
      size_t before = DocumentNonBlank(), inBlock = BlockNonBlank();
      const Block& pb = Ed().block;
      // Built as text now, because pb refers to the live block and will show the new state after
      // the keys.
      std::string blockBefore = std::to_string(pb.startLine) + "," + std::to_string(pb.startCol) + "-" +
                                std::to_string(pb.endLine) + "," + std::to_string(pb.endCol) + " m" +
                                std::to_string(pb.marked) + " cur " + std::to_string(Ed().cur.line) + "," +
                                std::to_string(Ed().cur.col) + " lines " + std::to_string(LineCount()) + " [" + std::string(Store().text(1)) + "|" + std::string(Store().text(2)) + "]";
      // Added before the keys run, so a failure message includes the key that caused it.
      script += key.keys;
      // A step may hold several keys, such as a Ctrl-K prefix and its letter, so the loop below
      // runs until the queue is empty.
      be.type(key.keys);
      while (be.keysLeft() > 0) HandleKey(ReadEditKey());
      size_t after = DocumentNonBlank();
      ASSERT_EQ(Store().check(), "") << script;
      ASSERT_EQ(CheckEditorState(), "") << script;
      ASSERT_EQ(CheckBlock(), "") << script << "\nlast " << key.keys << " block " << Ed().block.startLine << ","
                                  << Ed().block.startCol << "-" << Ed().block.endLine << "," << Ed().block.endCol
                                  << " lines " << LineCount() << " before " << blockBefore;
      if (key.kind == Kind::Move) {
        ASSERT_EQ(after, before) << script;
      }
      // A copy either does nothing or adds exactly the block's characters. With 5 in the block and
      // 20 in the document, only 20 and 25 pass.
      if (key.kind == Kind::Copy) {
        ASSERT_TRUE(after == before || after == before + inBlock) << script;
      }
      if (key.kind == Kind::Delete) {
        ASSERT_TRUE(after == before || after + inBlock == before) << script;
      }
    }
    EndEdit();
  }
}

}  // namespace
}  // namespace vx::editortest
