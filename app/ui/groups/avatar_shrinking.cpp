/*
 * Tries the ladder from its first step on and returns the first JPEG within the limit. Each step
 * encodes the cropped bytes afresh, so losses do not add up, and a resize that throws a standard
 * exception counts as one that gave nothing.
 */
#include "app/ui/groups/avatar_shrinking.h"

#include "app/messaging/attachments/photo_preparation.h"

namespace kiveta {

QCoro::Task<std::optional<QByteArray>> shrinkAvatar(QByteArray cropped, AvatarResize resize)
{
    if (!resize)
        resize = resizePreviewImage;
    for (const AvatarStep &step : kAvatarLadder) {
        std::optional<QByteArray> shrunk;
        try {
            shrunk = co_await resize(cropped, step.quality, step.shortSide);
        } catch (const std::exception &) {
            co_return std::nullopt;
        }
        if (!shrunk)
            co_return std::nullopt;
        // The limit is inclusive: 98,304 bytes pass, 98,305 go on to the next step.
        if (shrunk->size() <= kAvatarLimitBytes)
            co_return shrunk;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> readAvatarPhoto(QString file)
{
    try {
        co_return co_await resizeImageBytes(std::move(file), 90, 1600);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace kiveta
