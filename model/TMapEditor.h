#pragma once

#include "core/FormView.h"
#include "render/SpotPicking.h"
#include "render/TMapViewState.h"
#include "model/TVarneloModel.h"

#include <Qt>

// The operator's work on the map: the zoom, dragging the zoomed view, picking spots with the
// mouse, switching them and moving their dots with the arrow pad. Plain logic over the
// window model; the main window forwards its map, pad and list events here.
class TMapEditor {
public:
    TMapEditor(TVarneloModel& model, IFormView& view);

    TMapViewState View;
    // Chooses among several spots on one pixel; the program's spot picker dialog.
    ISpotPicker* Picker = nullptr;

    // Map view events. `buttons` holds every mouse button down, the pressed one included.
    void PaintBox1MouseDown(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x,
                            int y);
    void PaintBox1MouseMove(Qt::MouseButtons buttons, int x, int y);
    void PaintBox1MouseUp();

    // Operations on the spot at a map pixel.
    void SelectSpot(int x, int y);
    void StartDotEditing(int x, int y);
    // Switches the spot on or off; its Index, or -1 when no spot was picked.
    int CheckKNetPoint(int x, int y);

    // The arrow pad and "終".
    void BtnDotEditUpClick() { MoveDot(0, -1); }
    void BtnDotEditDownClick() { MoveDot(0, 1); }
    void BtnDotEditLeftClick() { MoveDot(-1, 0); }
    void BtnDotEditRightClick() { MoveDot(1, 0); }
    void Button8Click();

    // The zoom button; false when the view stayed as it was.
    bool Button5Click();
    // Double-click in the spot list: marks the selected spot on the map once.
    void ListView1DblClick();

private:
    PKDataRec Pick(int x, int y);
    void MoveDot(int dx, int dy);

    TVarneloModel& m_model;
    IFormView& m_view;
};
