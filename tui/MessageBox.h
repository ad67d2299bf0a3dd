#pragma once

#include <string_view>

#include "tui/Keys.h"

namespace tui {

enum class MessageKind { Error, Warning, Information };

// A message box, 40 by 9 cells (taller for a text of more than four lines, up
// to the desktop's height), centred on the desktop, titled "Error",
// "Warning" or "Information" by kind, with the text wrapped inside and one
// "O~K~" button; runs modally through Program::current(). Returns how it ended
// (cmOK or cmCancel). Without a program it shows nothing and returns cmCancel.
CommandId messageBox(std::string_view text, MessageKind kind = MessageKind::Error);

// A question in a box of the same size (taller for a long question, as the
// message box grows), titled "Confirm", with "~Y~es" and
// "~N~o" buttons; No is the default button and has the focus, so Enter and Esc
// both answer No. Returns true only for Yes. Without a program: false.
bool askYesNo(std::string_view question);

inline constexpr int messageBoxWidth = 40;
inline constexpr int messageBoxHeight = 9;

} // namespace tui
