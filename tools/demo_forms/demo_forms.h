// SPDX-License-Identifier: MIT
// The demo's two windows as the host saves them: layout, captions, colours, tool tips and each
// control's saved settings, with the sample animations drawn in code as their "GIF" values.
#pragma once

#include "host/saved_form.h"

namespace quillmere::demo_forms {

host::SavedForm MainForm();      // Form1
host::SavedForm BouncingForm();  // Form2

}  // namespace quillmere::demo_forms
