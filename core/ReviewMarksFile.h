#pragma once

#include "core/KData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The review's progress, which the spot-table files do not hold, kept in a file of the program's
// own beside the table (ReviewMarksFileName). It names the table file by a digest of its bytes
// and every spot by its network and coordinate texts, so that marks written for another table,
// or for this one before it was edited or replaced, are never applied to it.

// What the file keeps of one spot.
struct TReviewState {
    TPixelSource PixelSource = psComputed;
    bool FitDoubt = false;
    uint8_t ReviewMarks = 0;
    // The operator accepted the spot in the review queue ("✓").
    bool Reviewed = false;
    QString Code{};
    bool FitSure = false;
    uint8_t FitRisk = 0;

    bool operator==(const TReviewState&) const = default;
};

// "Kansokuten.tmp" gives "Kansokuten.tmp.review".
QString ReviewMarksFileName(const QString& tableFileName);

// The lines of the file for the table file whose bytes are `tableBytes`, written from `list`;
// `reviewed` tells the spots the operator accepted.
QStringList MakeReviewMarksLines(const QByteArray& tableBytes, const TKDataList& list,
                                 const std::function<bool(const TKDataRec&)>& reviewed);

// The marks of the file's `lines` for the table read from `tableBytes` into `list`, one per spot
// in list order; nullopt when the file is not one of these, or was written for other bytes or
// other spots.
std::optional<std::vector<TReviewState>>
ReadReviewMarks(const QStringList& lines, const QByteArray& tableBytes, const TKDataList& list);
// The same for the rows of a table file as read, before they are in a list.
std::optional<std::vector<TReviewState>>
ReadReviewMarks(const QStringList& lines, const QByteArray& tableBytes,
                const std::vector<std::unique_ptr<TKDataRec>>& rows);
