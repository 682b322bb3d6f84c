#pragma once

// The model of the window in a folder of its own, with the recorder in place of the window.

#include "Recorder.h"
#include "TestDir.h"
#include "model/TVarneloModel.h"

#include <functional>
#include <utility>

struct TModelFixture {
    TTestDir dir;
    TRecorder view;
    TVarneloModel model{view, dir.Path()};
};

// Appends a spot to the model's table, as Spots.h's AddSpot does to a list.
inline const TKDataRec* AddSpot(TVarneloModel& model, TKDataRec spot) {
    return model.AppendSpot(std::move(spot));
}

// Edits the model's table as one undo step, as an operation of the window does.
inline void EditTable(TVarneloModel& model, const std::function<void(TSpotTable& table)>& edit) {
    model.RunUndoable(QStringLiteral("edit"), edit);
}
