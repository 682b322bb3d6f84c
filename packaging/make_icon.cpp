// Draws the program's icon, a small map of the islands with monitor dots, into a hicolor tree:
//   varnelo-make-icon OUTDIR NAME [ICO]   writes OUTDIR/<n>x<n>/apps/NAME.png and
//                                         OUTDIR/scalable/apps/NAME.svg, and with ICO the
//                                         Windows icon file of the same sizes
// The PNGs and the SVG come from the same shapes, drawn on a 256 x 256 grid.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {
struct TDot {
    QPointF at;
    QColor color;
};

const QColor kSeaTop(0x3a, 0x7b, 0xc8);
const QColor kSeaBottom(0x1d, 0x4a, 0x86);
const QColor kLand(0xee, 0xf2, 0xe2);
const QColor kCoast(0x5d, 0x7f, 0x45);
// Centres the drawing on the grid.
const QPointF kShift(-6, 2);

std::vector<QPolygonF> Islands() {
    const std::vector<std::vector<QPointF>> shapes = {
        // the north island
        {{182, 30},
         {196, 16},
         {206, 26},
         {222, 32},
         {238, 28},
         {232, 44},
         {220, 54},
         {212, 72},
         {198, 66},
         {188, 80},
         {178, 74},
         {184, 58},
         {174, 46}},
        // the main island, east coast down, then the west coast back up
        {{192, 90},  {206, 94},  {212, 112}, {210, 134}, {204, 152}, {196, 166}, {186, 178},
         {172, 184}, {160, 178}, {150, 188}, {136, 190}, {120, 194}, {104, 200}, {88, 204},
         {72, 206},  {60, 198},  {70, 186},  {88, 180},  {104, 172}, {122, 164}, {138, 152},
         {148, 138}, {156, 128}, {166, 128}, {172, 114}, {180, 98}},
        {{100, 210}, {118, 206}, {134, 208}, {130, 222}, {112, 220}, {100, 222}},
        {{48, 208}, {64, 206}, {72, 218}, {70, 232}, {58, 238}, {46, 230}, {42, 218}},
    };
    std::vector<QPolygonF> out;
    out.reserve(std::size(shapes));
    for (const auto& s : shapes)
        out.push_back(QPolygonF(QList<QPointF>(s.begin(), s.end())).translated(kShift));
    return out;
}

// Most telling first: the small sizes draw only the first few.
std::vector<TDot> Dots() {
    const QColor red(0xe8, 0x22, 0x22), purple(0x80, 0x00, 0xff), yellow(0xff, 0xc8, 0x1e),
        green(0x2e, 0xb8, 0x4c);
    std::vector<TDot> dots = {{{188, 146}, red},    {{118, 184}, purple}, {{206, 46}, yellow},
                              {{58, 222}, red},     {{200, 116}, purple}, {{116, 214}, green},
                              {{152, 166}, yellow}, {{86, 194}, green},   {{190, 70}, red}};
    for (TDot& d : dots)
        d.at += kShift;
    return dots;
}

int DotCount(int size) {
    return size <= 16 ? 3 : size <= 32 ? 5 : 9;
}

void Draw(QImage& image) {
    const int size = image.width();
    const double s = size / 256.0;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s, s);

    QLinearGradient sea(0, 8, 0, 248);
    sea.setColorAt(0, kSeaTop);
    sea.setColorAt(1, kSeaBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(sea);
    const double margin = size <= 16 ? 0 : 8;
    p.drawRoundedRect(QRectF(margin, margin, 256 - 2 * margin, 256 - 2 * margin), 40, 40);

    // Line widths and dot sizes keep at least a pixel or so on the small icons.
    const double coast = std::max(3.0, 0.9 / s);
    p.setPen(QPen(kCoast, coast, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kLand);
    for (const QPolygonF& island : Islands())
        p.drawPolygon(island);

    const double radius = std::max(10.0, 1.7 / s);
    const auto dots = Dots();
    for (int i = 0; i < DotCount(size); ++i) {
        p.setPen(size >= 32 ? QPen(Qt::white, std::max(3.0, 0.8 / s)) : QPen(Qt::NoPen));
        p.setBrush(dots[i].color);
        p.drawEllipse(dots[i].at, radius, radius);
    }
}

QString Svg() {
    QString svg;
    QTextStream t(&svg);
    const auto hex = [](const QColor& c) { return c.name(); };
    t << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
         "viewBox=\"0 0 256 256\">\n"
      << "  <defs><linearGradient id=\"sea\" x1=\"0\" y1=\"8\" x2=\"0\" y2=\"248\" "
         "gradientUnits=\"userSpaceOnUse\"><stop offset=\"0\" stop-color=\""
      << hex(kSeaTop) << "\"/><stop offset=\"1\" stop-color=\"" << hex(kSeaBottom)
      << "\"/></linearGradient></defs>\n"
      << "  <rect x=\"8\" y=\"8\" width=\"240\" height=\"240\" rx=\"40\" fill=\"url(#sea)\"/>\n";
    for (const QPolygonF& island : Islands()) {
        t << "  <polygon fill=\"" << hex(kLand) << "\" stroke=\"" << hex(kCoast)
          << "\" stroke-width=\"3\" stroke-linejoin=\"round\" points=\"";
        for (qsizetype i = 0; i < island.size(); ++i)
            t << (i ? " " : "") << island[i].x() << "," << island[i].y();
        t << "\"/>\n";
    }
    for (const TDot& d : Dots())
        t << "  <circle cx=\"" << d.at.x() << "\" cy=\"" << d.at.y() << "\" r=\"10\" fill=\""
          << hex(d.color) << "\" stroke=\"#ffffff\" stroke-width=\"3\"/>\n";
    t << "</svg>\n";
    return svg;
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return QDir().mkpath(QFileInfo(path).path()) && f.open(QIODevice::WriteOnly) &&
           f.write(bytes) == bytes.size();
}
// An .ico file whose images are PNGs (as Windows reads them since Vista), smallest first.
QByteArray Ico(const std::vector<QByteArray>& pngs, const std::vector<int>& sizes) {
    QByteArray ico;
    const auto put16 = [&](int v) {
        ico.append(char(v & 0xff));
        ico.append(char((v >> 8) & 0xff));
    };
    const auto put32 = [&](qsizetype v) {
        put16(int(v & 0xffff));
        put16(int((v >> 16) & 0xffff));
    };
    put16(0);
    put16(1); // an icon, not a cursor
    put16(int(pngs.size()));
    qsizetype offset = 6 + 16 * qsizetype(pngs.size());
    for (size_t i = 0; i < pngs.size(); ++i) {
        // 0 stands for 256
        ico.append(char(sizes[i] & 0xff));
        ico.append(char(sizes[i] & 0xff));
        ico.append(char(0)); // no palette
        ico.append(char(0));
        put16(1);  // planes
        put16(32); // bits per pixel
        put32(pngs[i].size());
        put32(offset);
        offset += pngs[i].size();
    }
    for (const QByteArray& png : pngs)
        ico.append(png);
    return ico;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: varnelo-make-icon OUTDIR NAME [ICO]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    std::vector<QByteArray> pngs;
    std::vector<int> sizes;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        Draw(image);
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
            return 1;
        pngs.push_back(png);
        sizes.push_back(size);
        const QString path = QStringLiteral("%1/%2x%2/apps/%3.png").arg(out).arg(size).arg(name);
        if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "varnelo-make-icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString svg = QStringLiteral("%1/scalable/apps/%2.svg").arg(out, name);
    if (!Write(svg, Svg().toUtf8())) {
        std::fprintf(stderr, "varnelo-make-icon: cannot write %s\n", qPrintable(svg));
        return 1;
    }
    if (argc == 4) {
        const QString ico = QString::fromLocal8Bit(argv[3]);
        if (!Write(ico, Ico(pngs, sizes))) {
            std::fprintf(stderr, "varnelo-make-icon: cannot write %s\n", qPrintable(ico));
            return 1;
        }
    }
    return 0;
}
