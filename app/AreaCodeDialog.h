#pragma once

class IFormView;
class TVarneloModel;

// Makes the model's batch use the reverse-geocoding dialog in the embedded browser. The model
// itself knows only IAreaCodeLookup, so it builds and runs without widgets.
void UseAreaCodeDialog(TVarneloModel& model, IFormView& view);
