#pragma once
// The start benchmark's probe of a signed-in start: once the home page's chat list has painted
// rows, it says "chat-list-painted" on standard output and ends the program.

class QAbstractItemView;

namespace kiveta {

// Watches the list for its lifetime when KIVETA_BENCH_CHAT_LIST is set; otherwise does nothing.
void markChatListPaint(QAbstractItemView &list);

} // namespace kiveta
