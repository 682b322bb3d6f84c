// Feeds arbitrary requests of page script to the external object's bridge over a small form:
// JSON parsing, name resolution, argument conversion and handles.

#include "areacode/AutomationObjects.h"
#include "areacode/TExternalBridge.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <cstddef>
#include <cstdint>

namespace {
QDialog* g_form = nullptr;
QPlainTextEdit* g_memo = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process: Qt's shutdown after libFuzzer's exit is not ours to test.
    new QApplication(*argc, *argv);
    g_form = new QDialog;
    auto* edit = new QLineEdit(g_form);
    edit->setObjectName("AddressBox");
    g_memo = new QPlainTextEdit(g_form);
    g_memo->setObjectName("Memo1");
    auto* grid = new QTableWidget(3, 3, g_form);
    grid->setObjectName("Grid");
    auto* checks = new TCheckListBox(g_form);
    checks->setObjectName("Checks");
    checks->addItems({"a", "b"});
    auto* list = new TListView(g_form);
    list->setObjectName("List");
    new QTreeWidgetItem(list, {"1", "2"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_memo->document()->characterCount() > 1000) // keeps runs alike and quick
        g_memo->setPlainText("one\ntwo");
    // Requests of one document share their handles, as a page's do.
    TExternalBridge bridge;
    bridge.MakeExternal = [] { return TAutoObjectDispatch::WrapObject(ObjectValue(g_form)); };
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& request : bytes.split('\n'))
        (void)bridge.Handle(QString::fromUtf8(request));
    return 0;
}
