#pragma once
// The sessions of one account on this computer follow one another: the end of a session (its
// background work stopped, its MLS client let go) runs in the account's chain, and the next
// start of the same account waits for it, so two clients never hold one state file.

#include "app/core/keyed_chain.h"

#include <QString>

namespace kiveta {

KeyedChain<QString> &accountSessionChain();

} // namespace kiveta
