// The actions' unit-wide settings and the control panel, the application events, the printed
// header and footer, and the actions of a menu and a tool bar in Czech.
#include "richtext/ui/ZozaRizaActions.h"

#include "RVALTestSupport.h"
#include "platform/Dialogs.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/table/RVTable.h"

#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Captures the program's warnings while it lives.
class WarningLog {
public:
    // Qt's message handler is a plain function pointer and cannot carry an object, so the captured
    // text goes into the static list behind Lines(). The handler that was active before is kept
    // and put back by the destructor, so logs that overlap must end in reverse order.
    WarningLog() { m_previous = qInstallMessageHandler(&WarningLog::Handle); }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    // One list serves every WarningLog and outlives them, so a test that counts warnings clears it
    // first.
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Messages of other types are dropped while the log lives; nothing is passed on to the
        // previous handler.
        if (type == QtWarningMsg)
            Lines().push_back(message.toStdString());
    }
    QtMessageHandler m_previous;
};

// Starts every test from the settings and events of start-up.
class ControlPanelTest : public MessageLanguagesTest {
protected:
    // The settings are globals that every panel writes through, so a change would leak into the
    // next test of the process. Assigning a fresh TRVAEvents also drops handlers that capture a
    // finished test's locals. The dialog font name is not reset here, so the test that changes it
    // restores it.
    void TearDown() override
    {
        RVA_DefaultControl = nullptr;
        RVA_ColorDialog = nullptr;
        RVA_RVPrint = nullptr;
        RVA_TableGridStyle = qv::psDot;
        TableGridPenStyle = qv::psDot;
        RVAEvents() = TRVAEvents();
        MessageLanguagesTest::TearDown();
    }
};

TEST_F(ControlPanelTest, PanelsShareTheSettingsAndForgetComponentsThatAreDestroyed)
{
    TRVAControlPanel first;
    // Held by pointer so that it can be destroyed while the first panel is still in use.
    auto second = std::make_unique<TRVAControlPanel>();
    EXPECT_EQ(first.DefaultFileName(), "Untitled.rvf");
    EXPECT_EQ(first.RVFFilter(), "ZozaRiza Files (*.rvf)|*.rvf");
    EXPECT_EQ(first.DialogFontName(), "MS Sans Serif");
    EXPECT_EQ(first.TableGridStyle(), qv::psDot);
    EXPECT_EQ(first.SearchScope(), rvssAskUser);
    EXPECT_EQ(first.DefaultColor(), qv::clWindow);

    auto editor = std::make_unique<TZozaRizaEdit>();
    first.SetDefaultControl(editor.get());
    EXPECT_EQ(second->DefaultControl(), editor.get());
    // A value set through one panel is read back through the other and through the global itself,
    // which shows that no panel keeps a copy of its own.
    second->SetDialogFontName("Tahoma");
    EXPECT_EQ(first.DialogFontName(), "Tahoma");
    EXPECT_EQ(RVA_DialogFontName, "Tahoma");
    // Destroying the editor must clear the shared reference; otherwise both panels would hand out
    // a dangling pointer.
    editor.reset();
    EXPECT_EQ(first.DefaultControl(), nullptr);

    auto colorDialog = std::make_unique<qv::TColorDialog>();
    auto print = std::make_unique<TRVPrint>();
    first.SetColorDialog(colorDialog.get());
    first.SetRVPrint(print.get());
    EXPECT_EQ(second->ColorDialog(), colorDialog.get());
    EXPECT_EQ(second->RVPrint(), print.get());
    colorDialog.reset();
    print.reset();
    EXPECT_EQ(second->ColorDialog(), nullptr);
    EXPECT_EQ(second->RVPrint(), nullptr);

    // A panel that goes takes the three references with it.
    TZozaRizaEdit other;
    qv::TColorDialog dialog;
    TRVPrint otherPrint;
    first.SetDefaultControl(&other);
    first.SetColorDialog(&dialog);
    first.SetRVPrint(&otherPrint);
    // The references were set through the first panel, yet the end of the second clears them: they
    // belong to no particular panel.
    second.reset();
    EXPECT_EQ(first.DefaultControl(), nullptr);
    EXPECT_EQ(first.ColorDialog(), nullptr);
    EXPECT_EQ(first.RVPrint(), nullptr);
    RVA_DialogFontName = "MS Sans Serif";
}

// Language names are matched with their case, so "czech" is refused although "Czech" exists.
TEST_F(ControlPanelTest, TheLanguagePropertyActivatesOrRefusesAndChangesNothing)
{
    TRVAControlPanel panel;
    EXPECT_EQ(panel.Language(), "English (US)");
    panel.SetLanguage("Czech");
    EXPECT_EQ(panel.Language(), "Czech");
    try {
        panel.SetLanguage("czech");
        // FAIL records the failure and leaves the test. Without it, a SetLanguage that silently
        // ignored the bad name would pass, as the language would still be Czech.
        FAIL() << "no exception";
    } catch (const qv::Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid language: czech");
    }
    EXPECT_EQ(panel.Language(), "Czech");
}

// The panel's style and the pen the tables draw with are two values. Setting the style copies it
// to the pen unless the pen is psClear, which means a hidden grid: here the style becomes psDash
// while the pen stays clear. Loaded() copies without that check, so the pen then becomes psDash
// too.
TEST_F(ControlPanelTest, TheGridStyleReachesTheTablesUnlessTheGridIsHiddenAndALoadedPanelSetsIt)
{
    TRVAControlPanel panel;
    panel.SetTableGridStyle(qv::psSolid);
    EXPECT_EQ(TableGridPenStyle, qv::psSolid);
    TableGridPenStyle = qv::psClear;
    panel.SetTableGridStyle(qv::psDash);
    EXPECT_EQ(panel.TableGridStyle(), qv::psDash);
    EXPECT_EQ(TableGridPenStyle, qv::psClear);
    panel.Loaded();
    EXPECT_EQ(TableGridPenStyle, qv::psDash);
}

TEST_F(ControlPanelTest, HeaderAndFooterAreMadeOnceAndKeepTheirChanges)
{
    THFInfo& header = GetHeaderInfo();
    // The addresses are compared, not the contents: each call must return the same object, or
    // changes made through an earlier reference would be lost.
    EXPECT_EQ(&GetHeaderInfo(), &header);
    EXPECT_EQ(header.Text, "- &p -");
    EXPECT_EQ(header.Font.Name, "Arial");
    EXPECT_EQ(header.Font.GetSize(), 10);
    EXPECT_EQ(header.Alignment, taCenter);
    EXPECT_TRUE(header.PrintOnFirstPage);
    EXPECT_EQ(GetFooterInfo().Text, "");
    EXPECT_NE(&GetFooterInfo(), &header);

    header.Text = "Strana &p z &P";
    EXPECT_EQ(GetHeaderInfo().Text, "Strana &p z &P");
    // The header lives on after the test and TearDown does not touch it, so its starting text is
    // put back by hand.
    header.Text = "- &p -";
}

TEST_F(ControlPanelTest, EventsAreRaisedWhenAssigned)
{
    TrvAction sender(nullptr);
    TZozaRizaEdit editor;
    // With no handler assigned, -1 stands for "no style supplied", and the other two events do
    // nothing.
    EXPECT_EQ(DoStyleNeeded(&sender, nullptr, nullptr), -1);
    DoAddStyle(&sender, nullptr);
    DoMarginsChanged(&sender, &editor);

    TRVAControlPanel panel;
    std::vector<std::string> raised;
    panel.SetOnStyleNeeded([&](TrvAction* s, TRVStyle*, TCustomRVInfo*, int& styleNo) {
        EXPECT_EQ(s, &sender);
        // The number arrives as -1, so a handler that leaves it alone gives the same answer as
        // having no handler.
        EXPECT_EQ(styleNo, -1);
        styleNo = 4;
        raised.push_back("style needed");
    });
    panel.SetOnAddStyle([&](TrvAction*, TCustomRVInfo*) { raised.push_back("add style"); });
    panel.SetOnMarginsChanged([&](TrvAction*, TCustomZozaRizaEdit* e) {
        EXPECT_EQ(e, &editor);
        raised.push_back("margins");
    });
    panel.SetOnBackgroundChange([&](TrvAction*, TCustomZozaRizaEdit*) { raised.push_back("background"); });
    EXPECT_EQ(DoStyleNeeded(&sender, nullptr, nullptr), 4);
    DoAddStyle(&sender, nullptr);
    DoMarginsChanged(&sender, &editor);
    DoBackgroundChange(&sender, &editor);
    // Comparing the whole list shows that each call raised its own event once and in the order of
    // the calls.
    EXPECT_EQ(raised, (std::vector<std::string>{"style needed", "add style", "margins", "background"}));
}

TEST_F(ControlPanelTest, OnlyASuccessfulCustomOpenHandsItsFormatBackAndAFailingHandlerIsLogged)
{
    TrvAction sender(nullptr);
    TrvFileSaveFilter format = ffeCustom;
    int index = 2;
    // Without a handler the operation counts as failed and the caller's format stays as it was.
    EXPECT_FALSE(DoCustomFileOperation(&sender, nullptr, "a.xyz", rvafoOpen, format, index));
    EXPECT_EQ(format, ffeCustom);

    // The handler captures this by reference, so each case below can choose the outcome without
    // assigning a new handler.
    bool succeed = true;
    RVAEvents().OnCustomFileOperation = [&](TrvAction*, TCustomZozaRizaEdit*, const std::string& fileName,
                                            TRVAFileOperation, TrvFileSaveFilter& saveFormat, int& filterIndex,
                                            bool& success) {
        if (fileName == "broken.xyz")
            throw qv::Exception("The converter is missing");
        // The format and index are written even when the handler goes on to report failure. The
        // cases can therefore tell whether the caller's variables were protected from those
        // values.
        saveFormat = ffeRTF;
        filterIndex = 0;
        success = succeed;
    };
    // The last two columns are what the caller must see afterwards. A save that succeeds returns
    // true but leaves ffeCustom and 2 in place; the successful open alone brings back ffeRTF and
    // 0.
    const struct {
        const char* name;
        TRVAFileOperation operation;
        bool succeed;
        bool result;
        TrvFileSaveFilter format;
        int index;
    } cases[] = {
        {"open", rvafoOpen, true, true, ffeRTF, 0},
        {"save", rvafoSave, true, true, ffeCustom, 2},
        {"export", rvafoExport, true, true, ffeCustom, 2},
        {"failed open", rvafoOpen, false, false, ffeCustom, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        succeed = c.succeed;
        // Both are passed by reference and a successful open overwrites them, so every case starts
        // from the same values.
        format = ffeCustom;
        index = 2;
        EXPECT_EQ(DoCustomFileOperation(&sender, nullptr, "a.xyz", c.operation, format, index), c.result);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(index, c.index);
    }

    // Installed after the table of cases, so the count below covers just the handler that throws.
    WarningLog log;
    WarningLog::Lines().clear();
    format = ffeCustom;
    EXPECT_FALSE(DoCustomFileOperation(&sender, nullptr, "broken.xyz", rvafoOpen, format, index));
    EXPECT_EQ(format, ffeCustom);
    // An assertion, not an expectation, because the next line reads the first element.
    ASSERT_EQ(WarningLog::Lines().size(), 1u);
    EXPECT_NE(WarningLog::Lines()[0].find("The converter is missing"), std::string::npos);
}

TEST_F(ControlPanelTest, AMenuAndAToolBarShowCzechCaptionsAndToolTipsAfterActivation)
{
    QWidget window;
    QMenu menu(&window);
    QToolBar bar(&window);
    // The order matters: the expected texts below are matched to these actions by position.
    const std::uint16_t ids[] = {18, 22, 36, 164, 92};
    std::vector<TrvAction*> actions;
    for (std::uint16_t id : ids) {
        auto* action = new TrvAction(&window);
        action->MessageID = id;
        // A caption that differs from every expected text, so a caption that was never replaced
        // shows up as a failure.
        action->SetCaption("form caption");
        menu.addAction(action);
        bar.addAction(action);
        actions.push_back(action);
    }
    window.show();
    bar.show();
    ActivateMessageLanguage("Czech");
    // Called after the language is activated so that the Czech texts are in force. It is given the
    // window, which is the parent of all the actions.
    ApplyCaptionsToActions(&window);
    QApplication::processEvents();

    // A null status means that its wording is not compared; the loop still requires it not to be
    // empty.
    const struct {
        const char* caption;
        const char* tip;
        const char* status;
    } expected[] = {
        {"Nový", "Nový", "Vytvoří nový prázdný dokument"},
        {"Uložit", "Uložit", nullptr},
        {"Vyjmout", "Vyjmout", nullptr},
        {"Tučné", "Tučné", nullptr},
        {"Zarovnat vlevo", "Zarovnat vlevo", nullptr},
    };
    for (std::size_t i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(expected[i].caption);
        EXPECT_EQ(menu.actions()[qsizetype(i)]->text(), QString::fromUtf8(expected[i].caption));
        // The tool tip is read from the button the tool bar made for the action, which is what the
        // user sees, and not from the action itself.
        auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(actions[i]));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(expected[i].tip));
        EXPECT_FALSE(actions[i]->statusTip().isEmpty());
        if (expected[i].status) {
            EXPECT_EQ(actions[i]->statusTip(), QString::fromUtf8(expected[i].status));
        }
    }
}

}
