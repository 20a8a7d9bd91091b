#pragma once
// Turning a picked photo into a group avatar: the photo read at a working size, then the cropped
// picture brought under the server's avatar limit by a fixed ladder of sizes and qualities.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace kiveta {

struct AvatarStep
{
    int shortSide;
    int quality;
};

inline constexpr AvatarStep kAvatarLadder[] = {{512, 85}, {512, 70}, {384, 70}, {256, 70}};
inline constexpr qsizetype kAvatarLimitBytes = 98'304;

// Re-encodes picture bytes as JPEG at a quality with the short side brought down to a size;
// none when the bytes do not decode.
using AvatarResize =
    std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray bytes, int quality, int side)>;

// The first step of the ladder whose JPEG fits the limit; none when a step cannot decode the
// picture or no step fits.
QCoro::Task<std::optional<QByteArray>> shrinkAvatar(QByteArray cropped, AvatarResize resize = {});
// The picked file as JPEG of quality 90 with its short side at most 1,600 pixels; none on any
// failure.
QCoro::Task<std::optional<QByteArray>> readAvatarPhoto(QString file);

} // namespace kiveta
