#include "model/TMapEditor.h"

#include "core/Errors.h"
#include "model/TFlagGuard.h"

TMapEditor::TMapEditor(TVarneloModel& model, IFormView& view) : m_model(model), m_view(view) {}

PKDataRec TMapEditor::Pick(int x, int y) {
    if (!Picker)
        throw EVarnelo(QStringLiteral("No spot picker"));
    return PickSpot(*Picker, x, y);
}

void TMapEditor::PaintBox1MouseDown(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                    int x, int y) {
    if (m_model.DotEditing || !View.Large)
        return;
    try {
        const int mx = View.MapX(x);
        const int my = View.MapY(y);
        if (modifiers & Qt::ControlModifier) {
            SelectSpot(mx, my);
        } else if (modifiers & Qt::ShiftModifier) {
            StartDotEditing(mx, my);
        } else if (buttons & Qt::LeftButton) {
            View.StartDrag(x, y);
        } else if (buttons & Qt::RightButton) {
            const int r = CheckKNetPoint(mx, my);
            if (r >= 0) {
                m_view.SelectRow(r);
                m_view.RefreshList();
                m_model.RedrawMap(true);
                m_model.FDirty = true;
            }
        }
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("TVarneloForm.PaintBox1MouseDown: ") + ErrorText(e));
    }
}

void TMapEditor::PaintBox1MouseMove(Qt::MouseButtons buttons, int x, int y) {
    if (m_model.DotEditing || View.Dragging || !View.Moving)
        return;
    TFlagGuard dragging(View.Dragging);
    try {
        if (View.Large && (buttons & Qt::LeftButton) && View.DragTo(x, y))
            m_view.RepaintMap();
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("TVarneloForm.PaintBox1MouseMove: ") + ErrorText(e));
    }
}

void TMapEditor::PaintBox1MouseUp() {
    if (!m_model.DotEditing && View.Large)
        View.Moving = false;
}

void TMapEditor::SelectSpot(int x, int y) {
    try {
        const PKDataRec rec = Pick(x, y);
        if (!rec)
            return;
        m_view.SelectRow(rec->Index);
        m_view.RefreshList();
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("TVarneloForm.SelectSpot: ") + ErrorText(e));
    }
}

void TMapEditor::StartDotEditing(int x, int y) {
    if (m_model.DotEditing)
        return;
    try {
        m_model.EditingRec = nullptr;
        const PKDataRec rec = Pick(x, y);
        if (!rec)
            return;
        m_model.BeginDotEdit(rec);
        m_view.ShowDotEditPad(true);
        m_view.SelectRow(rec->Index);
        m_model.FDirty = true;
        m_model.RedrawMap(true);
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("TVarneloForm.StartDotEditing: ") + ErrorText(e));
    }
}

int TMapEditor::CheckKNetPoint(int x, int y) {
    try {
        const PKDataRec rec = Pick(x, y);
        if (!rec)
            return -1;
        return m_model.SwitchSpot(rec);
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("TVarneloForm.CheckKNetPoint: ") + ErrorText(e));
        return -1;
    }
}

void TMapEditor::MoveDot(int dx, int dy) {
    if (m_model.MoveEditingDot(dx, dy))
        m_model.RedrawMap(true);
}

void TMapEditor::Button8Click() {
    m_model.EndDotEdit();
    m_view.ShowDotEditPad(false);
    m_view.RefreshList();
    m_model.RedrawMap(true);
}

bool TMapEditor::Button5Click() {
    if (m_model.DotEditing)
        return false;
    View.Large = !View.Large;
    m_view.RepaintMap();
    return true;
}

void TMapEditor::ListView1DblClick() {
    if (m_view.SelectedRow() < 0)
        return;
    m_model.SpotSelected = true;
    m_model.RedrawMap(true);
}
