// A fresh working directory for one test and an editor with an allocated
// store, driven directly or through key scripts. Message boxes that wait
// for a key when the script has run out are recorded in `seen` and
// answered with Esc (a few times, then the script throws).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/screen.h"
#include "editor/session.h"
#include "editor/state.h"
#include "harness.h"
#include "platform/core/scripted.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace vx::editortest {

using Lines = std::vector<std::string>;

using vxtest::ReadFile;
using vxtest::WriteFile;

class FilesTest : public testing::Test {
 protected:
  void TearDown() override { editor::Store().release(); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // The editor set up for calling the file functions directly.
  ScriptedBackend& directEditor(const Lines& lines = {""}) {
    ScriptedBackend& be = UseScriptedConsole();
    be_ = &be;
    idles_ = 0;
    InitEditor();
    editor::EditorState& e = editor::Ed();
    e.opt = editor::EditOptionFlags{};
    e.modified = false;
    e.win = e.fileWindow;
    editor::ComputeTextArea(e.win, true, false);
    e.store.allocate(e.maxLines);
    editor::LoadLines(lines);
    be.onIdle = [this, &be] {
      if (++idles_ > 8) return;
      std::string screen;
      for (int r = 1; r <= ScreenRows; ++r) screen += TheConsole().rowText(r) + "\n";
      seen.push_back(screen);
      if (next_ < parts_.size())
        be.type(parts_[next_++]);
      else
        be.type("<Esc>");
    };
    return be;
  }

  // Types the first part now and each further one when the keys before
  // it have run out (after the screen was recorded).
  void script(const std::vector<std::string>& parts) {
    parts_ = parts;
    next_ = 1;
    if (!parts.empty()) be_->type(parts[0]);
  }

  bool sawMessage(const std::string& text) const {
    for (const std::string& s : seen)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> seen;
  vxtest::ScratchDir scratch_{"vx-edfiles"};
  std::string dir_ = scratch_.str();

 private:
  int idles_ = 0;
  ScriptedBackend* be_ = nullptr;
  std::vector<std::string> parts_;
  size_t next_ = 0;
};

}  // namespace vx::editortest
