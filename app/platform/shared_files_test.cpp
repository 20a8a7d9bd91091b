/*
 * Checks the reading of share maps against a table of well-formed and malformed input, then the
 * request to the host with and without a handler on the share channel.
 */
#include "app/platform/shared_files.h"

#include "app/testing/run_task.h"
#include "engine/method_channel.h"

#include <QVariantMap>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {
QVariantMap shared(QVariantList paths, QVariant offered)
{
    QVariantMap map;
    map.insert(QStringLiteral("paths"), paths);
    // An invalid variant leaves the key out, which is how a row tests a map without a count.
    if (offered.isValid())
        map.insert(QStringLiteral("offered"), offered);
    return map;
}
} // namespace

TEST(SharedFilesTest, KeepsTheFirstFourPathsAndNeverOffersFewer)
{
    const QString a = QStringLiteral("/p/a.jpg"), b = QStringLiteral("/p/b.jpg"),
                  c = QStringLiteral("/p/c.jpg"), d = QStringLiteral("/p/d.jpg"),
                  e = QStringLiteral("/p/e.jpg");
    struct Case
    {
        QVariant map;
        SharedFiles files;
    };
    // In the first row the empty string and the 7 are skipped, a to d fill the four places, e is
    // left out and the offered 9 stands. The text "9" and 1.5 are not integers, so the count
    // becomes the two paths. A bare list is not a map and gives the empty value.
    const Case cases[] = {
        {shared({a, QString(), 7, b, c, d, e}, 9), {{a, b, c, d}, 9}},
        {shared({a}, 0), {{a}, 1}},
        {shared({a, b}, QStringLiteral("9")), {{a, b}, 2}},
        {shared({a, b}, 1.5), {{a, b}, 2}},
        {shared({a}, QVariant()), {{a}, 1}},
        {shared({}, 3), {}},
        {shared({QString(), 5}, 3), {}},
        {QVariant(), {}},
        {QVariant(QStringList{a}), {}},
    };
    for (const Case &c : cases) {
        const SharedFiles files = readSharedFiles(c.map);
        EXPECT_EQ(files.paths, c.files.paths);
        EXPECT_EQ(files.offered, c.files.offered);
    }
}

TEST(SharedFilesTest, AHostWithoutAShareHandlerSharesNothing)
{
    engine::MethodChannels channels;
    // No handler is set on these channels yet.
    EXPECT_TRUE(runTask(takeSharedFiles(channels)).isEmpty());

    const QString path = QStringLiteral("/p/a.jpg");
    channels.setHandler(QString::fromLatin1(kShareChannel),
                        [path](QString method, QVariant) -> QCoro::Task<QVariant> {
                            if (method != QStringLiteral("take"))
                                throw engine::MissingPluginException(QString(), method);
                            co_return shared({path}, 2);
                        });
    EXPECT_EQ(runTask(takeSharedFiles(channels)), (SharedFiles{{path}, 2}));
}
