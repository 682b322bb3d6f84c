#pragma once

// For the tests of the window model: a new table of the offline demo.

#include "DemoData.h"
#include "Recorder.h"
#include "TestDir.h"
#include "model/TVarneloModel.h"

#include <QtGlobal>

struct TDemoTable {
    TTestDir dir;
    TRecorder view;
    TVarneloModel model{view, dir.Path()};
    TDemoTable() {
        if (!MakeDemo(dir))
            qFatal("the demo data was not copied");
        model.Create();
        if (!model.CreateDat())
            qFatal("the demo table was not made");
        view.Reset();
    }
};
