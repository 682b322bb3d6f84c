/*
 * Turns a spot's network type and Enabled flag into an index from 0 to 3, and draws the badge for
 * each index with QPainter. SpotIconIndex and DrawBadge share one encoding: below 2 is Kik-net,
 * odd is off. A change to one needs the same change in the other.
 */
#include "render/SpotIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <array>

int SpotIconIndex(const TKDataRec& rec) {
    // Any type but kmtKik_net counts as K-net: such a spot, disabled, gives 2 + 1 = 3.
    return (rec.KMType == kmtKik_net ? 0 : 2) + (rec.Enabled ? 0 : 1);
}

namespace {
QImage DrawBadge(int index) {
    const bool kik = index < 2;
    const bool off = index % 2 == 1;
    QImage img(22, 12, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QColor face = kik ? QColor(240, 128, 0) : QColor(0, 160, 64);
    if (off) {
        // Greyed: the face's lightness kept, its colour dropped, and faded.
        const int g = qGray(face.rgb());
        face = QColor(g, g, g).lighter(140);
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, 0.5, 21, 11), 3.5, 3.5);
    p.fillPath(path, face);
    QFont f;
    f.setFamilies({"DejaVu Sans", "Tahoma", "Sans Serif"});
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(off ? QColor(250, 250, 250) : Qt::white);
    p.drawText(QRect(0, 0, 22, 12), Qt::AlignCenter, kik ? "Kik" : "K");
    return img;
}
} // namespace

QImage SpotIconImage(int index) {
    // Drawn once, on the first call; at() throws for an index outside 0 to 3.
    static const std::array<QImage, 4> images = {DrawBadge(0), DrawBadge(1), DrawBadge(2),
                                                 DrawBadge(3)};
    return images.at(static_cast<size_t>(index));
}

QIcon SpotIcon(int index) {
    return QIcon(QPixmap::fromImage(SpotIconImage(index)));
}
