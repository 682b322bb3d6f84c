#pragma once

#include "Calibration.h"
#include "CodeList.h"
#include "FormView.h"
#include "KData.h"

#include <QString>

// What the main window owns and flags, and the operations behind its buttons. It reaches the
// screen only through IFormView, so the window, the command-line program and the tests all
// drive the same code.
class TVarneloModel {
public:
    TVarneloModel(IFormView& view, QString appDir);
    ~TVarneloModel();
    TVarneloModel(const TVarneloModel&) = delete;
    TVarneloModel& operator=(const TVarneloModel&) = delete;

    // The window creation steps: flags, site list, images, code list, calibration, marker.
    void Create();
    // The window destruction steps; also run by the destructor when not run before.
    void Destroy();

    QString AppFile(const QString& name) const;
    const QString& AppDir() const { return m_appDir; }

    // Calibration (the "座標変換" group).
    void Recalc();
    // Code list.
    void LoadCodeList();
    void FreeCodeList();
    bool LookupCodeList(const QString& lon, const QString& lat, int32_t& areaCode,
                        int32_t& prefCode) const;

    // Spot-table files.
    void SaveData();
    bool LoadData();
    void SaveTemp();
    bool LoadTemp();
    void Button3Click(); // "一時保存"
    void ImportTrace100();

    // State of the window.
    TKDataList KDataList;
    TCodeList CodeList;
    TCalibration Calibration;
    TCalibrationTexts CalibrationTexts;
    bool FProcessing = false;
    bool FDirty = false;
    bool FStop = false;
    bool DotEditing = false;
    bool SpotSelected = false;
    bool T100Proccessed = false;
    PKDataRec EditingRec = nullptr;
    int32_t NoneAreaCodeCount = 0;
    int32_t FKyoshinSite = 2;

protected:
    IFormView& m_view;

private:
    void ShowError(const QString& prefix, const std::exception& e);
    // Appends the spots of a spot-table file; true when read.
    bool LoadSpotFile(const QString& fileName, const QString& missingMessage,
                      const QString& errorPrefix, bool skipHeader);

    QString m_appDir;
    bool m_destroyed = false;
};
