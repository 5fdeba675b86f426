// SPDX-License-Identifier: MIT
#include "player/system_motion.h"

#include <QProcess>
#include <QStandardPaths>

namespace quillmere::player {
namespace {

bool GnomeAnimationsDisabled() {
    const QString gsettings = QStandardPaths::findExecutable("gsettings");
    if (gsettings.isEmpty()) return false;
    QProcess process;
    process.start(gsettings, {"get", "org.gnome.desktop.interface", "enable-animations"});
    // A desktop without the schema answers at once with an error; never hold the caller long.
    if (!process.waitForFinished(1000) || process.exitCode() != 0) return false;
    return process.readAllStandardOutput().trimmed() == "false";
}

}  // namespace

bool SystemPrefersReducedMotion() {
    const QByteArray forced = qgetenv("QUILLMERE_REDUCED_MOTION");
    if (!forced.isEmpty()) return forced != "0";
    static const bool disabled = GnomeAnimationsDisabled();
    return disabled;
}

}  // namespace quillmere::player
