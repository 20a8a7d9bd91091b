#pragma once
// What the allocator does with memory the application frees. A chat's messages, rows and
// pictures are many blocks; without this, the heap keeps a closed chat's pages resident for
// later use, and the program's resident size grows with every chat opened.

namespace kiveta {

// Large blocks get pages of their own and free pages at the heap's end go back to the system;
// set once at the start, before much is allocated.
void makeFreedMemoryReturnable();
// Gives the pages of everything freed so far back to the system.
void returnFreedMemory();

} // namespace kiveta
