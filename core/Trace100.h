#pragma once

#include "core/KData.h"

#include <QStringList>

// The first spot with this network, name, prefecture and coordinates (compared in key form).
PKDataRec FindTraceSpot(TKDataRecords& list, int kind, const QString& name,
                        const QString& prefecture, const QString& lon, const QString& lat);

// Copies the indexes of the 100-station table into the matching spots and returns how many
// rows found a spot. Raises EVarnelo at a bad row; indexes copied before it stay.
int ApplyTrace100Lines(const QStringList& lines, TKDataRecords& list);
