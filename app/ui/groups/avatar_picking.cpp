/*
 * Runs pick, read, crop and shrink in order, each step starting only when the one before gave a
 * result. A picker exception, an unreadable photo and a failed shrink are reported through
 * onError, while a cancelled pick or crop ends silently.
 */
#include "app/ui/groups/avatar_picking.h"

#include "app/core/app_exceptions.h"
#include "app/ui/groups/avatar_shrinking.h"

namespace kiveta {

QCoro::Task<std::optional<QByteArray>> pickAvatarImage(AvatarPickSteps steps)
{
    std::optional<QString> file;
    std::exception_ptr failure;
    try {
        file = co_await steps.pickPhoto();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        steps.onError(QStringLiteral("Не удалось открыть: ") + failureText(failure));
        co_return std::nullopt;
    }
    if (!file || !steps.shown())
        co_return std::nullopt;
    const std::optional<QByteArray> photo = co_await readAvatarPhoto(*file);
    if (!photo) {
        steps.onError(QStringLiteral("Не получилось открыть этот снимок"));
        co_return std::nullopt;
    }
    // Reading suspends too, so the screen may have closed since the check above, and the crop must
    // not open then.
    if (!steps.shown())
        co_return std::nullopt;
    const std::optional<QByteArray> cropped = co_await steps.crop(*photo);
    if (!cropped)
        co_return std::nullopt;
    std::optional<QByteArray> avatar = co_await shrinkAvatar(*cropped);
    if (!avatar)
        steps.onError(QStringLiteral("Не получилось сделать из этого аватар"));
    co_return avatar;
}

} // namespace kiveta
