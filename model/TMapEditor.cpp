/*
 * Turns mouse actions, list actions and editing commands into zooming, selecting and dot editing
 * on the station map, and leads the operator through the review queue. A click is converted to map
 * pixels, Pick finds the station, the model makes the change and the view is told what to refresh.
 * Visits to queued stations go through VisitQueued, which notes the station and its place in
 * m_reviewCurrent and m_reviewRank, and StepReview goes on from these. m_reviewPaused makes the
 * next forward step return to the station where editing was ended. Handlers show exceptions
 * through the view.
 */
#include "model/TMapEditor.h"

#include "core/Calibration.h"
#include "core/Errors.h"
#include "render/ReviewQueue.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace {
QString ReasonText(TReviewReason reason) {
    switch (reason) {
    case TReviewReason::Doubt:
        return QStringLiteral("自動補正が不確か");
    case TReviewReason::Moved:
        return QStringLiteral("自動補正で移動");
    case TReviewReason::Duplicate:
        return QStringLiteral("画素が重複");
    case TReviewReason::NoDot:
        return QStringLiteral("オンだが画像に点がない");
    case TReviewReason::Centred:
        return QStringLiteral("点の中心へ移動");
    case TReviewReason::NewStation:
        return QStringLiteral("新しい観測点");
    case TReviewReason::Resurveyed:
        return QStringLiteral("座標が変わった");
    }
    // A reason without a case above gets an empty text.
    return QString();
}
} // namespace

TMapEditor::TMapEditor(TVarneloModel& model, IFormView& view) : m_model(model), m_view(view) {
    m_model.SetHistoryStepShown(
        [this](const QString& line, int spot) { ShowHistoryStep(line, spot); });
}

TMapEditor::~TMapEditor() {
    // The callback holds this object; left installed, the next history step would call into a
    // destroyed editor.
    m_model.SetHistoryStepShown(nullptr);
}

QString TMapEditor::SpotName(const TKDataRec& rec) const {
    return m_model.StationName(rec);
}

// The dot's pixel in the image on show: the base position plus the offset, with a row shift that
// depends on the station and the monitor site. A base of (100, 50) with offset (1, -1) and shift 0
// gives (101, 49).
QPoint TMapEditor::ImagePixel(const TKDataRec& rec) const {
    return QPoint(rec.XPos + rec.OffX,
                  rec.YPos + rec.OffY + DisplayRowShift(rec, m_model.FKyoshinSite()));
}

void TMapEditor::SetLarge(bool large) {
    if (View.Large == large)
        return;
    // Set before the callback, so that the handler already sees the new size. Repainting is left
    // to the caller.
    View.Large = large;
    if (ZoomChanged)
        ZoomChanged();
}

// Finds the station for a map pixel. A miss returns null with the reason in the status line, so
// callers must test the result; a missing dialog throws, so callers need a handler too.
const TKDataRec* TMapEditor::Pick(int x, int y) {
    if (!Picker)
        throw EVarnelo(QStringLiteral("観測点の選択ダイアログがありません"));
    if (Picker->SetXY(x, y) == 0) {
        // A click a pixel or two beside a station means that station.
        const auto nearest =
            NearestSpotPixel(m_model.Table().Spots(), x, y, m_model.FKyoshinSite(), PickRadius);
        if (!nearest) {
            m_view.SetStatusLine(QStringLiteral("(%1, %2) から %3 画素以内に観測点はありません")
                                     .arg(x)
                                     .arg(y)
                                     .arg(PickRadius));
            return nullptr;
        }
        // The dialog is asked again with the station's own pixel, since the clicked one matched
        // nothing.
        x = nearest->x();
        y = nearest->y();
    }
    return PickSpot(*Picker, x, y);
}

// On the large view Ctrl selects, Shift edits a dot, the left button drags and the right one
// switches a station. Modifiers are tested before buttons, so Ctrl with the right button selects
// and switches nothing.
void TMapEditor::PaintBox1MouseDown(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                    int x, int y) {
    if (m_model.DotEditing())
        return;
    try {
        if (!View.Large) {
            // From here on x and y are map coordinates, so the range test below refuses a click
            // beside the map, such as one at x = MapWidth.
            x = View.StandardX(x);
            y = View.StandardY(y);
            // A plain click on the standard view zooms in on that place.
            if (buttons == Qt::LeftButton &&
                !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) && x >= 0 && y >= 0 &&
                x < MapWidth && y < MapHeight) {
                View.CentreOn(x, y);
                SetLarge(true);
                m_view.RepaintMap();
            }
            return;
        }
        const int mx = View.MapX(x);
        const int my = View.MapY(y);
        if (modifiers & Qt::ControlModifier) {
            SelectSpot(mx, my);
        } else if ((modifiers & Qt::ShiftModifier || (buttons & Qt::RightButton)) && EditsWait()) {
            // EditsWait has already shown the reason. Only the two editing gestures are held back;
            // selecting and dragging go on.
            return;
        } else if (modifiers & Qt::ShiftModifier) {
            StartDotEditing(mx, my);
        } else if (buttons & Qt::LeftButton) {
            View.StartDrag(x, y);
        } else if (buttons & Qt::RightButton) {
            const int r = CheckKNetPoint(mx, my);
            // -1 means that nothing was picked or an error was shown; the selected row then stays.
            if (r >= 0) {
                m_view.SelectRow(r);
                m_view.RefreshList();
                m_model.RedrawMap(true);
            }
        }
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("TVarneloForm.PaintBox1MouseDown: ") + ErrorText(e));
    }
}

void TMapEditor::PaintBox1MouseMove(Qt::MouseButtons buttons, int x, int y) {
    // Noted before the early return, also outside a drag, because Button5Click may zoom in on this
    // place.
    m_hover = QPoint(View.ShownX(x), View.ShownY(y));
    if (m_model.DotEditing() || View.Dragging || !View.Moving)
        return;
    // If the repaint lets another mouse move in, the test above turns it away. The rollback clears
    // the flag after an exception too; otherwise dragging would stay blocked.
    QScopedValueRollback<bool> dragging(View.Dragging, true);
    try {
        if (View.Large && (buttons & Qt::LeftButton) && View.DragTo(x, y))
            m_view.RepaintMap();
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("TVarneloForm.PaintBox1MouseMove: ") + ErrorText(e));
    }
}

void TMapEditor::PaintBox1MouseUp() {
    if (!m_model.DotEditing() && View.Large)
        View.Moving = false;
}

void TMapEditor::SelectSpot(int x, int y) {
    try {
        const TKDataRec* rec = Pick(x, y);
        if (!rec)
            return;
        // A record's Index is both its position in the table and its row in the list.
        m_view.SelectRow(rec->Index);
        m_view.RefreshList();
        m_view.SetStatusLine(QStringLiteral("選択: %1 (%2, %3)")
                                 .arg(SpotName(*rec))
                                 .arg(ImagePixel(*rec).x())
                                 .arg(ImagePixel(*rec).y()));
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("TVarneloForm.SelectSpot: ") + ErrorText(e));
    }
}

void TMapEditor::BeginEditing(const TKDataRec* rec, bool change) {
    m_model.BeginDotEdit(rec);
    m_view.ShowDotEditPad(true);
    m_view.SelectRow(rec->Index);
    if (change)
        m_model.MarkChanged();
    m_model.RedrawMap(true);
}

void TMapEditor::ShowEditingLine(const TKDataRec& rec, const QString& before) {
    // Asked for anew on each call, since the edit just made may have taken the station out of the
    // queue or put it in.
    const std::vector<TReviewItem> queue = m_model.ReviewItems();
    const auto at = std::find_if(queue.begin(), queue.end(),
                                 [&](const TReviewItem& i) { return i.Index == rec.Index; });
    QString line;
    if (at != queue.end()) {
        line = QStringLiteral("要確認 %1/%2: %3 (%4) — 矢印キーで移動, Space でオン/オフ, "
                              "Enter で確認して次へ")
                   .arg(at - queue.begin() + 1)
                   .arg(queue.size())
                   .arg(SpotName(rec), ReasonText(at->Reason));
    } else {
        const QPoint p = ImagePixel(rec);
        line = QStringLiteral(
                   "点編集: %1 (%2, %3)、要確認 残り %4 — 矢印キーで移動, Space でオン/オフ, "
                   "Enter で確認, Esc で終了")
                   .arg(SpotName(rec))
                   .arg(p.x())
                   .arg(p.y())
                   .arg(queue.size());
    }
    m_view.SetStatusLine(before.isEmpty() ? line : before + QStringLiteral(" — ") + line);
}

void TMapEditor::StartDotEditing(int x, int y) {
    if (m_model.DotEditing())
        return;
    try {
        m_model.EndDotEdit();
        const TKDataRec* rec = Pick(x, y);
        if (!rec)
            return;
        // This leaves m_reviewCurrent alone, so accepting a station picked on the map ends the
        // edit instead of stepping through the queue, unless it was the queue's current station
        // already.
        BeginEditing(rec);
        ShowEditingLine(*rec);
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("TVarneloForm.StartDotEditing: ") + ErrorText(e));
    }
}

int TMapEditor::CheckKNetPoint(int x, int y) {
    try {
        const TKDataRec* rec = Pick(x, y);
        if (!rec)
            return -1;
        const int index = m_model.SwitchSpot(rec);
        // Built after the switch, so Enabled tells the new state.
        m_view.SetStatusLine(QStringLiteral("%1 を%2にしました")
                                 .arg(SpotName(*rec), rec->Enabled ? QStringLiteral("オン")
                                                                   : QStringLiteral("オフ")));
        return index;
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("TVarneloForm.CheckKNetPoint: ") + ErrorText(e));
        return -1;
    }
}

// Offsets stay within -2 to 2 on each axis, and one free axis is enough for true: with OffX = 2
// and OffY = 0, a move by (1, 1) passes because of dy, while (1, 0) does not.
bool TMapEditor::CanMoveDot(int dx, int dy) const {
    const TKDataRec* rec = m_model.EditingRec();
    if (!m_model.DotEditing() || !rec)
        return false;
    return (dx > 0 && rec->OffX < 2) || (dx < 0 && rec->OffX > -2) || (dy > 0 && rec->OffY < 2) ||
           (dy < 0 && rec->OffY > -2);
}

void TMapEditor::MoveDot(int dx, int dy) {
    // The dereference of EditingRec below relies on true meaning that a station is being edited.
    if (!m_model.MoveEditingDot(dx, dy))
        return;
    m_model.RedrawMap(true);
    // The move settles the station: its "c" and the queue's count change.
    m_view.RefreshList();
    ShowEditingLine(*m_model.EditingRec());
}

// Does not redraw the map; the caller does that when it is done.
void TMapEditor::EndEditing() {
    m_model.EndDotEdit();
    m_view.ShowDotEditPad(false);
    m_view.RefreshList();
}

void TMapEditor::Button8Click() {
    // Ended on a station of the queue: the next step forward comes back to it.
    const TKDataRec* rec = m_model.EditingRec();
    // This and the name are taken before EndEditing, while the model still has the edit.
    const bool paused = m_model.DotEditing() && rec && rec->Index == m_reviewCurrent;
    const QString name = rec ? SpotName(*rec) : QString();
    EndEditing();
    m_model.RedrawMap(true);
    // Assigned in both cases, so ending an edit away from the queue's current station drops an
    // older pause.
    m_reviewPaused = paused;
    if (rec)
        m_view.SetStatusLine(QStringLiteral("%1 の点編集を終えました。要確認 残り %2 (F3 で次へ)")
                                 .arg(name)
                                 .arg(ReviewCount()));
}

// Switches between the two views; refused with false during a dot edit. On the way in the place
// shown is, in this order, the selected station, the last mouse position, the busiest part of the
// map, or the present place kept inside the map.
bool TMapEditor::Button5Click() {
    if (m_model.DotEditing())
        return false;
    if (!View.Large) {
        const int row = m_view.SelectedRow();
        if (row >= 0 && row < m_model.Table().Count()) {
            const QPoint p = ImagePixel(*m_model.Table()[row]);
            View.CentreOn(p.x(), p.y());
        } else if (m_hover) {
            View.CentreOn(m_hover->x(), m_hover->y());
        } else if (!m_model.Table().IsEmpty()) {
            const QPoint o = BusiestPart(m_model.Table().Spots(), m_model.FKyoshinSite(),
                                         View.SourceWidth(), View.SourceHeight());
            // The result is taken as the display origin as it stands, unlike the points above,
            // which become the centre.
            View.DispX = o.x();
            View.DispY = o.y();
        } else {
            View.KeepInside();
        }
    }
    SetLarge(!View.Large);
    m_view.RepaintMap();
    return true;
}

void TMapEditor::ListView1DblClick() {
    const int row = m_view.SelectedRow();
    if (row < 0)
        return;
    if (row < m_model.Table().Count()) {
        const QPoint p = ImagePixel(*m_model.Table()[row]);
        // Moves the place only; the zoom stays as it is.
        View.CentreOn(p.x(), p.y());
    }
    m_model.MarkSelectedSpot();
    m_model.RedrawMap(true);
}

// True when the edit must not be made now. The status line then says why, so callers simply
// return.
bool TMapEditor::EditsWait() {
    // The detection still to come would overwrite what an edit does now.
    if (!m_model.DetectionPending())
        return false;
    m_view.SetStatusLine(m_model.WhyText(TOutcome::Incomplete));
    return true;
}

void TMapEditor::StepReview(bool forward) {
    if (m_model.FProcessing() || EditsWait())
        return;
    try {
        const std::vector<TReviewItem> queue = m_model.ReviewItems();
        // The rank goes along with the index because the station itself may have left the queue
        // since, as it can after an accept.
        int place = ReviewStep(queue, m_reviewCurrent, m_reviewRank, forward);
        // After a pause the forward step returns to the station instead of passing it: paused on
        // the third entry, it gives place 2 again. If the station has left the queue meanwhile,
        // the place from ReviewStep stands.
        if (forward && m_reviewPaused) {
            const auto at = std::find_if(queue.begin(), queue.end(), [this](const TReviewItem& i) {
                return i.Index == m_reviewCurrent;
            });
            if (at != queue.end())
                place = int(at - queue.begin());
        }
        // A pause lasts for one step, and a step backward uses it up as well.
        m_reviewPaused = false;
        if (place < 0) {
            // The open edit is ended before the text below is set, because Button8Click writes a
            // status line of its own.
            if (m_model.DotEditing())
                Button8Click();
            m_view.SetStatusLine(QStringLiteral("要確認の観測点はありません"));
            return;
        }
        VisitQueued(queue, place);
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("要確認の順送り: ") + ErrorText(e));
    }
}

void TMapEditor::EditInZoom(const TKDataRec* rec, bool change) {
    // The station already being edited is only centred and redrawn; beginning it again would also
    // mark the table changed once more.
    const bool again = m_model.DotEditing() && m_model.EditingRec() == rec;
    if (m_model.DotEditing() && !again) {
        m_model.EndDotEdit();
        // The row just left may show a new "c" ("✓" once accepted).
        m_view.RefreshList();
    }
    const QPoint p = ImagePixel(*rec);
    View.CentreOn(p.x(), p.y());
    // Ends a drag in progress, which would otherwise pull the view away from the station.
    View.Moving = false;
    SetLarge(true);
    if (again)
        m_model.RedrawMap(true);
    else
        BeginEditing(rec, change);
}

void TMapEditor::VisitQueued(const std::vector<TReviewItem>& queue, int place,
                             const QString& before) {
    // The place must lie inside the queue; callers rule out a negative place and the end of the
    // list first.
    const TReviewItem item = queue[size_t(place)];
    const TKDataRec* rec = m_model.Table()[item.Index];
    m_reviewCurrent = item.Index;
    m_reviewRank = place;
    // A visit that follows a history step carries its text in before and must not mark the table
    // changed: an undo back to the saved state would otherwise count as unsaved.
    EditInZoom(rec, before.isEmpty());
    ShowEditingLine(*rec, before);
}

void TMapEditor::EditSelectedRow() {
    const int row = m_view.SelectedRow();
    // EditsWait comes last because it writes to the status line, which should happen only when the
    // edit would otherwise be possible.
    if (m_model.FProcessing() || m_model.DotEditing() || row < 0 ||
        row >= m_model.Table().Count() || EditsWait())
        return;
    try {
        const TKDataRec* rec = m_model.Table()[row];
        // As on the map, only a station in service is picked: a suspended one has no dot.
        if (!rec->Active) {
            m_view.SetStatusLine(
                QStringLiteral("%1 は休止中の観測点です。地図に描かれないため、点は編集しません")
                    .arg(SpotName(*rec)));
            return;
        }
        // A station of the queue is edited as the queue would, so Enter goes on from it.
        const std::vector<TReviewItem> queue = m_model.ReviewItems();
        const auto at = std::find_if(queue.begin(), queue.end(),
                                     [row](const TReviewItem& i) { return i.Index == row; });
        // Choosing a row sets a new starting point, so the return to a paused station is dropped.
        m_reviewPaused = false;
        if (at != queue.end()) {
            VisitQueued(queue, int(at - queue.begin()));
            return;
        }
        EditInZoom(rec);
        ShowEditingLine(*rec);
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("選択した行の編集: ") + ErrorText(e));
    }
}

void TMapEditor::ShowHistoryStep(const QString& line, int spot) {
    // A negative position means that the step has no single station to go to.
    if (spot < 0 || spot >= m_model.Table().Count())
        return;
    try {
        // An undone accept puts the station back into the queue: the queue goes back to it.
        const std::vector<TReviewItem> queue = m_model.ReviewItems();
        const auto at = std::find_if(queue.begin(), queue.end(),
                                     [&](const TReviewItem& i) { return i.Index == spot; });
        // A station outside the queue is left alone; neither the zoom nor a running edit changes
        // for it.
        if (at != queue.end()) {
            m_reviewPaused = false;
            VisitQueued(queue, int(at - queue.begin()), line);
        }
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("元に戻す: ") + ErrorText(e));
    }
}

void TMapEditor::AcceptEditing() {
    const TKDataRec* rec = m_model.EditingRec();
    if (!m_model.DotEditing() || !rec)
        return;
    m_model.AcceptSpot(rec);
    // Compared before StepReview, which moves m_reviewCurrent on to the next station.
    const bool fromQueue = rec->Index == m_reviewCurrent;
    if (fromQueue) {
        StepReview(true);
        // Another record under edit means that the step moved on and has written its own line.
        // Otherwise an edit still open is ended below.
        if (m_model.DotEditing() && m_model.EditingRec() != rec)
            return;
    }
    if (m_model.DotEditing())
        Button8Click();
    // Set last, to replace the line that Button8Click wrote.
    m_view.SetStatusLine(
        QStringLiteral("%1 を確認しました").arg(SpotName(*rec)) +
        (fromQueue ? QStringLiteral("。要確認の観測点はもうありません") : QString()));
}

void TMapEditor::SwitchEditing() {
    const TKDataRec* rec = m_model.EditingRec();
    if (!m_model.DotEditing() || !rec)
        return;
    // The station stays under edit after the switch, so it can still be moved or accepted.
    m_model.SwitchSpot(rec);
    m_model.MarkChanged();
    m_view.RefreshList();
    m_model.RedrawMap(true);
    // With where the queue stands now: the switch may take the station out of it or in.
    ShowEditingLine(*rec, QStringLiteral("%1 を%2にしました")
                              .arg(SpotName(*rec),
                                   rec->Enabled ? QStringLiteral("オン") : QStringLiteral("オフ")));
}
