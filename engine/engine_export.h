/*
 * Gives marked engine symbols default visibility while the engine is built.
 */
#pragma once

#if defined(KIVETA_ENGINE_BUILD)
#define KIVETA_ENGINE_API __attribute__((visibility("default")))
#else
#define KIVETA_ENGINE_API
#endif
