/*
 * Starts a reader program with a pipe as its descriptor `kSecretAnswerFd`, keeps the reading end
 * and the child's pid, and defines the bytes the answer travels in. The child encodes, and this
 * side decodes what it has read from `answerFd`. Both members stay at -1 when nothing was started;
 * `finish` and the destructor go by these values, so they can follow any outcome of the
 * constructor and `finish` can be repeated.
 */
#include "host/linux/secret_read_ahead.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kiveta::host {

namespace {

// A non-empty QTKEYCHAIN_BACKEND decides alone: "libsecret" gives false even on a KDE desktop,
// "kwallet5" gives true. Otherwise one sign of a KDE session is enough, and KDE_FULL_SESSION
// counts even when set to nothing.
bool secretsLiveElsewhere()
{
    const char *backend = std::getenv("QTKEYCHAIN_BACKEND");
    if (backend && *backend)
        return std::strcmp(backend, "libsecret") != 0;
    const char *desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const char *session = std::getenv("DESKTOP_SESSION");
    return (desktop && std::strstr(desktop, "KDE")) ||
           (session && std::strncmp(session, "kde", 3) == 0) || std::getenv("KDE_FULL_SESSION");
}

// The length is in the machine's own byte order, as both ends run on the same machine. A counted
// text may contain null bytes.
void putText(std::string &bytes, std::string_view text)
{
    const auto length = std::uint32_t(text.size());
    bytes.append(reinterpret_cast<const char *>(&length), sizeof length);
    bytes.append(text);
}

// Takes one length-prefixed text off the front of `bytes`.
bool takeText(std::string_view &bytes, std::string &text)
{
    std::uint32_t length = 0;
    if (bytes.size() < sizeof length)
        return false;
    std::memcpy(&length, bytes.data(), sizeof length);
    bytes.remove_prefix(sizeof length);
    // Compared with what is left, so a false length is refused before anything is read past the
    // end. The prefix is already gone by then, so the caller has to drop the whole record.
    if (bytes.size() < length)
        return false;
    text.assign(bytes.substr(0, length));
    bytes.remove_prefix(length);
    return true;
}

void overwrite(std::string &text)
{
    std::fill(text.begin(), text.end(), '\0');
}

} // namespace

std::string startupSecretService()
{
    const char *service = std::getenv("KIVETA_KEYCHAIN_SERVICE");
    return service && *service ? service : "online.kiveta.app";
}

void SecretAnswer::wipe()
{
    for (SecretEntry &entry : entries)
        overwrite(entry.text);
    entries.clear();
}

// The layout is one byte of kind, the message, the number of entries, then the key and text of
// each. Without message and entries that makes 1 + 4 + 4 = 9 bytes.
std::string encodeSecretAnswer(const SecretAnswer &answer)
{
    std::string bytes(1, char(answer.kind));
    putText(bytes, answer.message);
    const auto count = std::uint32_t(answer.entries.size());
    bytes.append(reinterpret_cast<const char *>(&count), sizeof count);
    for (const SecretEntry &entry : answer.entries) {
        putText(bytes, entry.key);
        putText(bytes, entry.text);
    }
    return bytes;
}

bool decodeSecretAnswer(std::string_view bytes, SecretAnswer &answer)
{
    // Filled aside and moved out at the end, so a refused record leaves the caller's `answer` as
    // it was.
    SecretAnswer decoded;
    if (bytes.empty() ||
        static_cast<unsigned char>(bytes[0]) > static_cast<unsigned char>(SecretAnswerKind::failed))
        return false;
    decoded.kind = static_cast<SecretAnswerKind>(bytes[0]);
    bytes.remove_prefix(1);
    std::uint32_t count = 0;
    if (!takeText(bytes, decoded.message) || bytes.size() < sizeof count)
        return false;
    std::memcpy(&count, bytes.data(), sizeof count);
    bytes.remove_prefix(sizeof count);
    // Nothing is reserved by `count`, so a false one ends at the first entry the bytes do not
    // hold.
    for (std::uint32_t i = 0; i < count; ++i) {
        SecretEntry entry;
        const bool whole = takeText(bytes, entry.key) && takeText(bytes, entry.text);
        decoded.entries.push_back(std::move(entry));
        if (!whole) {
            decoded.wipe();
            return false;
        }
    }
    if (!bytes.empty()) {
        decoded.wipe();
        return false;
    }
    answer = std::move(decoded);
    return true;
}

SecretReadAhead::SecretReadAhead(const std::string &reader, std::string service)
    : m_service(std::move(service))
{
    if (secretsLiveElsewhere())
        return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    // A fresh program, not a copy of this process: what a copy would inherit of libraries and
    // threads already running here cannot be relied on. Only the pipe goes with it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The actions run in this order in the child. The duplicate loses the close-on-exec flag and
    // so stays open in the reader, while everything from 4 up is closed.
    posix_spawn_file_actions_adddup2(&actions, ends[1], kSecretAnswerFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, kSecretAnswerFd + 1);
    const std::string parent = std::to_string(getpid());
    char *arguments[] = {const_cast<char *>(reader.c_str()), const_cast<char *>(parent.c_str()),
                         const_cast<char *>(m_service.c_str()), nullptr};
    pid_t child = -1;
    const int failed = posix_spawn(&child, reader.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    // This process's own copy would keep the pipe open, and end of file would not arrive even
    // after the reader had ended.
    close(ends[1]);
    if (failed) {
        close(ends[0]);
        return;
    }
    // Set on the reading end alone: the child's writes still wait when the pipe is full, which its
    // write loop relies on.
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    m_answerFd = ends[0];
    m_child = child;
}

SecretReadAhead::~SecretReadAhead()
{
    // `finish` waits without limit, so a child still reading is killed first. The test also keeps
    // -1 away from `kill`, where it would address every process this one may signal.
    if (m_child > 0)
        kill(m_child, SIGKILL);
    finish();
}

void SecretReadAhead::finish()
{
    // Closed before the wait: a child stuck writing to a full pipe then fails and ends, where the
    // wait might otherwise never return.
    if (m_answerFd >= 0) {
        close(m_answerFd);
        m_answerFd = -1;
    }
    if (m_child > 0) {
        while (waitpid(m_child, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_child = -1;
    }
}

} // namespace kiveta::host
