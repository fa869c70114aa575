// The forms module: a script's form shown modally and closed from a button's script handler,
// the published properties of the control classes, controls' members, and the messages of
// failed operations, nil objects, wrong handles and released event adapters.
#include "tests/script/ScriptHost.h"

#include "platform/Messages.h"
#include "platform/Reflection.h"
#include "script/fs_iformsrtti.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace fs {
namespace {

class FormsRtti : public ::testing::Test {
protected:
    static std::unique_ptr<test::ScriptHost> MakeHost()
    {
        RegisterFormsRtti();
        auto host = std::make_unique<test::ScriptHost>();
        UnregisterFormsRtti();
        return host;
    }
    std::string Run(const std::string& text) { return host->Run("PascalScript", text); }

    std::unique_ptr<test::ScriptHost> host = MakeHost();
};

// Clicks the button captioned `button` on the form captioned `form` that a script shows while
// the clicker lives, once the form waits in its modal loop. Other windows, modal or not, are left
// alone, and a click not yet made is dropped with the clicker. Should the form lack the button,
// it is closed, so that the modal loop ends and the test fails instead of hanging. Once a dialog
// has come up, the clicker counts the turns of the event loop (it keeps the loop turning, and
// waits for no clock): should its form not have been clicked and closed after many turns (the
// form never came, never became visible, or stayed up after the click), it fails the test and
// closes every modal window, and again at each turn after, so that whatever the script waits in
// ends.
class ModalFormClicker : public QObject {
public:
    ModalFormClicker(QString form, QString button)
        : m_title(std::move(form))
        , m_button(std::move(button))
    {
        qApp->installEventFilter(this);
    }
    ~ModalFormClicker() override { qApp->removeEventFilter(this); }

    bool Clicked() const { return m_clicked; }
    bool GaveUp() const { return m_gaveUp; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* dialog = event->type() == QEvent::Show ? qobject_cast<QDialog*>(object) : nullptr;
        if (!dialog || !dialog->isWindow())
            return false;
        if (!m_form && dialog->windowTitle() == m_title) {
            m_form = dialog;
            // A modal form is shown just before its loop starts: the posted click runs in the loop.
            qv::PostCall(this, [this] { Click(); });
        }
        if (!m_watching) {
            m_watching = true;
            qv::PostCall(this, [this] { Turn(); });
        }
        return false;
    }

private:
    // The turns of the event loop the clicker waits for its form to be clicked and closed: the
    // form is clicked in the first turn of its loop, and whatever comes later comes of it.
    static constexpr int kPatience = 1000;

    // A form not visible yet is tried again at the next turn, until the clicker gives up.
    void Click()
    {
        if (!m_form || m_gaveUp)
            return;
        if (!m_form->isVisible()) {
            qv::PostCall(this, [this] { Click(); });
            return;
        }
        for (QPushButton* button : m_form->findChildren<QPushButton*>())
            if (button->text() == m_button) {
                m_clicked = true;
                button->click();
                return;
            }
        m_form->close();
    }

    void Turn()
    {
        if (m_clicked && !(m_form && m_form->isVisible())) {
            m_watching = false;
            return;
        }
        if (m_gaveUp || ++m_turns > kPatience)
            GiveUp();
        qv::PostCall(this, [this] { Turn(); });
    }

    void GiveUp()
    {
        if (!m_gaveUp) {
            m_gaveUp = true;
            ADD_FAILURE() << "the modal form \"" << m_title.toStdString() << "\" was "
                          << (m_clicked ? "clicked but stayed up" : m_form ? "never clicked" : "never shown");
        }
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible() && dialog->isModal())
                dialog->done(QDialog::Rejected);
    }

    QString m_title, m_button;
    QPointer<QDialog> m_form;
    int m_turns = 0;
    bool m_watching = false;
    bool m_clicked = false;
    bool m_gaveUp = false;
};

TEST_F(FormsRtti, ModalFormClosedByItsButtonsScriptHandler)
{
    struct Case {
        const char* Handler;
        const char* Expected;
    };
    const Case cases[] = {
        {"F.ModalResult := mrOk", "1\n"},
        {"F.ModalResult := mrYesToAll", "10\n"},
        {"F.Close", "2\n"},                                 // closing a modal form cancels it
        {"B.ModalResult := 0; F.ModalResult := 0; F.Close", "2\n"},
        {"F.ModalResult := StrToInt('x')", "error: "},      // the handler's failure reaches the script
        {"F.Free", "2\nerror: Invalid object reference: "}, // freed while modal: cancelled, and gone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Handler);
        // Another modal window that comes up over the form while it waits takes no click meant
        // for the form.
        QDialog other;
        other.setWindowTitle("Other");
        other.setModal(true);
        new QPushButton("OK", &other);
        qv::PostCall(&other, [&other] { other.show(); });
        ModalFormClicker clicker("Dialog", "OK");
        std::string out = Run(std::string(R"(var F: TForm; B: TButton;
procedure ButtonClick(Sender: TObject);
begin
  Print(Sender = B);
  )") + c.Handler + R"(
end;
begin
  F := TForm.Create(nil);
  F.Caption := 'Dialog';
  B := TButton.Create(F);
  B.Parent := F;
  B.Caption := 'OK';
  B.OnClick := 'ButtonClick';
  try
    Print(F.ShowModal);
  finally
    F.Free;
  end;
end.)");
        EXPECT_TRUE(clicker.Clicked());
        EXPECT_EQ(out.substr(0, 5), "True\n");
        EXPECT_EQ(out.substr(5, std::string(c.Expected).size()), c.Expected);
    }
}

TEST_F(FormsRtti, ModalFormClickerGivesUpInsteadOfHanging)
{
    // A form of another caption, and the right form whose button does not close it: after its
    // turns the clicker fails the test and closes the form, and the script goes on.
    const std::pair<const char*, const char*> cases[] = {
        {"F.Caption := 'Elsewhere'", "never shown"},
        {"F.Caption := 'Dialog'", "clicked but stayed up"},
    };
    for (const auto& [caption, failure] : cases) {
        SCOPED_TRACE(caption);
        std::string out;
        bool gaveUp = false;
        auto run = [&, caption = caption] {
            ModalFormClicker clicker("Dialog", "OK");
            out = Run(std::string(R"(var F: TForm; B: TButton;
procedure ButtonClick(Sender: TObject);
begin
end;
begin
  F := TForm.Create(nil);
  )") + caption + R"(;
  B := TButton.Create(F);
  B.Parent := F;
  B.Caption := 'OK';
  B.OnClick := 'ButtonClick';
  try
    Print(F.ShowModal);
  finally
    F.Free;
  end;
end.)");
            gaveUp = clicker.GaveUp();
        };
        EXPECT_NONFATAL_FAILURE(run(), failure);
        EXPECT_TRUE(gaveUp);
        EXPECT_EQ(out, "2\n");
    }
}

TEST_F(FormsRtti, ModalFormClosedByItsOwnShowHandlerReturnsAtOnce)
{
    const std::pair<const char*, const char*> cases[] = {
        {"F.ModalResult := mrOk", "1\n1\nFalse\n"},
        {"F.Close", "2\n1\nFalse\n"},
    };
    for (const auto& [handler, expected] : cases) {
        SCOPED_TRACE(handler);
        // Should the modal loop start all the same, it waits on a hidden form: show the form
        // again, which runs the handler inside the loop and so ends it, and fail.
        bool rescued = false;
        QObject whileRunning;
        qv::PostCall(&whileRunning, [&rescued] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(widget);
                if (!dialog || !dialog->isModal() || !dialog->isHidden())
                    continue;
                rescued = true;
                dialog->show();
                if (dialog->isVisible())
                    dialog->done(qv::mrAbort);
            }
        });
        std::string out = Run(std::string(R"(var F: TForm; n: Integer;
procedure FormShow(Sender: TObject);
begin
  n := n + 1;
  )") + handler + R"(
end;
begin
  F := TForm.Create(nil);
  F.OnShow := 'FormShow';
  try
    Print(F.ShowModal);
    Print(n);
    Print(F.Visible);
  finally
    F.Free;
  end;
end.)");
        EXPECT_FALSE(rescued);
        EXPECT_EQ(out, expected);
    }
}

TEST_F(FormsRtti, PublishedPropertiesOfTheControlClasses)
{
    struct Case {
        const char* Class;
        std::vector<std::string> Tail; // the class's own published properties and its ancestors' below TComponent
    };
    const std::vector<std::string> control = {"Left", "Top", "Width", "Height", "Visible", "Enabled", "Color", "Hint"};
    auto with = [&control](std::vector<std::string> more) {
        std::vector<std::string> all = control;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Case cases[] = {
        {"TControl", control},
        {"TLabel", with({"Caption"})},
        {"TButton", with({"Caption", "ModalResult"})},
        {"TCheckBox", with({"Caption", "Checked"})},
        {"TRadioButton", with({"Caption", "Checked"})},
        {"TEdit", with({"Text"})},
        {"TMemo", with({"Text"})},
        {"TComboBox", with({"Text"})},
        {"TListBox", with({"MultiSelect"})},
        {"TGroupBox", with({"Caption"})},
        {"TForm", with({"Caption"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Class);
        const qv::ClassInfo* info = forms::ControlClassInfo(c.Class);
        ASSERT_NE(info, nullptr);
        std::vector<std::string> names;
        for (const qv::PropertyInfo* p : info->PublishedProperties())
            names.push_back(p->Name);
        // The class library's TComponent may list its own properties first.
        ASSERT_GE(names.size(), c.Tail.size());
        names.erase(names.begin(), names.end() - static_cast<std::ptrdiff_t>(c.Tail.size()));
        EXPECT_EQ(names, c.Tail);
    }
}

TEST_F(FormsRtti, ControlsPropertiesAndMembersFromScripts)
{
    std::string out = Run(R"(var F: TForm; B: TButton; E: TEdit; C: TCheckBox; L: TListBox; M: TMemo; n: Integer;
procedure Changed(Sender: TObject); begin n := n + 1 end;
begin
  F := TForm.Create(nil);
  B := TButton.Create(F);
  Print(B.Owner = F);
  Print(B.Parent = nil);
  B.Parent := F;
  Print(B.Parent = F);
  B.SetBounds(5, 6, 70, 20);
  B.Width := 80;
  Print(B.Left + B.Top + B.Width + B.Height);
  B.Caption := 'Go';
  Print(B.Caption);
  B.Font.Size := 14; B.Font.Style := [fsBold];
  Print(B.Font.Size * 10 + B.Font.Style);
  B.Enabled := False; Print(B.Enabled);
  B.Hide; Print(B.Visible);
  E := TEdit.Create(F); E.Parent := F;
  E.OnChange := 'Changed';
  E.Text := 'abc';
  Print(E.Text + IntToStr(n));
  C := TCheckBox.Create(F); C.Parent := F;
  C.Checked := True; Print(C.Checked);
  L := TListBox.Create(F); L.Parent := F;
  L.ItemIndex := 3; Print(L.ItemIndex); Print(L.SelCount);
  L.Items.Add('a'); L.Items.Add('b'); L.Items.Add('c');
  L.ItemIndex := 1; Print(L.ItemIndex); Print(L.Selected[1]); Print(L.SelCount);
  L.MultiSelect := True; L.Selected[2] := True; Print(L.SelCount);
  M := TMemo.Create(F); M.Parent := F;
  M.Lines.Add('one'); M.Lines.Add('two');
  Print(M.Lines.Count); M.Text := 'x' + #13#10 + 'y' + #13#10 + 'z'; Print(M.Lines.Count); Print(M.Lines[2]);
  Print(crSize = crSizeAll); Print(VK_F3); Print(VK_NUMPAD9); Print(ssDouble); Print(caMinimize);
  F.Canvas.Pixels[2, 3] := clRed; Print(F.Canvas.Pixels[2, 3]);
  Print(Application.ExeName <> '');
  Application.ProcessMessages;
  F.Free;
  Print(B.Caption);
end.)");
    // Freeing the form freed the button it owns.
    std::string expected = "True\nTrue\nTrue\n111\nGo\n141\nFalse\nFalse\nabc1\nTrue\n-1\n0\n1\nTrue\n1\n2\n2\n3\nz\nTrue\n114\n105\n64\n3\n255\nTrue\n"
                           "error: Invalid object reference: ";
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    // The font reached the button's widget.
    QPushButton* button = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == "Go")
            button = b;
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->font().bold());
}

// A member that the object's class lacks names a component the object owns: found on the value
// a Variant holds at the path's first use, and at compile time on objects that exist then.
TEST_F(FormsRtti, OwnedComponentsAreReachedByName)
{
    EXPECT_EQ(Run(R"(var F: TForm; B: TButton; v: Variant;
begin
  F := TForm.Create(Application); F.Name := 'MyForm';
  B := TButton.Create(F); B.Name := 'Button1';
  v := F;
  v.Button1.Caption := 'Go';
  Print(B.Caption);
  Print(v.Button1 = B);
end.)"),
        "Go\nTrue\n");
    // The form made by the first program is owned by the application and outlives the program.
    EXPECT_EQ(Run(R"(begin
  Print(Application.MyForm.Button1.Caption);
  Application.MyForm.Button1.Caption := 'Again';
  Print(Application.MyForm.Button1.Caption);
  Application.MyForm.Free;
end.)"),
        "Go\nAgain\n");
    EXPECT_EQ(host->Compile("PascalScript", "begin Print(Application.MyForm.Button1.Caption) end."),
        "Undeclared identifier: 'MyForm' at 1:31");
}

TEST_F(FormsRtti, FailuresNilObjectsAndWrongHandles)
{
    struct Case {
        const char* Program;
        const char* Expected;
    };
    const Case cases[] = {
        {"var E: TEdit; begin E := TEdit.Create(nil); E.SetFocus end.", "error: Cannot focus a disabled or invisible window"},
        {"var F: TForm; begin F := TForm.Create(nil); F.Show; try F.ShowModal finally F.Free end end.", "error: Cannot make a visible window modal"},
        {"var L: TListBox; begin L := TListBox.Create(nil); L.Name := 'List1'; L.ItemIndex := 0 end.", "error: Control 'List1' has no parent window"},
        {"var B: TButton; begin B.Caption := 'x' end.", "error: Cannot use a nil object (CAPTION)"},
        {"var F: TForm; begin F.ModalResult := 1 end.", "error: Cannot use a nil object (MODALRESULT)"},
        {"var B: TButton; begin B := TButton(Application); B.Caption := 'x' end.", "error: Object is not a TButton (CAPTION)"},
        {"var B: TButton; begin B := TButton(99999); B.Show end.", "error: Invalid object reference: 99999"},
        {"var B: TButton; begin B := TButton.Create(nil); B.Parent := TWinControl(Application) end.", "error: Object is not a TWinControl (PARENT)"},
        {"begin Application.Free end.", "error: Cannot free TApplication: it belongs to another object"},
        // A list box whose item list a script freed makes a new one with the items it shows.
        {"var F: TForm; L: TListBox; begin F := TForm.Create(nil); L := TListBox.Create(F); L.Parent := F; L.Items.Add('x'); "
         "L.Items.Free; Print(L.Items.Count); L.Items.Add('y'); L.ItemIndex := 0; Print(L.ItemIndex); F.Free end.",
            "1\n0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Program);
        EXPECT_EQ(Run(c.Program), c.Expected);
    }
    EXPECT_EQ(host->Compile("PascalScript", "var L: TListBox; begin L.SelCount := 1 end."), "Left side cannot be assigned to at 1:34");
    EXPECT_EQ(host->Compile("PascalScript", "var F: TForm; begin F.Canvas := nil end."), "Left side cannot be assigned to at 1:29");
    EXPECT_EQ(host->Compile("PascalScript", "begin Print(VK_F2) end."), "Undeclared identifier: 'VK_F2' at 1:18");
}

TEST_F(FormsRtti, WidgetEventsReachScriptRoutines)
{
    ASSERT_EQ(Run(R"(var F: TForm; E: TEdit; L: TLabel; clicks, destroyed: Integer;
procedure FormClose(Sender: TObject; var Action: TCloseAction); begin Action := caFree end;
procedure FormDestroy(Sender: TObject); begin destroyed := destroyed + 1; F.Free end;
procedure KeyPress(Sender: TObject; var Key: Char); begin if Key = 'a' then Key := 'b' end;
procedure LabelClick(Sender: TObject); begin clicks := clicks + 1 end;
procedure CloseQuery(Sender: TObject; var CanClose: Boolean); begin CanClose := clicks > 1 end;
procedure CanResize(Sender: TObject; var NewWidth, NewHeight: Integer; var Resize: Boolean); begin NewWidth := 50 end;
begin
  F := TForm.Create(nil);
  E := TEdit.Create(F); E.Parent := F; E.OnKeyPress := 'KeyPress';
  L := TLabel.Create(F); L.Parent := F; L.OnClick := 'LabelClick'; L.SetBounds(0, 40, 30, 10);
  F.OnCloseQuery := 'CloseQuery';
  F.OnClose := 'FormClose';
  F.OnDestroy := 'FormDestroy';
  E.OnCanResize := 'CanResize';
  E.Width := 200;
  F.Show;
  Print(F); Print(E.Width);
end.)")
                  .empty(),
        false);
    int handle = std::stoi(host->Output);
    EXPECT_EQ(host->Output.substr(host->Output.find('\n') + 1), "50\n");
    auto* form = dynamic_cast<TfsControlObject*>(static_cast<TfsHostObject*>(ObjectTable().Object(handle)));
    ASSERT_NE(form, nullptr);
    QWidget* window = form->Control().Widget();
    auto* edit = window->findChild<QLineEdit*>();
    auto* label = window->findChild<QLabel*>();
    ASSERT_TRUE(edit && label);
    for (char c : {'a', 'c'}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(edit->text(), "bc");
    auto click = [label] {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &down);
        QApplication::sendEvent(label, &up);
    };
    click();
    EXPECT_EQ(host->Script.ReadVariable("clicks").AsInteger(), 1);
    window->close(); // refused by the script's CloseQuery
    EXPECT_TRUE(window->isVisible());
    click();
    window->close();
    EXPECT_FALSE(window->isVisible());
    // The close action caFree frees the form once the closing event is handled; its OnDestroy
    // runs, and a Free from there is ignored.
    EXPECT_NO_THROW(ObjectTable().Object(handle));
    qv::ProcessMessages();
    EXPECT_THROW(ObjectTable().Object(handle), qv::Exception);
    EXPECT_EQ(host->Script.ReadVariable("destroyed").AsInteger(), 1);
    EXPECT_FALSE(TakeEventError().has_value());
}

TEST_F(FormsRtti, ReleasedAdapterIsNeverCalled)
{
    // The button outlives the script that bound its OnClick: clearing the script frees the
    // adapter, and a later click reaches nothing.
    ASSERT_EQ(Run(R"(var B: TButton;
procedure Clicked(Sender: TObject); begin Print('clicked') end;
begin B := TButton.Create(nil); B.OnClick := 'Clicked'; Print(B) end.)")
                  .empty(),
        false);
    int handle = std::stoi(host->Output);
    auto* button = dynamic_cast<TfsControlObject*>(static_cast<TfsHostObject*>(ObjectTable().Object(handle)));
    ASSERT_NE(button, nullptr);
    host->Output.clear();
    button->Control().Click();
    EXPECT_EQ(host->Output, "clicked\n");
    host->Output.clear();
    host->Script.ClearScript();
    button->Control().Click();
    EXPECT_EQ(host->Output, "");
    EXPECT_FALSE(TakeEventError().has_value());
    delete button;
    EXPECT_THROW(ObjectTable().Object(handle), qv::Exception);
}

}
}
