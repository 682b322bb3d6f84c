#pragma once

// For the tests of the window model: a new table of the offline demo.

#include "DemoData.h"
#include "ModelFixture.h"

#include <QtGlobal>

struct TDemoTable : TModelFixture {
    TDemoTable() {
        if (!MakeDemo(dir))
            qFatal("the demo data was not copied");
        model.Create();
        if (!model.CreateDat())
            qFatal("the demo table was not made");
        view.Reset();
    }
};
