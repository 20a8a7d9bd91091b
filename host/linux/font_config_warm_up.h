#pragma once
// Loads the font configuration on a worker thread while the host and the application load:
// reading its files and the font caches is most of what the toolkit's font database costs on
// first use, and the database then finds them loaded. Started once the toolkit's libraries are
// in, as a thread beside the loader would slow it by more than the thread's work. It needs
// nothing of the toolkit.

#include <thread>

namespace kiveta::host {

class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    // Waits for the loading, which never blocks for long.
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp &) = delete;
    FontConfigWarmUp &operator=(const FontConfigWarmUp &) = delete;

private:
    std::thread m_worker;
};

} // namespace kiveta::host
