#include "monitor/ImageDecode.h"

#include "core/Calibration.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace {
// Qt keeps the colour of a transparent pixel (a GIF's palette entry of its transparent
// index); SetAlphaChannel goes by colour alone, so it would show that pixel.
void ClearTransparentPixels(QImage& image) {
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0)
                row[x] = 0;
    }
}

// Qt's GIF reader hands back what it read of a cut-off stream without an error, the rest of
// the picture left blank. Walks the block structure up to the end of the first image's data:
// false when the stream ends before it. A stream that is no GIF at all is left to the reader.
bool GifImageComplete(const QByteArray& s) {
    const auto* p = reinterpret_cast<const uchar*>(s.constData());
    const qsizetype n = s.size();
    qsizetype i = 13; // signature and logical screen descriptor
    if (n < i)
        return false;
    auto colourTable = [&](uchar flags) {
        if (flags & 0x80)
            i += 3 * (qsizetype(1) << ((flags & 7) + 1));
    };
    auto skipSubBlocks = [&]() {
        while (i < n) {
            const uchar len = p[i++];
            if (len == 0)
                return true;
            i += len;
        }
        return false;
    };
    colourTable(p[10]);
    while (i < n) {
        const uchar introducer = p[i++];
        if (introducer == 0x21) { // extension: label, then sub-blocks
            ++i;
            if (!skipSubBlocks())
                return false;
        } else if (introducer == 0x2C) { // image: descriptor, colour table, code size, data
            if (i + 9 > n)
                return false;
            const uchar flags = p[i + 8];
            i += 9;
            colourTable(flags);
            ++i;
            return i <= n && skipSubBlocks();
        } else {
            return true; // trailer or junk: the reader decides
        }
    }
    return false;
}

bool DecodeAs(const QByteArray& stream, const char* format, const QString& name, QImage& bmp,
              QString* errorOut) {
    QByteArray bytes = stream;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The server says what it sends; a PNG must not pass as a GIF.
    reader.setAutoDetectImageFormat(false);
    // The header alone: a small file may declare a picture that no memory holds, which the
    // reader then refuses with a text that does not say why.
    const QSize declared = reader.size();
    QImage image = reader.read();
    QString error = image.isNull() ? reader.errorString() : QString();
    if (image.isNull() && declared.isValid() &&
        qint64(declared.width()) * declared.height() * 4 >
            qint64(QImageReader::allocationLimit()) * 1024 * 1024)
        error = QStringLiteral("画像は %1 x %2 ピクセルあり、大きすぎて読めません")
                    .arg(declared.width())
                    .arg(declared.height());
    if (!image.isNull() && qstrcmp(format, "gif") == 0 && !GifImageComplete(stream))
        error =
            QStringLiteral("GIF データが画像の途中で終わっています (%1 バイト)").arg(stream.size());
    if (!error.isEmpty()) {
        bmp = QImage();
        if (errorOut)
            *errorOut = name + QStringLiteral(": ") + error;
        return false;
    }
    if (errorOut)
        errorOut->clear();
    bmp = image.convertToFormat(QImage::Format_ARGB32);
    ClearTransparentPixels(bmp);
    return true;
}
} // namespace

bool CnvPng2Bmp(const QByteArray& stream, QImage& bmp, QString* error) {
    return DecodeAs(stream, "png", QStringLiteral("CnvPng2Bmp"), bmp, error);
}

bool CnvGif2Bmp(const QByteArray& stream, QImage& bmp, QString* error) {
    return DecodeAs(stream, "gif", QStringLiteral("CnvGif2Bmp"), bmp, error);
}

void SetAlphaChannel(QImage& bmp, int alpha) {
    try {
        if (bmp.isNull())
            return;
        // Straight ARGB so the colour bytes are the ones the server sent.
        if (bmp.format() != QImage::Format_ARGB32)
            bmp = bmp.convertToFormat(QImage::Format_ARGB32);
        if (bmp.isNull())
            return;
        const QRgb a = QRgb(alpha & 0xFF) << 24;
        const int w = bmp.width();
        for (int y = 0; y < bmp.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(bmp.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb rgb = row[x] & 0x00FFFFFF;
                row[x] = rgb == 0 ? 0 : (rgb | a);
            }
        }
    } catch (...) {
    }
}

void LayMonitorImage(QImage& base, QImage decoded) {
    if (base.width() != MapWidth || base.height() != MapHeight ||
        base.format() != QImage::Format_ARGB32)
        base = QImage(MapWidth, MapHeight, QImage::Format_ARGB32);
    base.fill(0xFFFFFFFFu);
    SetAlphaChannel(decoded, 255);
    if (decoded.isNull())
        return;
    const int w = std::min(decoded.width(), base.width());
    const int h = std::min(decoded.height(), base.height());
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(decoded.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(base.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // SetAlphaChannel left every alpha at 0 or 255: a pixel is either copied or not.
            if (qAlpha(src[x]) != 0)
                dst[x] = src[x];
        }
    }
}
