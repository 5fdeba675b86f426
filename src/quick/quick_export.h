// SPDX-License-Identifier: MIT
// Marks what the QML item's library exports.
#pragma once

#include <QtCore/qglobal.h>

#if defined(QUILLMERE_QUICK_LIBRARY)
#define QUILLMERE_QUICK_EXPORT Q_DECL_EXPORT
#else
#define QUILLMERE_QUICK_EXPORT Q_DECL_IMPORT
#endif
