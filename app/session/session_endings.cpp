/*
 * Hands out one chain, created on first call and shared process-wide.
 */
#include "app/session/session_endings.h"

namespace kiveta {

KeyedChain<QString> &accountSessionChain()
{
    static KeyedChain<QString> chain;
    return chain;
}

} // namespace kiveta
