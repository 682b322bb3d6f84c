/*
 * With a main window in existence, AutomationMainForm must return it, and a late-bound caller must
 * reach it too. The wrapped application object is asked for MainForm by name, the property read
 * gives a second dispatch, and that one must hold this very form and report its class name.
 */
#include "TestDir.h"
#include "app/TVarneloForm.h"
#include "areacode/Automation.h"

#include <QtTest>

class TstMainForm : public QObject {
    Q_OBJECT
private slots:
    void pageScriptSeesTheMainWindow();
};

void TstMainForm::pageScriptSeesTheMainWindow() {
    TTestDir dir;
    TVarneloForm form(dir.Path());
    QCOMPARE(AutomationMainForm(), &form);
    // As page script reads it: Application.MainForm.ClassName, through the class map.
    auto app = std::make_shared<TAutoObjectDispatch>(
        Wrappers::TApplicationWrapper.Connect(QCoreApplication::instance()));
    QList<int> ids;
    QVERIFY(app->GetIDsOfNames({"MainForm"}, ids));
    const PAutoDispatch main =
        app->Invoke(ids[0], TInvokeKind::PropertyGet, {}).value<PAutoDispatch>();
    QVERIFY(main);
    QCOMPARE(main->Instance().FObject(), &form);
    QVERIFY(main->GetIDsOfNames({"ClassName"}, ids));
    QCOMPARE(main->Invoke(ids[0], TInvokeKind::PropertyGet, {}).toString(),
             QString("TVarneloForm"));
}

QTEST_MAIN(TstMainForm)
#include "tst_mainform.moc"
