// SPDX-License-Identifier: MIT
// Writes the demo's saved-form data: Form1.qmform and Form2.qmform into one folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "demo_forms/demo_forms.h"

// Makes the output folder if needed, then builds, serialises and writes the two forms in turn,
// stopping at the first failure with status 1 (2 for a wrong command line); a form already written
// stays in the folder.
int main(int argc, char** argv) {
    if (argc != 2 || std::string_view(argv[1]).starts_with("-")) {
        std::fputs("usage: quillmere-forms OUTDIR\n"
                   "Writes the demo's windows with their saved animations as Form1.qmform and Form2.qmform.\n",
                   stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    // A folder that already exists is no error here, so a second run writes over the files of the
    // first.
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "quillmere-forms: cannot make %s: %s\n", dir.c_str(), error.message().c_str());
        return 1;
    }
    const struct {
        const char* FileName;
        quillmere::host::SavedForm (*Make)();
    } forms[] = {{"Form1.qmform", quillmere::demo_forms::MainForm},
                 {"Form2.qmform", quillmere::demo_forms::BouncingForm}};
    for (const auto& form : forms) {
        const std::vector<uint8_t> bytes = quillmere::host::WriteSavedForm(form.Make());
        const std::filesystem::path path = dir / form.FileName;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test because closing flushes the buffer: a full disk may show only
        // then, and it sets the stream's fail state.
        out.close();
        if (!out) {
            std::fprintf(stderr, "quillmere-forms: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
