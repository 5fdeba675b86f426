// SPDX-License-Identifier: MIT
// Marks what the Qt player library exports.
#pragma once

#include <QtCore/qglobal.h>

#if defined(QUILLMERE_PLAYER_LIBRARY)
#define QUILLMERE_PLAYER_EXPORT Q_DECL_EXPORT
#else
#define QUILLMERE_PLAYER_EXPORT Q_DECL_IMPORT
#endif
