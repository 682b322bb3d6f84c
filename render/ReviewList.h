#pragma once

#include "core/KData.h"
#include "render/ReviewQueue.h"

#include <QByteArray>

#include <vector>

// The header of the review queue as a file.
extern const char* const ReviewListHeader;

// The review queue as a file: UTF-8, one line per station in queue order after the header,
// fields separated by tabs and every line ended by LF: its place from 1, the reason's word, the
// network (KMType), the station code (empty when unknown), name, prefecture, the coordinate
// texts, the dot's pixel (XPos + OffX, YPos + OffY). A tab or line break inside a text is
// written as a blank, so that every line keeps its fields.
QByteArray ReviewListBytes(const TKDataList& list, const std::vector<TReviewItem>& queue);
