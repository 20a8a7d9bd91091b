#pragma once
// The image source through which a screen shows an attachment's preview. Sources of the same
// file compare equal when their previews have the same size, so a list rebuilt from a re-read
// history reuses the image it has decoded already.

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

namespace kiveta {

struct AttachmentPreviewImage
{
    QString storageKey{};
    QByteArray preview{};
    double scale = 1;

    bool operator==(const AttachmentPreviewImage &other) const
    {
        return storageKey == other.storageKey && preview.size() == other.preview.size();
    }
};

inline size_t qHash(const AttachmentPreviewImage &image, size_t seed = 0) noexcept
{
    return qHashMulti(seed, image.storageKey, image.preview.size());
}

} // namespace kiveta
