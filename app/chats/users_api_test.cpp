/*
 * Runs UsersApi as one person against the fixture backend and looks up another by id and by name,
 * then the caller's own record. It also checks that an unknown id gives none while a refusal
 * throws.
 */
#include "app/chats/users_api.h"

#include "app/crypto/crypto_test_support.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"

#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;
using kiveta::testing::TestPerson;

TEST(UsersApiTest, PeopleAreFoundByIdOrNameAndAnUnknownOneIsNone)
{
    // Declared first so that it is destroyed last, after the people built on it.
    kiveta::testing::BackendFixture backend;
    TestPerson anna(backend);
    TestPerson boris(backend);
    UsersApi users(anna.device().client());

    const std::optional<UserRecord> byId = runTask(users.userById(boris.userId()));
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->id, boris.userId());
    EXPECT_FALSE(byId->displayName.isEmpty());
    const std::optional<UserRecord> byName = runTask(users.userByName(boris.account.username));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->id, boris.userId());
    const std::optional<UserRecord> me = runTask(users.getUser(QStringLiteral("/users/me")));
    ASSERT_TRUE(me);
    EXPECT_EQ(me->id, anna.userId());
    EXPECT_EQ(me->email, anna.account.email);

    EXPECT_EQ(runTask(users.userById(QStringLiteral("no-such-person"))), std::nullopt);
    // One segment: the slash cannot turn the id into the lookup by name.
    EXPECT_EQ(runTask(users.userById(QStringLiteral("by-username/") + boris.account.username)),
              std::nullopt);

    // The fault is planted after the lookups above because they need real answers from the same
    // paths.
    backend.call("POST", QStringLiteral("/_test/faults"),
                 {{"path", "/users/"}, {"method", "GET"}, {"status", 403}});
    // A try block rather than EXPECT_THROW, so that the status can be read from the exception.
    try {
        runTask(users.userById(boris.userId()));
        FAIL() << "a refusal is not an unknown person";
    } catch (const ApiException &refusal) {
        EXPECT_EQ(refusal.status, 403);
    }
}
