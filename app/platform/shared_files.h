#pragma once
// Files another program shares with this one, over the share channel: the application asks for
// what waits with "take"; a host that gets files while the application runs calls the
// application's side of the channel with "shared". A host without a share handler (this
// desktop's) shares nothing.

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QVariant>

namespace kiveta {

namespace engine {
class MethodChannels;
}

inline constexpr char kShareChannel[] = "online.kiveta/share";

struct SharedFiles
{
    static constexpr int kMaxPaths = 4;

    // At most kMaxPaths non-empty paths, in the order given.
    QStringList paths;
    // How many files the sender offered; never fewer than the paths.
    int offered = 0;

    bool isEmpty() const { return paths.isEmpty(); }
    bool operator==(const SharedFiles &) const = default;
};

// Reads a channel map {"paths": list, "offered": integer}; anything else is the empty value.
SharedFiles readSharedFiles(const QVariant &map);

// Asks the host with "take"; a missing handler or a platform failure gives the empty value.
QCoro::Task<SharedFiles> takeSharedFiles(engine::MethodChannels &channels);

} // namespace kiveta
