#pragma once

// The update to today's station lists as one function of last month's table, today's lists
// and the image, as the fit is one of the images and the table.
#include "core/KData.h"
#include "core/TableUpdate.h"

#include <QImage>

struct TUpdateInput {
    // Last month's table as loaded.
    const TKDataList* LastMonth = nullptr;
    // Today's spots, made from today's station lists (sorted and numbered, not detected).
    const TKDataList* Today = nullptr;
    // The map as fetched, on which today's stations are detected.
    QImage Image;
    int KyoshinSite = 0;
};

struct TUpdateResult {
    // Today's table: today's spots, detected on the image as on a new table, then carrying
    // what last month's decided (CarryTable); a carried spot has the colour at its own pixel.
    TKDataList Spots;
    bool T100Proccessed = false;
    int32_t NoneAreaCodeCount = 0;
    // What changed, for the message and the report.
    TTableUpdate Report;
};

// Reads nothing but its input and changes nothing; raises EVarnelo when there are spots to
// detect and no image.
TUpdateResult UpdateTable(const TUpdateInput& input);

// Some spot has a Trace100 index.
bool HasTrace100(const TKDataList& list);
