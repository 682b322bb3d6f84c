#pragma once

#include <QString>
#include <QUrlQuery>

class IFormView;
class TVarneloModel;

// Makes the model's batch use the reverse-geocoding dialog in the embedded browser. The model
// itself knows only IAreaCodeLookup, so it builds and runs without widgets. A `view` that is a
// window becomes the application's main form for page script, and the dialog's owner.
void UseAreaCodeDialog(TVarneloModel& model, IFormView& view);

// The page's services from Kyoshin.ini at `iniPath`: [AreaCode] Geocoder= and Tiles= as
// "geocoder" and "tiles", without trailing comments; an absent key is left out, so that the
// page uses its own default. No file: an empty query.
QUrlQuery AreaCodePageQuery(const QString& iniPath);
