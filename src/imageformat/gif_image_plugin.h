// SPDX-License-Identifier: MIT
// The image-format plugin under the key "quillmere": opt-in, so it reads only for a reader (or
// a movie) told that format, or a file named *.quillmere, never in place of Qt's own GIF reader.
#pragma once

#include <QImageIOPlugin>

namespace quillmere::imageformat {

class GifImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "quillmere.json")
public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};

}  // namespace quillmere::imageformat
