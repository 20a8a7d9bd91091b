#pragma once
// Names of people and groups as every screen and notice shows them. A name is someone else's
// text: its own bidirectional controls could reorder what stands around it ("Eve\u202Egnp.exe"
// reads as "Eveexe.png"), and control characters could break lines or hide text.

#include <QString>

namespace kiveta {

// Shown for a name that holds nothing visible.
inline const QString kNamelessName = QStringLiteral("Без имени");

// The name in a first-strong isolate (U+2068 … U+2069), trimmed, without its own control
// characters (Cc), line and paragraph separators, bidirectional controls (embeddings,
// overrides, isolates, marks) and lone surrogates; emoji sequences (joiners, variation selectors,
// tags) are kept whole. An empty or blank name is kNamelessName.
QString displayName(const QString &name);

} // namespace kiveta
