#pragma once
// The start benchmark's probe of a signed-in start: at the end of the first frame in which the
// home page's chat list painted rows, it says "chat-list-painted" on standard output and ends
// the program.

class QAbstractItemView;

namespace kiveta {

namespace engine {
class EngineView;
}

// Watches the list for its lifetime when KIVETA_BENCH_CHAT_LIST is set; otherwise does nothing.
void markChatListPaint(QAbstractItemView &list, engine::EngineView &view);

} // namespace kiveta
