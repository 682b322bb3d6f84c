#pragma once

#include "model/TVarneloModel.h"

// Sets the state a test starts from, where the program changes it only through the model's
// operations and its undo history.
struct TModelTestAccess {
    static void SetDirty(TVarneloModel& model, bool dirty) { model.m_dirty = dirty; }
    static void SetProcessing(TVarneloModel& model, bool on) { model.m_processing = on; }
    // For a test that runs an operation inside another, as the window's event loop may.
    static bool& Processing(TVarneloModel& model) { return model.m_processing; }
};
