// The avatar cache bound to the users API as the home screen binds it: photos come only from the
// backend's own origin, so the signed-in client's token never reaches another host.

#include "app/chats/users_api.h"
#include "app/crypto/crypto_test_support.h"
#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"
#include "app/ui/widgets/avatar/avatar_cache.h"
#include "app/ui/widgets/avatar/avatar_test_support.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;

TEST(AvatarOriginTest, BoundToTheUsersApiTheCacheAsksOnlyTheBackendsOrigin)
{
    TempAppFolders folders;
    CannedHttpServer backend;
    CannedHttpServer elsewhere; // another port on the same host is another origin
    const QByteArray png = pngOf(Qt::blue);
    for (CannedHttpServer *server : {&backend, &elsewhere})
        server->answer({.method = "GET",
                        .pathPrefix = QStringLiteral("/users/u2/avatar"),
                        .body = png,
                        .contentType = "image/png"},
                       true);
    SignedInClient client(backend.baseUrl(), QDir(folders.root()), cannedSession());
    UsersApi users(client.client());
    AvatarCacheOptions options = defaultAvatarCacheOptions();
    options.folder = folders.root() + QStringLiteral("/avatars");
    AvatarCache cache([&users](QString address) { return users.downloadBytes(address); }, options);

    const QString own = backend.baseUrl().toString() + QStringLiteral("/users/u2/avatar");
    const QString foreign = elsewhere.baseUrl().toString() + QStringLiteral("/users/u2/avatar");
    EXPECT_EQ(runTask(cache.bytesFor(own)), png);
    EXPECT_EQ(runTask(cache.bytesFor(QStringLiteral("/users/u2/avatar?v=2"))), png);
    EXPECT_EQ(runTask(cache.bytesFor(foreign)), std::nullopt);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    ASSERT_EQ(backend.count("GET", QStringLiteral("/users/u2/avatar")), 2);
    EXPECT_FALSE(backend.requests().first().header("Authorization").isEmpty());
    EXPECT_FALSE(cache.cachedBytes(foreign));
}
