/*
 * Checks how PNG and GIF bytes become ARGB32 images, how alpha is set on an image, and how a
 * decoded image is laid on the map-sized base image. The helpers build most input in memory: whole
 * pictures, cut or garbled ones, and ones whose header claims a huge size; two demo pictures come
 * from disk. Bytes go through CnvPng2Bmp or CnvGif2Bmp and the result through LayMonitorImage,
 * with pixels compared as raw 32-bit values. What ties the stages together is that a decoded
 * background pixel, value 0 or opaque black, becomes opaque white once laid.
 */
#include "core/Calibration.h"
#include "monitor/ImageDecode.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QtTest>

namespace {
// A GIF of up to four colours; every pixel is sent after a clear code, so the LZW codes stay
// three bits wide and no table is ever built.
QByteArray MakeGif(int width, int height, const QList<QRgb>& palette, const QList<int>& indices,
                   int transparent = -1) {
    QByteArray out("GIF89a");
    // GIF stores its 16-bit numbers low byte first, so 300 goes out as 0x2C 0x01.
    auto le16 = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    le16(width);
    le16(height);
    // The top bit says that a global table follows; the low three bits hold 1, and 2^(1+1) gives
    // the 4 entries.
    out.append(char(0x81)); // global table of 4 entries
    out.append(char(0));
    out.append(char(0));
    // A reader takes 12 table bytes here whatever the palette's length, so a shorter palette is
    // filled up with black.
    for (int i = 0; i < 4; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // The extension naming the transparent index has to stand before the image it applies to. Its
    // fixed bytes include zeros, hence the explicit length of 6.
    if (transparent >= 0)
        out.append(QByteArray("\x21\xF9\x04\x01\x00\x00", 6) + char(transparent) + char(0));
    out.append(char(0x2C));
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    out.append(char(0));
    // With size 2, codes 0 to 3 are colours, 4 is the clear code and 5 the end code, and codes
    // start three bits wide.
    out.append(char(2)); // minimum code size
    QByteArray data;
    uint acc = 0;
    int bits = 0;
    // Packs codes from the low bit up. Codes 4, 0, 4 give 0x104 in 9 bits: byte 0x04 goes out and
    // one bit, a 1, waits for the next code.
    auto put = [&](int code) {
        acc |= uint(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    // An index must lie in 0 to 3, or it would be read as the clear or end code.
    for (int index : indices) {
        put(4);
        put(index);
    }
    put(5);
    // Four pixels make eight codes and the end code, 27 bits: three full bytes, and 3 bits left
    // that need a fourth.
    if (bits > 0)
        data.append(char(acc & 0xFF));
    // Image data travels in blocks led by a length byte, so one block holds 255 bytes at most.
    for (qsizetype p = 0; p < data.size(); p += 255) {
        const QByteArray block = data.mid(p, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    // A block of length 0 ends the image data; the 0x3B after it is the trailer that ends the
    // file. Tests below cut the bytes at these two places.
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

// Encodes through Qt's own writer, so the result is a well-formed PNG. A failure aborts the whole
// run, since no test could mean anything without its input.
QByteArray PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        qFatal("cannot write test PNG");
    return bytes;
}

// The macro must expand to a string literal, as it is joined to the folder name at compile time.
QByteArray DemoBytes(const char* name) {
    QFile f(QStringLiteral(VARNELO_TEST_DATA "/images/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing demo image %s", name);
    return f.readAll();
}

// The CRC-32 that PNG uses, worked bit by bit from the low end: it starts with all bits set and
// ends inverted.
uint32_t Crc32(const QByteArray& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        // Through uchar, because a signed char of 0x80 or more would widen to a negative number
        // and flip the upper 24 bits as well.
        c ^= uchar(ch);
        // The mask 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the
        // polynomial goes in only for a set bit.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A small PNG whose header declares `w` x `h` pixels; its header checksum is right.
QByteArray PngDeclaring(const QByteArray& png, quint32 w, quint32 h) {
    QByteArray out = png;
    auto be32 = [&out](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    // The 8-byte signature, a 4-byte length and the 4-byte type IHDR put the width at 16 and the
    // height at 20, high byte first.
    be32(16, w);
    be32(20, h);
    // The checksum covers the type and the 13 header bytes, 12 to 28, so it is taken after the new
    // sizes are in. With a wrong one the reader could fail on the checksum before it came to the
    // size.
    be32(29, Crc32(out.mid(12, 17)));
    return out;
}

// A small GIF whose screen and image declare `w` x `h` pixels.
QByteArray GifDeclaring(const QByteArray& gif, int w, int h) {
    QByteArray out = gif;
    auto le16 = [&out](int at, int v) {
        out[at] = char(v & 0xFF);
        out[at + 1] = char((v >> 8) & 0xFF);
    };
    le16(6, w);
    le16(8, h);
    // The search starts after the 13 bytes of signature and screen descriptor, that is, in the
    // colour table. The palette must therefore hold no byte 0x2C, or the sizes would be written
    // into the wrong place.
    const int image = int(out.indexOf('\x2C', 13));
    // Behind the 0x2C come two bytes each for left and top, so the width is at 5 and the height at
    // 7.
    le16(image + 5, w);
    le16(image + 7, h);
    return out;
}

// The value is stored as it is, with no premultiplying, so a transparent pixel keeps its colour
// bits.
QImage Filled(int w, int h, QRgb value) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(value);
    return image;
}

// Reads the stored 32 bits, so the image must have a 32-bit format; x and y are not checked.
QRgb At(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}
} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data supplies the rows for
// the test of the same name, which then runs once per row.
class TstImageDecode : public QObject {
    Q_OBJECT
private slots:
    void pixelsComeThrough_data();
    void pixelsComeThrough();
    void corruptBytesFail_data();
    void corruptBytesFail();
    void gifWithoutTrailerDecodes();
    void errorIsTheLastCalls();
    void setAlphaChannel_data();
    void setAlphaChannel();
    void setAlphaChannelConvertsToArgb32_data();
    void setAlphaChannelConvertsToArgb32();
    void setAlphaChannelOnNullImage();
    void layKeepsColoursAndWhitensBlack_data();
    void layKeepsColoursAndWhitensBlack();
    void layPutsImageAtTopLeft_data();
    void layPutsImageAtTopLeft();
    void demoImagesLayTheSame();
};

void TstImageDecode::pixelsComeThrough_data() {
    QTest::addColumn<bool>("png");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QRgb>>("decoded"); // the four pixels of a 4 x 1 image
    QTest::addColumn<QList<QRgb>>("laid");    // and as the base image has them
    // Four pixels, one per case: opaque, transparent black, transparent with colour, and half
    // transparent. Decoding clears the third to 0, because laying would otherwise show its colour;
    // the fourth keeps its alpha until it is laid.
    QImage source(4, 1, QImage::Format_ARGB32);
    auto* row = reinterpret_cast<QRgb*>(source.scanLine(0));
    row[0] = 0xFF102030;
    row[1] = 0x00000000;
    row[2] = 0x000A141E; // transparent but coloured
    row[3] = 0x80E60000;
    // Transparent is background whatever colour it carries.
    QTest::newRow("png") << true << PngBytes(source)
                         << QList<QRgb>{0xFF102030, 0x00000000, 0x00000000, 0x80E60000}
                         << QList<QRgb>{0xFF102030, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFE60000};
    // Transparent index 1 has a red palette entry, which Qt keeps; it must not show.
    QTest::newRow("gif with a transparent index")
        << false << MakeGif(4, 1, {0xFF000000, 0xFFFF0000, 0xFF010000, 0xFF00FF00}, {0, 1, 2, 3}, 1)
        << QList<QRgb>{0xFF000000, 0x00000000, 0xFF010000, 0xFF00FF00}
        << QList<QRgb>{0xFFFFFFFF, 0xFFFFFFFF, 0xFF010000, 0xFF00FF00};
}

void TstImageDecode::pixelsComeThrough() {
    QFETCH(bool, png);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QRgb>, decoded);
    QFETCH(QList<QRgb>, laid);
    QImage bmp;
    QString error;
    QVERIFY(png ? CnvPng2Bmp(bytes, bmp, &error) : CnvGif2Bmp(bytes, bmp, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(bmp.format(), QImage::Format_ARGB32);
    QCOMPARE(bmp.size(), QSize(4, 1));
    // The base starts as a null image, so laying has to create it; the four pixels then stand at
    // its top left.
    QImage base;
    LayMonitorImage(base, bmp);
    for (int x = 0; x < 4; ++x) {
        QCOMPARE(At(bmp, x, 0), decoded[x]);
        QCOMPARE(At(base, x, 0), laid[x]);
    }
}

void TstImageDecode::corruptBytesFail_data() {
    QTest::addColumn<bool>("png");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says"); // a part of the message; empty: any
    // 20 x 20 pixels whose encoded form serves the cuts below: 8 bytes are the signature alone, 33
    // the signature and the whole header chunk.
    const QByteArray png = PngBytes(Filled(20, 20, 0xFF123456));
    const QByteArray gif = MakeGif(2, 2, {0xFF000000, 0xFFFFFFFF}, {0, 1, 1, 0});
    QTest::newRow("png empty") << true << QByteArray() << "";
    QTest::newRow("png garbage") << true << QByteArray("this is no picture at all") << "";
    QTest::newRow("png header only") << true << png.left(8) << "";
    QTest::newRow("png bad data") << true << png.left(33) + QByteArray(200, '\x5A') << "";
    QTest::newRow("png truncated") << true << DemoBytes("acmap_s.png").left(2000) << "";
    QTest::newRow("gif empty") << false << QByteArray() << "";
    QTest::newRow("gif garbage") << false << QByteArray("this is no picture at all") << "";
    // 13 bytes are the signature and screen descriptor; the colour table is already missing.
    QTest::newRow("gif header only") << false << gif.left(13) << "";
    // Qt's reader gives back the rows it got of a cut-off GIF without an error.
    const QByteArray demoGif = DemoBytes("acmap_s.gif");
    QTest::newRow("gif cut at 82 bytes") << false << demoGif.left(82) << "";
    QTest::newRow("gif cut in the middle") << false << demoGif.left(demoGif.size() / 2) << "";
    // Two bytes less takes off the trailer and the zero block before it. One byte less still
    // decodes, as gifWithoutTrailerDecodes checks, so the limit lies between the two.
    QTest::newRow("gif without its data terminator")
        << false << demoGif.left(demoGif.size() - 2) << "";
    // Three bytes less also takes the last data byte. That byte holds only the end code, so the
    // codes of all four pixels are there and the cut must be noticed all the same.
    QTest::newRow("small gif cut in its data") << false << gif.left(gif.size() - 3) << "";
    // 3.6 thousand million pixels would need 14.4 GB at four bytes each. The expected text shows
    // that the size was refused, and not the tiny data behind it.
    QTest::newRow("png declaring 60000 x 60000")
        << true << PngDeclaring(PngBytes(Filled(2, 2, 0xFF123456)), 60000, 60000)
        << "ピクセルあり、大きすぎて読めません";
    QTest::newRow("gif declaring 65535 x 65535")
        << false << GifDeclaring(gif, 65535, 65535) << "ピクセルあり、大きすぎて読めません";
    // Each decoder reads its own format only; the site says which one it serves.
    QTest::newRow("png decoder given a gif") << true << MakeGif(1, 1, {0xFF00FF00}, {0}) << "";
    QTest::newRow("gif decoder given a png") << false << PngBytes(Filled(4, 4, 0xFF00FF00)) << "";
}

void TstImageDecode::gifWithoutTrailerDecodes() {
    // The picture is whole once its data has ended; the trailer byte adds nothing to it.
    const QByteArray gif = DemoBytes("acmap_s.gif");
    QImage whole, cut;
    QString error;
    QVERIFY(CnvGif2Bmp(gif, whole, &error));
    QVERIFY(CnvGif2Bmp(gif.left(gif.size() - 1), cut, &error));
    QCOMPARE(cut, whole);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// The image starts as a valid 5 x 5 one, so a null image afterwards proves that a failed call
// clears what it was given. The error must begin with the decoder's name and have a reason after
// it.
void TstImageDecode::corruptBytesFail() {
    QFETCH(bool, png);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    QImage bmp = Filled(5, 5, 0xFFFFFFFF);
    QString error;
    const bool ok = png ? CnvPng2Bmp(bytes, bmp, &error) : CnvGif2Bmp(bytes, bmp, &error);
    QVERIFY(!ok);
    QVERIFY(bmp.isNull());
    const QString prefix = png ? QStringLiteral("CnvPng2Bmp: ") : QStringLiteral("CnvGif2Bmp: ");
    QVERIFY2(error.startsWith(prefix), qPrintable(error));
    QVERIFY(error.size() > prefix.size());
    QVERIFY2(error.contains(says), qPrintable(error));
}

void TstImageDecode::errorIsTheLastCalls() {
    // The text is the last call's: a good decode empties it.
    QString error;
    QImage bmp;
    QVERIFY(!CnvPng2Bmp(QByteArray("no picture"), bmp, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(CnvPng2Bmp(PngBytes(Filled(4, 4, 0xFF00FF00)), bmp, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Colour bits of 0 give 0 whatever the alpha; any other pixel has its alpha replaced and its
// colour kept. So 0x12000100 with 255 becomes 0xFF000100, while 0xFF000000 with 7 becomes 0 and
// not 0x07000000.
void TstImageDecode::setAlphaChannel_data() {
    QTest::addColumn<QRgb>("in");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<QRgb>("out");
    // The QRgb casts matter: a literal such as 0x00000000 is an int, and a row value must have
    // exactly its column's type.
    QTest::newRow("opaque black") << QRgb(0xFF000000) << 255 << QRgb(0x00000000);
    QTest::newRow("transparent black") << QRgb(0x00000000) << 255 << QRgb(0x00000000);
    QTest::newRow("red 1") << QRgb(0x00010000) << 255 << QRgb(0xFF010000);
    QTest::newRow("green 1") << QRgb(0x12000100) << 255 << QRgb(0xFF000100);
    QTest::newRow("blue 1") << QRgb(0x80000001) << 255 << QRgb(0xFF000001);
    QTest::newRow("white other alpha") << QRgb(0xFFFFFFFF) << 7 << QRgb(0x07FFFFFF);
    QTest::newRow("black other alpha") << QRgb(0xFF000000) << 7 << QRgb(0x00000000);
    QTest::newRow("alpha zero") << QRgb(0xFF336699) << 0 << QRgb(0x00336699);
}

void TstImageDecode::setAlphaChannel() {
    QFETCH(QRgb, in);
    QFETCH(int, alpha);
    QFETCH(QRgb, out);
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(0xFF204060);
    // The pixel under test begins the second row, with plain ones around it, so a slip in stepping
    // through the rows would show.
    reinterpret_cast<QRgb*>(image.scanLine(1))[0] = in;
    SetAlphaChannel(image, alpha);
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(At(image, 0, 1), out);
    // The neighbours keep their colour under the new alpha: with 7 they become 0x07204060.
    const QRgb other = (QRgb(alpha) << 24) | 0x204060;
    QCOMPARE(At(image, 0, 0), other);
    QCOMPARE(At(image, 1, 0), other);
    QCOMPARE(At(image, 1, 1), other);
}

void TstImageDecode::setAlphaChannelConvertsToArgb32_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("RGB32") << int(QImage::Format_RGB32);
    QTest::newRow("RGB888") << int(QImage::Format_RGB888);
    QTest::newRow("RGB16") << int(QImage::Format_RGB16);
    QTest::newRow("Indexed8") << int(QImage::Format_Indexed8);
    QTest::newRow("premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
}

void TstImageDecode::setAlphaChannelConvertsToArgb32() {
    QFETCH(int, format);
    QImage source(2, 1, QImage::Format_ARGB32);
    // Opaque black and full red pass through each of these formats unchanged, even the 16-bit one,
    // so the results can be compared exactly.
    reinterpret_cast<QRgb*>(source.scanLine(0))[0] = 0xFF000000;
    reinterpret_cast<QRgb*>(source.scanLine(0))[1] = 0xFFFF0000;
    QImage image = source.convertToFormat(QImage::Format(format));
    // Makes sure the image really is in the other format before the call; otherwise the check for
    // ARGB32 after it would prove nothing.
    QCOMPARE(int(image.format()), format);
    SetAlphaChannel(image, 255);
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(At(image, 0, 0), 0x00000000u);
    QCOMPARE(At(image, 1, 0), 0xFFFF0000u);
}

void TstImageDecode::setAlphaChannelOnNullImage() {
    QImage image;
    SetAlphaChannel(image, 255);
    QVERIFY(image.isNull());
}

// Black of whatever alpha turns white, and any other colour is made opaque without blending:
// 0x80E60000 becomes 0xFFE60000. A transparent pixel with colour shows too, which is why the
// decoders clear such pixels first.
void TstImageDecode::layKeepsColoursAndWhitensBlack_data() {
    QTest::addColumn<QRgb>("in");
    QTest::addColumn<QRgb>("out");
    QTest::newRow("opaque black") << QRgb(0xFF000000) << QRgb(0xFFFFFFFF);
    QTest::newRow("transparent black") << QRgb(0x00000000) << QRgb(0xFFFFFFFF);
    QTest::newRow("red 1") << QRgb(0xFF010000) << QRgb(0xFF010000);
    QTest::newRow("blue 1") << QRgb(0xFF000001) << QRgb(0xFF000001);
    QTest::newRow("half alpha colour") << QRgb(0x80E60000) << QRgb(0xFFE60000);
    QTest::newRow("transparent colour shows") << QRgb(0x000A141E) << QRgb(0xFF0A141E);
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << QRgb(0xFFFFFFFF);
}

void TstImageDecode::layKeepsColoursAndWhitensBlack() {
    QFETCH(QRgb, in);
    QFETCH(QRgb, out);
    QImage decoded = Filled(MapWidth, MapHeight, 0xFF000000);
    reinterpret_cast<QRgb*>(decoded.scanLine(200))[100] = in;
    // The old content is neither black nor white, so a pixel that laying left untouched would be
    // seen in the checks below.
    QImage base = Filled(MapWidth, MapHeight, 0x12345678);
    LayMonitorImage(base, decoded);
    QCOMPARE(base.format(), QImage::Format_ARGB32);
    QCOMPARE(At(base, 100, 200), out);
    QCOMPARE(At(base, 99, 200), 0xFFFFFFFFu);
    QCOMPARE(At(base, MapWidth - 1, 0), 0xFFFFFFFFu);
}

// The base must come out at map size with the image unscaled in its corner, whatever base was
// passed in: none, a smaller one, or one still holding an earlier picture.
void TstImageDecode::layPutsImageAtTopLeft_data() {
    QTest::addColumn<QSize>("decoded"); // 0 x 0: no image
    QTest::addColumn<QImage>("base");   // as it was before
    const QImage map = Filled(MapWidth, MapHeight, 0u);
    QTest::newRow("smaller image leaves a white band") << QSize(300, 300) << map;
    QTest::newRow("larger image is cut") << QSize(MapWidth + 50, MapHeight + 30) << map;
    QTest::newRow("no image leaves white")
        << QSize(0, 0) << Filled(MapWidth, MapHeight, 0x00123456);
    QTest::newRow("no base yet") << QSize(1, 1) << QImage();
    QTest::newRow("base of another size") << QSize(20, 20) << Filled(10, 10, 0u);
}

void TstImageDecode::layPutsImageAtTopLeft() {
    QFETCH(QSize, decoded);
    QFETCH(QImage, base);
    // Every pixel its own colour, none of them black.
    auto colour = [](int x, int y) { return qRgb(1 + x % 250, 1 + y % 250, 1 + (x + y) / 250); };
    QImage image;
    // For 0 x 0 the image stays null, which stands for having no picture at all.
    if (!decoded.isEmpty()) {
        image = QImage(decoded, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, colour(x, y));
    }
    LayMonitorImage(base, image);
    QCOMPARE(base.size(), QSize(MapWidth, MapHeight));
    QCOMPARE(base.format(), QImage::Format_ARGB32);
    for (int y = 0; y < MapHeight; ++y)
        for (int x = 0; x < MapWidth; ++x) {
            // Outside the decoded size white is expected. An image larger than the map meets the
            // first case throughout, so its right and lower parts are simply cut off.
            const QRgb expected =
                x < decoded.width() && y < decoded.height() ? colour(x, y) : 0xFFFFFFFF;
            // Compared by hand, so that a failure names the pixel and shows its value as eight hex
            // digits.
            if (At(base, x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3")
                                     .arg(x)
                                     .arg(y)
                                     .arg(At(base, x, y), 8, 16, QLatin1Char('0'))));
        }
}

// The same picture in both formats decodes to different backgrounds, yet must give one and the
// same base image.
void TstImageDecode::demoImagesLayTheSame() {
    QString error;
    QImage gif;
    QImage png;
    QVERIFY(CnvGif2Bmp(DemoBytes("acmap_s.gif"), gif, &error));
    QVERIFY(CnvPng2Bmp(DemoBytes("acmap_s.png"), png, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(gif.size(), QSize(MapWidth, MapHeight));
    QCOMPARE(png.size(), QSize(MapWidth, MapHeight));
    // The GIF background is its transparent index; the PNG one is opaque black.
    QCOMPARE(At(gif, MapWidth - 1, 0), 0x00000000u);
    QCOMPARE(At(png, MapWidth - 1, 0), 0xFF000000u);
    QCOMPARE(At(gif, 82, 274), 0xFFE60000u);
    QCOMPARE(At(png, 82, 274), 0xFFE60000u);

    QImage gifBase;
    QImage pngBase;
    LayMonitorImage(gifBase, gif);
    LayMonitorImage(pngBase, png);
    QCOMPARE(At(gifBase, MapWidth - 1, 0), 0xFFFFFFFFu);
    QCOMPARE(At(gifBase, 0, MapHeight - 1), 0xFFFFFFFFu);
    QCOMPARE(At(gifBase, 82, 274), 0xFFE60000u);
    QCOMPARE(At(gifBase, 238, 104), 0xFFFFE600u);
    QCOMPARE(gifBase, pngBase);
    // Every background pixel of the GIF, and only those, ends white.
    for (int y = 0; y < MapHeight; ++y)
        for (int x = 0; x < MapWidth; ++x) {
            const bool background = At(gif, x, y) == 0x00000000u;
            const QRgb laid = At(gifBase, x, y);
            // Pixels other than background must be laid unchanged. An opaque black pixel in the
            // demo GIF would fail here, since it would be laid white.
            if (background ? laid != 0xFFFFFFFFu : laid != At(gif, x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
}

// QImage needs no GUI application, so a core one is enough. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstImageDecode)
#include "tst_imagedecode.moc"
