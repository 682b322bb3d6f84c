// The batch area-code assignment of the window model.

#include "model/TVarneloModel.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/TextFile.h"
#include "model/TFlagGuard.h"

// ---- batch area-code assignment ----

void TVarneloModel::Button9Click() {
    if (KDataList.IsEmpty() || FProcessing)
        return;
    FProcessing = true;
    FStop = false;
    std::unique_ptr<IAreaCodeLookup> dialog;
    QStringList lines;
    bool redraw = true;
    try {
        if (!MakeAreaCodeLookup)
            throw EVarnelo(QStringLiteral("The reverse-geocoding dialog needs a window system"));
        dialog = MakeAreaCodeLookup();
        dialog->ShowLookup();
        WaitWithMessages(5000); // the page loads meanwhile
        m_view.SetButtonEnabled(TFormButton::AreaCode, false);
        m_view.SetButtonEnabled(TFormButton::Stop, true);
        const QString learnt = AppFile(QStringLiteral("NewCodeList.dat"));
        if (IsFile(learnt))
            lines = ReadTextFile(learnt);
        int n = 0;
        bool ended = false;
        for (const auto& rec : KDataList) {
            if (rec->AreaCode != 0)
                continue;
            if (!dialog->DoNow(rec->SKeido, rec->SIdo, rec->AreaCode, rec->PrefCode)) {
                ended = true;
                break;
            }
            lines << IntToStr(rec->AreaCode) + u',' + IntToStr(rec->PrefCode) + u',' + rec->SKeido +
                         u',' + rec->SIdo;
            FDirty = true;
            if (FStop) {
                ended = true;
                break;
            }
            WaitWithMessages(1200);
            if (FStop) {
                ended = true;
                break;
            }
            if (++n == 6) {
                WaitWithMessages(20000);
                n = 0;
            }
            if (FStop) {
                ended = true;
                break;
            }
        }
        if (ended) {
            redraw = false;
        } else {
            if (!lines.isEmpty())
                WriteTextFile(learnt, lines);
            NoneAreaCodeCount = CountNoneAreaCode(KDataList);
            m_view.SetStatusText(QStringLiteral("(残り: ") + IntToStr(NoneAreaCodeCount) +
                                 QStringLiteral(")"));
        }
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Button9Click: "), e);
        redraw = true;
    }
    lines.clear();
    if (NoneAreaCodeCount > 0)
        m_view.SetButtonEnabled(TFormButton::AreaCode, true);
    m_view.SetButtonEnabled(TFormButton::Stop, false);
    dialog.reset();
    FProcessing = false;
    if (redraw) {
        RedrawMap(true);
        m_view.RefreshList();
    }
}
