// Runs peer.mjs (a ts-mls group member) as a child process and talks to it one JSON line at a
// time. For the interoperability test and the benchmark.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <sys/types.h>

namespace kiveta::mls::interop {

class NodePeer
{
public:
    // `script` is the path of peer.mjs; its folder must hold the installed node_modules.
    explicit NodePeer(const std::string &script);
    ~NodePeer();
    NodePeer(const NodePeer &) = delete;
    NodePeer &operator=(const NodePeer &) = delete;

    // Sends one request and returns the reply; throws std::runtime_error when it is not ok.
    nlohmann::json call(nlohmann::json request);

    // The peer script named by KIVETA_MLS_PEER, or the one beside this source file.
    static std::string defaultScript();

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
};

} // namespace kiveta::mls::interop
