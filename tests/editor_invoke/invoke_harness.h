// Editing files and memos on the scripted console, each test in a fresh
// directory of its own. RunFile types the key script and runs EditFile;
// when the script runs out it takes a snapshot (screen, cursor, the
// document as it stands) and ends the edit with Esc, answering Y to
// "Abandon changes".
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/state.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/scripted.h"
#include "platform/toolkit/toolkit.h"
#include "tests/editor/harness.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace vx::invoketest {

namespace fs = std::filesystem;

class InDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    be_ = &UseScriptedConsole();
    InitToolkit();
    InitEditor();
  }
  void TearDown() override {
    be_->onIdle = nullptr;
    ResetMemoryBudget();
  }

  static void WriteFile(const std::string& name, const std::string& bytes) { vxtest::WriteFile(name, bytes); }
  static std::string ReadFile(const std::string& name) { return vxtest::ReadFile(name); }

  struct Run {
    editortest::Snapshot snap;
    std::vector<std::string> lines;  // the document when the script ran out
    int lineCount = 0;
    std::string docName, displayName;
    bool snapped = false;
  };

  // Runs `edit` with the script typed; the snapshot is taken when the
  // program first waits for a key after the script.
  template <typename Edit>
  Run RunWith(const std::string& script, Edit edit) {
    Run run;
    int idles = 0;
    be_->onIdle = [&] {
      if (++idles > 6) return;  // the next read throws ScriptExhausted
      if (editortest::ScreenShows("Abandon changes")) {
        be_->type("y");
        return;
      }
      if (!run.snapped) {
        run.snap = editortest::TakeSnapshot();
        run.lines = editor::Store().lines();
        run.lineCount = editor::LineCount();
        run.docName = editor::Ed().docName;
        run.displayName = editor::Ed().displayName;
        run.snapped = true;
      }
      be_->type("<Esc>");
    };
    be_->type(script);
    edit();
    be_->onIdle = nullptr;
    return run;
  }
  Run RunFile(const std::string& command, const std::string& script = "") {
    return RunWith(script, [&] { EditFile(command); });
  }

  ScriptedBackend* be_ = nullptr;
  vxtest::ScratchDir scratch_{"vx-invoke"};
  const fs::path& dir_ = scratch_.path();
};

}  // namespace vx::invoketest
