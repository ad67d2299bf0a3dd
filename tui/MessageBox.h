#pragma once

#include <string_view>

#include "tui/Keys.h"

namespace tui {

class Program;

enum class MessageKind { Error, Warning, Information };

// A message box, 40 by 9 cells (taller for a text of more than four lines, up
// to the desktop's height), centred on the desktop, titled "Error",
// "Warning" or "Information" by kind, with the text wrapped inside and one
// "O~K~" button; runs modally on `program`. Returns how it ended (cmOK or
// cmCancel).
CommandId messageBox(Program& program, std::string_view text, MessageKind kind = MessageKind::Error);

// A question in a box of the same size (taller for a long question, as the
// message box grows), titled "Confirm", with "~Y~es" and
// "~N~o" buttons; No is the default button and has the focus, so Enter and Esc
// both answer No. Returns true only for Yes.
bool askYesNo(Program& program, std::string_view question);

inline constexpr int messageBoxWidth = 40;
inline constexpr int messageBoxHeight = 9;

} // namespace tui
