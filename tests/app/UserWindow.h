// The program's main window as a user meets it: shown and active, with scripted answers to its
// dialogs and a test printer that writes PDF, driven only by real key and mouse events sent
// (through QTest) to the widget that has the keyboard focus or to the control under the mouse.
// What a test checks is what the user would see: the focused widget, pixels of the window, the
// saved file, the printed PDF read back by poppler-utils.
#pragma once

#include "app/unitModel.h"
#include "app/unitPublic.h"
#include "platform/DialogsTestDouble.h"
#include "platform/FindDialogs.h"
#include "platform/PrinterTestDouble.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "richtext/ui/PageSetupRVFrm.h"
#include "richtext/ui/PreviewRVFrm.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/ZozaRizaActions.h"
#include "richtext/ui/ZozaRizaActions_Colors.h"
#include "richtext/ui/ZozaRizaActions_Document.h"
#include "richtext/ui/ZozaRizaActions_Edit.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Hyperlink.h"
#include "richtext/ui/ZozaRizaActions_Insert.h"
#include "richtext/ui/ZozaRizaActions_Lists.h"
#include "richtext/ui/ZozaRizaActions_Print.h"
#include "richtext/ui/ZozaRizaActions_Search.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"
#include "support/PdfWords.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

struct UserWindow : testing::Test {
    UserWindow()
    {
        printer.PdfPath = folder.filePath("printed.pdf").toStdString();
        printers.Paper = qv::PrinterPaper {4961, 7016, 600, 600};
        printers.Device = &printer;
        window.ProcessExit = [this](int code) { exitCodes.push_back(code); };
        window.resize(1000, 760);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QString PathOf(const char* name) const { return folder.filePath(name); }

    // The widget that has the keyboard focus; while no window is active (no window manager has
    // activated one again), the focus widget of the main window, which its keys still reach.
    // nullptr when there is none.
    static QWidget* Focus()
    {
        if (QWidget* focused = QApplication::focusWidget())
            return focused;
        return TformModel::Instance() ? TformModel::Instance()->focusWidget() : nullptr;
    }

    // Handles what an input posted, and what that posts in turn, until nothing is left, as the
    // event loop does before the user's next key or click (undo in a table cell reopens the
    // cell's editor through a chain of posted calls). A step that keeps posting itself (a zero
    // timer waiting for a modal window) ends it after a bounded number of rounds.
    static void Settle()
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        for (int round = 0; round < 100 && dispatcher && dispatcher->processEvents(QEventLoop::AllEvents); ++round) {
        }
    }

    // Types the text key by key into the widget that has the focus at each key (a Tab may move
    // it); characters beyond ASCII come as key events that carry the character (a character
    // beyond the basic plane as one key with both its halves), as an input method sends them.
    // What a key posts is handled before the next key, as between keystrokes.
    static void Type(const QString& text)
    {
        for (const char32_t c : text.toUcs4()) {
            QWidget* target = Focus();
            ASSERT_NE(target, nullptr) << "no widget has the focus to type into";
            if (c >= 0x20 && c < 0x7F)
                QTest::keyClick(target, char(c));
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
            Settle();
        }
    }

    // Presses and releases a key with modifiers in the focused widget, as a keyboard does
    // (shortcuts of the window see it first), and what it posts is handled. Ctrl with a letter carries its control character
    // (Ctrl+Z: 26), as X11 and Wayland keyboards deliver it; so do Delete (U+007F) and Backspace
    // (U+0008).
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = Focus();
        ASSERT_NE(target, nullptr) << "no widget has the focus to press a key in";
        if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
            QTest::sendKeyEvent(QTest::Click, target, key, QString(QChar(key - Qt::Key_A + 1)), modifiers);
        else if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
            QTest::sendKeyEvent(QTest::Click, target, key, QString(QChar(key == Qt::Key_Delete ? 0x7F : 0x08)), modifiers);
        else
            QTest::keyClick(target, key, modifiers);
        Settle();
    }

    // Clicks the widget at a point of its own (its centre by default).
    static void Click(QWidget* widget, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton,
        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, button, modifiers, at.isNull() ? widget->rect().center() : at);
        Settle();
    }

    // A drag with the left button held, through the middle of the way.
    static void Drag(QWidget* widget, QPoint from, QPoint to)
    {
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(widget, (from + to) / 2);
        QTest::mouseMove(widget, to);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
        Settle();
    }

    // The centre of a cell of the table that is item itemNo of the publication, where its editor
    // shows it (in the coordinates of PublicationViewport).
    QPoint CellCentre(int itemNo, int row, int col) const
    {
        TZozaRizaEdit& editor = *window.framePublic->rvePublic;
        auto& table = dynamic_cast<TRVTableItemInfo&>(*editor.GetItem(itemNo));
        int left = 0, top = 0;
        editor.GetItemCoords(itemNo, left, top);
        const TRVTableCellData& cell = *table.GetCell(row, col);
        return QPoint(left + cell.Left + cell.Width / 2 - editor.HPos(),
            top + cell.BoxTop() + cell.BoxHeight() / 2 - editor.VPos() * editor.GetVSmallStep());
    }

    // Clicks the tool button that shows the action, as the user clicks it on a tool bar.
    void ClickToolButtonOf(QAction* action)
    {
        ASSERT_NE(action, nullptr);
        for (QToolButton* button : window.findChildren<QToolButton*>())
            if (button->defaultAction() == action && button->isVisible()) {
                Click(button);
                return;
            }
        FAIL() << "no visible tool button shows " << action->text().toStdString();
    }

    // Insert Table with the publication's tool button, rows and columns typed into its dialog;
    // a width other than 0 is given as a custom size, typed in and its unit chosen by keys in the
    // box beside it: positive in pixels, negative in percent (0 keeps the width the dialog shows).
    void InsertTable(int rows, int cols, int width = 0)
    {
        WhenModal([rows, cols, width](QWidget& dialog) {
            auto& size = dynamic_cast<TfrmInsTable&>(dialog);
            for (auto [field, value] : {std::pair{size.seRows, rows}, std::pair{size.seColumns, cols}}) {
                Click(field);
                Press(Qt::Key_A, Qt::ControlModifier);
                Type(QString::number(value));
            }
            if (width != 0) {
                Click(size.rbFitManual);
                Click(size.seWidth);
                Press(Qt::Key_A, Qt::ControlModifier);
                Type(QString::number(std::abs(width)));
                // The units: percent first, then pixels.
                Press(Qt::Key_Tab);
                EXPECT_EQ(Focus(), size.cmbWidthType);
                Press(width > 0 ? Qt::Key_End : Qt::Key_Home);
                EXPECT_EQ(size.GetTableWidth(), width);
            }
            Click(size.btnOk);
        });
        ClickToolButtonOf(window.framePublic->rvActionInsertTable1);
    }

    // A mouse event where the window system sends it: to the widget holding the mouse, else to the
    // topmost widget under the point (a point of the publication's document area).
    void Mouse(QTest::MouseAction action, QPoint at)
    {
        const QPoint global = PublicationViewport()->mapToGlobal(at);
        QWidget* target = QWidget::mouseGrabber();
        if (!target)
            target = window.childAt(window.mapFromGlobal(global));
        ASSERT_NE(target, nullptr);
        QTest::mouseEvent(action, target, Qt::LeftButton, {}, target->mapFromGlobal(global));
        QCoreApplication::processEvents();
    }

    // The modeless find or replace dialog its tool button opened, active with the keyboard in
    // its text to find.
    template <class Action>
    auto& OpenSearchDialog(Action* action)
    {
        ClickToolButtonOf(action);
        auto* dialog = action->Dialog();
        EXPECT_TRUE(dialog && dialog->isVisible());
        dialog->activateWindow();
        QApplication::setActiveWindow(dialog);
        dialog->FindEdit()->setFocus();
        dialog->FindEdit()->selectAll();
        return *dialog;
    }
    // Closes the modeless dialog with Esc; the main window has the keyboard again.
    void CloseWithEscape(QWidget& dialog)
    {
        Press(Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
    }

    // Switches to the page of that index by a click on its tab.
    void ClickPage(int index)
    {
        QTabBar* tabs = window.PageControl1->tabBar();
        Click(tabs, tabs->tabRect(index).center());
        ASSERT_EQ(window.PageControl1->currentIndex(), index);
    }

    // Opens the text editor page by its tab and clicks into the publication editor near its
    // top-left corner, as a user starting to write does.
    void OpenPublication()
    {
        ClickPage(2);
        QWidget* viewport = PublicationViewport();
        Click(viewport, QPoint(20, 10));
        ASSERT_TRUE(viewport->hasFocus() || window.framePublic->rvePublic->hasFocus())
            << "a click into the publication does not focus it";
    }

    // Puts RTF on the clipboard, as another program copies it.
    static void CopyRtf(const std::string& rtf)
    {
        auto* data = new QMimeData;
        data->setData("text/rtf", QByteArray::fromStdString(rtf));
        QGuiApplication::clipboard()->setMimeData(data);
    }

    // The area of the publication editor that shows the document and takes the mouse.
    QWidget* PublicationViewport() const { return window.framePublic->rvePublic->viewport(); }
    // The publication's editor made `width` pixels wide in the window (narrower than the window
    // itself can be made), its lines as wide as it is.
    void NarrowPublicationTo(int width)
    {
        TZozaRizaEdit& editor = *window.framePublic->rvePublic;
        editor.MinTextWidth = 0;
        editor.MaxTextWidth = 0;
        editor.setFixedWidth(width);
        Settle();
        editor.Format();
        ASSERT_EQ(editor.width(), width);
    }

    // The 1-based place of a format's entry in a save or export filter, where the user picks it.
    static int EntryOf(TrvFileExportFilterSet formats, TrvFileExportFilter format)
    {
        std::vector<int> entries;
        BuildExportFilter(formats, entries, std::string(), nullptr);
        const auto at = std::find(entries.begin(), entries.end(), int(format));
        return at == entries.end() ? 0 : int(at - entries.begin()) + 1;
    }

    // The 1-based place of a format's entry in the open dialog's filter.
    static int OpenEntryOf(TrvFileImportFilter format)
    {
        std::vector<int> entries;
        BuildImportFilter(RVAAllOpenFormats, entries, std::string(), nullptr);
        const auto at = std::find(entries.begin(), entries.end(), int(format));
        return at == entries.end() ? 0 : int(at - entries.begin()) + 1;
    }

    // The bytes of a file; empty when it cannot be read.
    static std::string FileText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // The window as it stands on the screen.
    QImage Screen() { return window.grab().toImage(); }

    // What a program prints on standard output for those arguments; empty when it is missing or
    // fails.
    static std::string Run(const QString& tool, const QStringList& arguments)
    {
        QProcess process;
        process.start(tool, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return {};
        return process.readAllStandardOutput().toStdString();
    }

    // The text of the printed PDF as pdftotext gives it (with -bbox, the word boxes as XHTML).
    std::string PrintedText(const QStringList& options = {"-layout"}) const
    {
        return Run("pdftotext", QStringList(options) << QString::fromStdString(printer.PdfPath) << "-");
    }

    // ---- Modal windows and the printed lines -------------------------------------------------

    // In the open preview window: its page setup, the header and the footer (when not empty)
    // typed over those on the dialog's header page, then OK.
    void SetHeaderFromPreview(TfrmRVPreview& preview, const QString& header, const QString& footer = {})
    {
        WhenModal([header, footer](QWidget& dialog) {
            auto& setup = dynamic_cast<TfrmRVPageSetup&>(dialog);
            QTabBar* tabs = setup.pc->tabBar();
            Click(tabs, tabs->tabRect(1).center());
            Click(setup.txtHText);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type(header);
            if (!footer.isEmpty()) {
                Click(setup.txtFText);
                Press(Qt::Key_A, Qt::ControlModifier);
                Type(footer);
            }
            Click(setup.btnOk);
        });
        Click(preview.sbPageSetup);
    }

    // Runs `step` in the next modal window that opens, once it is shown and made active (from
    // inside its modal loop, so `step` works in it as a user does). A window `step` leaves open
    // is closed, so that a failing step never leaves the test waiting.
    void WhenModal(std::function<void(QWidget&)> step)
    {
        QWidget* before = QApplication::activeModalWidget();
        auto* timer = new QTimer(&window);
        QObject::connect(timer, &QTimer::timeout, [this, timer, before, step = std::move(step)] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == before || !modal->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            // A new modal window is the active one, and when it closes the window below it is
            // active again, as a window manager makes them.
            QPointer<QWidget> below(before ? before : &window);
            // A tool window counts as active with its parent; the keyboard goes to it only once
            // it is the active window itself.
            modal->activateWindow();
            QApplication::setActiveWindow(modal);
            EXPECT_TRUE(QTest::qWaitFor([modal] { return QApplication::activeWindow() == modal; }));
            QPointer<QWidget> guard(modal);
            step(*modal);
            if (guard && guard->isVisible())
                guard->close();
            if (below) {
                below->activateWindow();
                EXPECT_TRUE(QTest::qWaitFor([below] { return QApplication::activeWindow() == below; }));
            }
        });
        timer->start(0);
    }

    // The first page of the printed PDF as pdftoppm renders it: scaled to `size`, or a pixel a
    // point when no size is given; a null image when it cannot be rendered.
    QImage PrintedPage(QSize size = {}) const
    {
        const QString rendered = folder.filePath("rendered-page");
        QStringList arguments {"-png", "-singlefile"};
        if (size.isValid())
            arguments << "-scale-to-x" << QString::number(size.width()) << "-scale-to-y" << QString::number(size.height());
        else
            arguments << "-r" << "72";
        Run("pdftoppm", arguments << QString::fromStdString(printer.PdfPath) << rendered);
        return QImage(rendered + ".png");
    }

    // The lines of the printed PDF.
    std::vector<PdfLine> PrintedLines() const { return PdfLines(ReadPdfWords(QString::fromStdString(printer.PdfPath))); }

    // ------------------------------------------------------------------------------------------

    // ---- The publication's pixels ----------------------------------------------------------

    // The publication's document area as the screen shows it now.
    QImage PublicationOnScreen() { return PublicationViewport()->grab().toImage(); }
    // The same area painted afresh from the document: what the screen must show.
    QImage PublicationRepainted()
    {
        window.framePublic->rvePublic->Invalidate();
        return PublicationOnScreen();
    }
    // The pixels of the image that are dark enough to be text.
    static int InkPixels(const QImage& image)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qGray(image.pixel(x, y)) < 128;
        return count;
    }

    // The printed header and footer are the run's, kept by the actions for every window: what a
    // test chooses in the page set-up goes with the test.
    struct KeepHeaderAndFooter {
        THFInfo Header = GetHeaderInfo();
        THFInfo Footer = GetFooterInfo();
        ~KeepHeaderAndFooter()
        {
            GetHeaderInfo() = Header;
            GetFooterInfo() = Footer;
        }
    } keepHeaderAndFooter;
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider useDialogs {dialogs};
    QTemporaryDir folder;
    qv::TestPrinter printer;
    qv::FakePrinters printers;
    qv::ScopedPrinters usePrinters {printers};
    TformModel window;
    std::vector<int> exitCodes;
};
