#pragma once
// Accounts for the tests that drive the built program over the accessibility bus: made as the
// program's own sign-up makes them (keys derived from the password, the archive envelope that
// lets a later sign-in recover the identity), with no device, so the program's sign-in on its
// own computer is the account's first device.

#include <QString>

#include <string>

namespace kiveta::testing {

// One line to the test that drives the seeding client, written out at once.
void sayLine(const std::string &line);

class BackendFixture;

struct AtspiAccount
{
    QString id;
    QString email;
    QString nick;
    QString name;
};

// A fresh e-mail under the prefix ("anna" gives anna.<random>@example.org) and a nick made of
// the prefix and the same random part.
AtspiAccount registerAtspiAccount(BackendFixture &backend, const QString &prefix,
                                  const QString &displayName, const QString &password);

} // namespace kiveta::testing
