/*
 * Runs a Node script as a child process and exchanges JSON with it, one object per line, over a
 * pair of pipes. The constructor starts the child, call sends a request and blocks until a reply
 * line arrives, and the destructor ends the exchange and reaps the child. Replies are matched to
 * requests by order alone, so calls must not overlap.
 */
#include "node_peer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kiveta::mls::interop {

NodePeer::NodePeer(const std::string &script)
{
    const auto modules = std::filesystem::path(script).parent_path() / "node_modules" / "ts-mls";
    if (!std::filesystem::exists(modules))
        throw std::runtime_error("ts-mls is not installed: run npm ci in " +
                                 std::filesystem::path(script).parent_path().string());
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        throw std::runtime_error("pipe failed");
    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        // If the child kept this write end, it would never see its own input end.
        close(toChild[1]);
        close(fromChild[0]);
        execlp("node", "node", script.c_str(), static_cast<char *>(nullptr));
        // Reached only when node cannot be started; the parent then reads end of file and reports
        // that the peer exited.
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    m_in = toChild[1];
    m_out = fromChild[0];
}

NodePeer::~NodePeer()
{
    // Closing the input before waiting lets the child see end of file; waiting first could block
    // forever.
    if (m_in >= 0)
        close(m_in);
    if (m_out >= 0)
        close(m_out);
    if (m_pid > 0) {
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

nlohmann::json NodePeer::call(nlohmann::json request)
{
    // dump escapes newlines inside strings, so the one added here is the only one.
    const auto line = request.dump() + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
        const auto n = write(m_in, line.data() + done, line.size() - done);
        if (n <= 0 && errno != EINTR)
            throw std::runtime_error("peer closed its input");
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    for (;;) {
        // Buffered bytes come first, since one read may bring more than a line: {"ok":true} plus
        // newline erases 12 bytes and keeps what follows.
        if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
            auto reply = nlohmann::json::parse(m_buffer.substr(0, end));
            m_buffer.erase(0, end + 1);
            // A reply without "ok" counts as a failure.
            if (!reply.value("ok", false))
                throw std::runtime_error("ts-mls " + request["op"].get<std::string>() + ": " +
                                         reply.value("error", std::string("failed")));
            return reply;
        }
        char chunk[65536];
        const auto n = read(m_out, chunk, sizeof chunk);
        if (n == 0)
            throw std::runtime_error("peer exited");
        if (n < 0 && errno != EINTR)
            throw std::runtime_error("reading from the peer failed");
        if (n > 0)
            m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string NodePeer::defaultScript()
{
    if (const char *script = std::getenv("KIVETA_MLS_PEER"))
        return script;
    return (std::filesystem::path(__FILE__).parent_path() / "peer.mjs").string();
}

} // namespace kiveta::mls::interop
