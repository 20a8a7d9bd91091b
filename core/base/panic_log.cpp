#include "base/panic_log.h"

namespace kiveta::core {

PanicLog &PanicLog::instance()
{
    // Never destroyed: worker threads may still record while the process exits.
    static PanicLog *log = new PanicLog;
    return *log;
}

void PanicLog::record(std::string text)
{
    std::lock_guard lock(m_mutex);
    if (m_texts.size() == kCapacity)
        m_texts.pop_front();
    m_texts.push_back(std::move(text));
}

std::vector<std::string> PanicLog::take()
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts(std::make_move_iterator(m_texts.begin()),
                                   std::make_move_iterator(m_texts.end()));
    m_texts.clear();
    return texts;
}

} // namespace kiveta::core
