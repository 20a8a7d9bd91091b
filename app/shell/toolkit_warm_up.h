#pragma once
// Prepares on a pool thread what the first screen asks of the toolkit, while the start-up waits
// for the native core and the secure storage: the font database with the application font in
// the regular and bold weights the first screens set text in.

namespace kiveta {

void warmUpToolkit();

} // namespace kiveta
