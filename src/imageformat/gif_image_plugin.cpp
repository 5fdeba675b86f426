// SPDX-License-Identifier: MIT
#include "imageformat/gif_image_plugin.h"

#include "imageformat/gif_image_handler.h"

namespace quillmere::imageformat {
namespace {

constexpr char kFormat[] = "quillmere";

}  // namespace

QImageIOPlugin::Capabilities GifImagePlugin::capabilities(QIODevice* device, const QByteArray& format) const {
    // Asked without a format, by content, it claims nothing: Qt's own reader keeps GIFs.
    if (format != kFormat) return {};
    if (!device) return CanRead;
    return device->isReadable() && GifImageHandler::CanRead(device) ? CanRead : Capabilities{};
}

QImageIOHandler* GifImagePlugin::create(QIODevice* device, const QByteArray& format) const {
    auto* handler = new GifImageHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray(kFormat) : format);
    return handler;
}

}  // namespace quillmere::imageformat
