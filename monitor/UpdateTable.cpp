#include "monitor/UpdateTable.h"

#include "monitor/Detection.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// The rows of a clean copy of `image`, which detection may write into.
struct TScratch {
    QImage Image;
    std::vector<QRgb*> Rows;
    explicit TScratch(const QImage& image) : Image(image.copy()) {
        Rows.resize(size_t(Image.height()));
        for (int y = 0; y < Image.height(); ++y)
            Rows[size_t(y)] = reinterpret_cast<QRgb*>(Image.scanLine(y));
    }
    QRgb Background() const { return Rows.empty() ? 0 : Rows[0][Image.width() - 1]; }
};

} // namespace

bool HasTrace100(const TKDataList& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const TKDataRec* r) { return r->T100Index != 255; });
}

TUpdateResult UpdateTable(const TUpdateInput& input) {
    Q_ASSERT(input.LastMonth && input.Today);
    TUpdateResult result;
    result.Spots = CopyOf(*input.Today);
    TKDataList& today = result.Spots;

    // Today's stations are detected as on a new table, on the image as fetched; the carried
    // ones then keep last month's switch and get the colour at their own pixel.
    {
        TScratch scratch(input.Image);
        CheckSpotList(today, scratch.Rows, scratch.Image.width(), scratch.Background(),
                      input.KyoshinSite);
    }
    result.Report = CarryTable(*input.LastMonth, today);
    for (auto* spot : today)
        if (spot->PixelSource == psCarried)
            spot->OnColor = false;
    {
        TScratch scratch(input.Image);
        CheckSpotList2(today, scratch.Rows, scratch.Image.width(), scratch.Background(),
                       input.KyoshinSite);
    }
    result.T100Proccessed = HasTrace100(today);
    result.NoneAreaCodeCount = CountNoneAreaCode(today);
    return result;
}
