#pragma once

#include "model/TVarneloModel.h"

// Sets the state a test starts from, where the program changes it only through the model's
// operations and its undo history.
struct TModelTestAccess {
    static void SetDirty(TVarneloModel& model, bool dirty) { model.m_dirty = dirty; }
};
