// The bounded list of panic texts since the last takeNativePanics; the oldest go first when full.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace kiveta::core {

class PanicLog
{
public:
    static constexpr std::size_t kCapacity = 64;

    static PanicLog &instance();
    void record(std::string text);
    std::vector<std::string> take();

private:
    std::mutex m_mutex;
    std::deque<std::string> m_texts;
};

} // namespace kiveta::core
