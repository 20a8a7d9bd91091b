#pragma once
// The seeding clients of the tests that drive the built program over the accessibility bus:
// their main, their line output, and the accounts they make as the program's own sign-up makes
// them (keys derived from the password, the archive envelope that lets a later sign-in recover
// the identity), with no device, so the program's sign-in on its own computer is the account's
// first device.

#include <QString>

#include <functional>
#include <string>

namespace kiveta::testing {

class BackendFixture;

// One line to the test that drives the seeding client, written out at once.
void sayLine(const std::string &line);

// The seeding client's main: takes the accounts' password as its one argument, starts the native
// core and the local backend, says "api <base url>" and hands over to `play`, whose answer is the
// exit code; a failure is written to the error output under the client's name.
int runSeedingClient(int argc, char **argv, const char *name,
                     const std::function<int(BackendFixture &backend, const QString &password)> &play);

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
