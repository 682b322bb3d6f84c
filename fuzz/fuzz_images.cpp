// Feeds arbitrary bytes to the two monitor-image decoders and lays what decodes on the map, as
// a fetch does: a cut-off or lying image must end in a message, never in a crash.

#include "monitor/ImageDecode.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // Images that declare a huge size are refused by the reader's limit, as in the program.
    QImageReader::setAllocationLimit(64);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QImage decoded;
    QString error;
    if (data[0] & 1)
        CnvPng2Bmp(bytes, decoded, &error);
    else
        CnvGif2Bmp(bytes, decoded, &error);
    QImage base;
    LayMonitorImage(base, decoded);
    return 0;
}
