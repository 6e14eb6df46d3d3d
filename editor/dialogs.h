// The editor's message boxes and one-line prompt. Texts follow the
// toolkit's message convention: ";" starts a new line, CENTERTEXT
// centres the lines. Boxes are drawn in the palette's message pairs and
// the screen under them is restored when they close.
#pragma once

#include <string>
#include <string_view>

namespace vx::editor {

// Shows text and waits for one of the answer keys (compared without
// regard to case; "\x1b" is Esc). Empty answers: any key. Returns the
// key upper-cased (0 for an extended key answering "any key").
char EditorMessage(std::string_view text, std::string_view answers = {});
// A centred message followed by a blank line and "Press any key...".
void EditorNotice(std::string_view text);
// Yes/no question answered with Y or N; true for Y.
bool AskYesNo(std::string_view question);

// One-line input: the prompt in a box, an entry field after it holding
// answer. Enter accepts the edited answer; Esc leaves it empty. The
// status line is redrawn afterwards.
std::string PromptLine(std::string_view prompt, std::string_view answer);

// "Document can contain up to N lines." with "Press any key...".
void ShowCapacityMessage();

// The speaker.
void BeepNoCommand();   // a key without a command
void BeepLineLimit();   // typing at the line limit

}  // namespace vx::editor
