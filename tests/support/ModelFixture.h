#pragma once

// The model of the window in a folder of its own, with the recorder in place of the window.

#include "Recorder.h"
#include "TestDir.h"
#include "model/TVarneloModel.h"

struct TModelFixture {
    TTestDir dir;
    TRecorder view;
    TVarneloModel model{view, dir.Path()};
};
