#pragma once
// Reads the application's secure-storage entries (every entry of its service) in a child process,
// the program kiveta_secret_reader beside kiveta, started before any library of the toolkit
// loads. The child has an address space of its own: loading libsecret and GLib, connecting to the
// session bus and opening the secret service's session there neither waits for nor slows the
// toolkit's loading in this process, and this process loads libsecret only once it writes. The
// answer comes back over a pipe; the host's secure-storage plugin hands it to the application,
// whose reads during its start it then answers.
//
// Entries are read as the storage library the application uses stores them (its attributes, the
// text form before the binary one), and a failure is reported with that library's meaning, so
// that the application reads the same answers either way. Needs nothing of the toolkit.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace kiveta::host {

// The service the application keeps its entries under (KIVETA_KEYCHAIN_SERVICE overrides it).
std::string startupSecretService();
// The reader program's file name beside kiveta, and the descriptor it writes its answer to.
inline constexpr const char *kSecretReaderFile = "kiveta_secret_reader";
inline constexpr int kSecretAnswerFd = 3;

enum class SecretAnswerKind : unsigned char { entries = 0, locked = 1, failed = 2 };

struct SecretEntry
{
    std::string key;
    std::string text;
};

struct SecretAnswer
{
    SecretAnswerKind kind = SecretAnswerKind::failed;
    // Every entry of the service when read, none when it failed.
    std::vector<SecretEntry> entries;
    // The secret service's message when it failed (may be empty).
    std::string message;

    // Overwrites the texts before the answer goes.
    void wipe();
};

// The answer as the child writes it, and back: false for a cut or malformed record.
std::string encodeSecretAnswer(const SecretAnswer &answer);
bool decodeSecretAnswer(std::string_view bytes, SecretAnswer &answer);

class SecretReadAhead
{
public:
    // Starts the program `reader` for `service`; does nothing where the storage library keeps
    // secrets elsewhere (KDE's wallet, or another backend chosen by QTKEYCHAIN_BACKEND) or where
    // the program cannot be started.
    SecretReadAhead(const std::string &reader, std::string service);
    // Ends a child still reading.
    ~SecretReadAhead();
    SecretReadAhead(const SecretReadAhead &) = delete;
    SecretReadAhead &operator=(const SecretReadAhead &) = delete;

    const std::string &service() const { return m_service; }
    // The pipe's reading end (non-blocking, closed on exec), or -1 when nothing was started. The
    // child writes one encoded answer and ends; end of file before a whole one means it failed.
    int answerFd() const { return m_answerFd; }
    // Collects the ended child once its answer is in (or the pipe closed) and closes the pipe.
    void finish();

private:
    std::string m_service;
    int m_answerFd = -1;
    pid_t m_child = -1;
};

} // namespace kiveta::host
