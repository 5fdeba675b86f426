// SPDX-License-Identifier: MIT
// Reads the windows' saved-form data from the program's resources.
#include "demo/saved_form_data.h"

#include <QFile>

namespace quillmere::demo {
namespace {

QByteArray ResourceBytes(const char* path) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

}  // namespace

QByteArray Form1Data() { return ResourceBytes(":/forms/Form1.qmform"); }
QByteArray Form2Data() { return ResourceBytes(":/forms/Form2.qmform"); }

}  // namespace quillmere::demo
