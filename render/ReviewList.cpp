/*
 * Writes the review queue as tab-separated text, looking up each item's record in the list and
 * leaving the field cleaning to TabSeparatedLine.
 */
#include "render/ReviewList.h"

#include "core/TextFile.h"

const char* const ReviewListHeader = "order\treason\tnetwork\tcode\tname\tprefecture\tlongitude\t"
                                     "latitude\tx\ty";

QByteArray ReviewListBytes(const TKDataList& list, const std::vector<TReviewItem>& queue) {
    QByteArray out(ReviewListHeader);
    out += '\n';
    int order = 0;
    for (const TReviewItem& item : queue) {
        // The index is a position in this list, so the queue must have been built from it and the
        // list left unchanged since.
        const TKDataRec& s = *list[item.Index];
        out += TabSeparatedLine(
            {QString::number(++order), QString::fromLatin1(ReviewReasonWord(item.Reason)),
             QString::number(int(s.KMType)), s.Code, s.Name, s.Prefecture, s.SKeido, s.SIdo,
             QString::number(int64_t(s.XPos) + s.OffX), QString::number(int64_t(s.YPos) + s.OffY)});
    }
    return out;
}
