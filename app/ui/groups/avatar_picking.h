#pragma once
// Picking a new avatar: a photo from the picture library, read at a working size, cropped by the
// user and shrunk under the avatar limit. Each step that fails tells the user why through the
// error callback; giving up at any step gives nothing.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace kiveta {

struct AvatarPickSteps
{
    // The platform's picker for one photo: its file, none when nothing was picked. Throws when
    // the picker cannot be opened.
    std::function<QCoro::Task<std::optional<QString>>()> pickPhoto;
    // The crop screen over the photo: the cropped picture, none when given up.
    std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray photo)> crop;
    // Whether the screen that asked is still shown.
    std::function<bool()> shown;
    std::function<void(QString text)> onError;
};

QCoro::Task<std::optional<QByteArray>> pickAvatarImage(AvatarPickSteps steps);

} // namespace kiveta
