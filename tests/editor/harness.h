// Runs one edit on the scripted console: the key script is typed, and
// when it runs out the harness takes a snapshot of the screen and the
// cursor, then ends the edit with Esc (answering Y to "Abandon").
#pragma once

#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/state.h"
#include "platform/core/console.h"
#include "platform/core/scripted.h"

namespace vx::editortest {

struct Snapshot {
  std::vector<std::string> rows;  // rows[1..25]
  std::vector<std::vector<uint8_t>> attrs;
  editor::Cursor cur;
  CursorShape shape = CursorShape::Hidden;
};

inline Snapshot TakeSnapshot() {
  Snapshot s;
  s.rows.resize(ScreenRows + 1);
  s.attrs.resize(ScreenRows + 1);
  for (int r = 1; r <= ScreenRows; ++r) {
    s.rows[size_t(r)] = TheConsole().rowText(r);
    s.attrs[size_t(r)] = TheConsole().rowAttrs(r);
  }
  s.cur = editor::Ed().cur;
  s.shape = TheConsole().cursorShape();
  return s;
}

inline bool ScreenShows(const std::string& text) {
  for (int r = 1; r <= ScreenRows; ++r)
    if (TheConsole().rowText(r).find(text) != std::string::npos) return true;
  return false;
}

struct EditRun {
  EditOutcome out;
  Snapshot snap;  // when the script ran out
  std::vector<Beep> beeps;  // before the harness ended the edit
};

// Window (1,1)-(80,25) with a border unless given.
inline EditRun RunEdit(const std::vector<std::string>& lines, const std::string& script,
                   const EditLinesOptions& options = {}, const EditorWindowSpec& window = {}) {
  ScriptedBackend& be = UseScriptedConsole();
  InitEditor();
  EditRun run;
  bool snapped = false;
  int idles = 0;
  be.onIdle = [&] {
    if (++idles > 5) return;  // the next read throws ScriptExhausted
    if (ScreenShows("Abandon changes")) {
      be.type("y");
      return;
    }
    if (!snapped) {
      run.snap = TakeSnapshot();
      run.beeps = be.beeps();
      snapped = true;
    }
    be.type("<Esc>");
  };
  be.type(script);
  run.out = EditLines(lines, window, options);
  if (!snapped) {
    run.snap = TakeSnapshot();
    run.beeps = be.beeps();
  }
  return run;
}

// Whether the screen in the run's snapshot shows `text` on some row.
inline bool Shows(const EditRun& run, const std::string& text) {
  for (const std::string& row : run.snap.rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

inline EditorWindowSpec SmallWindow() { return EditorWindowSpec{1, 1, 30, 8, 1, {}}; }  // text 28 x 5

}  // namespace vx::editortest
