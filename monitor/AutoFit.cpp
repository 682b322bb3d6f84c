#include "monitor/AutoFit.h"

#include "core/Errors.h"

TDotImage ReadDots(const std::vector<QImage>& images, const std::vector<QPoint>& known) {
    std::vector<TDotImage> read;
    read.reserve(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        read.emplace_back(images[i], known);
        const QString why = read.back().NoMapReason();
        if (why.isEmpty())
            continue;
        throw EVarnelo(images.size() == 1
                           ? QStringLiteral("the image cannot be a monitor map: ") + why
                           : QStringLiteral("image %1 of %2 cannot be a monitor map: %3")
                                 .arg(i + 1)
                                 .arg(images.size())
                                 .arg(why));
    }
    return read.size() == 1 ? std::move(read.front()) : TDotImage(read);
}

std::vector<TAnchorVerdict> CheckKnownPixels(const std::vector<QImage>& images,
                                             const TDotImage& dots, TKDataList& list,
                                             int kyoshinSite) {
    const std::vector<QPoint> sure = SureAnchorDots(list, dots, kyoshinSite);
    if (sure.empty())
        return CheckAnchors(list, dots, kyoshinSite);
    return CheckAnchors(list, ReadDots(images, sure), kyoshinSite);
}
