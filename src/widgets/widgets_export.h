// SPDX-License-Identifier: MIT
// Marks what the widgets library exports.
#pragma once

#include <QtCore/qglobal.h>

#if defined(QUILLMERE_WIDGETS_LIBRARY)
#define QUILLMERE_WIDGETS_EXPORT Q_DECL_EXPORT
#else
#define QUILLMERE_WIDGETS_EXPORT Q_DECL_IMPORT
#endif
