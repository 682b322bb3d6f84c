#include "render/ReviewList.h"

const char* const ReviewListHeader = "order\treason\tnetwork\tcode\tname\tprefecture\tlongitude\t"
                                     "latitude\tx\ty";

namespace {
QByteArray Field(const QString& text) {
    QByteArray bytes = text.toUtf8();
    for (char& c : bytes)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return bytes;
}
} // namespace

QByteArray ReviewListBytes(const TKDataList& list, const std::vector<TReviewItem>& queue) {
    QByteArray out(ReviewListHeader);
    out += '\n';
    int order = 0;
    for (const TReviewItem& item : queue) {
        const TKDataRec& s = *list[item.Index];
        const QByteArray fields[] = {QByteArray::number(++order),
                                     ReviewReasonWord(item.Reason),
                                     QByteArray::number(int(s.KMType)),
                                     Field(s.Code),
                                     Field(s.Name),
                                     Field(s.Prefecture),
                                     Field(s.SKeido),
                                     Field(s.SIdo),
                                     QByteArray::number(int64_t(s.XPos) + s.OffX),
                                     QByteArray::number(int64_t(s.YPos) + s.OffY)};
        for (const QByteArray& f : fields)
            out += f + '\t';
        out[out.size() - 1] = '\n';
    }
    return out;
}
