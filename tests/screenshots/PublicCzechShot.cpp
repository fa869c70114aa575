// The publication page as a Czech user sees it: opens the main window on the text editor page,
// types a few lines with a link, pops up the context menu, and saves PublicCzech.png and
// PublicContextMenu.png into the folder given as the argument. Then checks, through the widgets,
// that no caption, tool tip or menu text of the page (its tool bars, ruler, hidden main menu and
// context menu) is a text of the English message table, except the few that Czech says the same
// way. Run on a real X server (xvfb-run); exits with 1 when a check fails.
#include "app/unitCalculator.h"
#include "app/unitGraphSize.h"
#include "app/unitModel.h"
#include "app/unitParameters.h"
#include "app/unitPublic.h"
#include "app/unitTrace.h"
#include "platform/QtConvert.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVAPopup.h"
#include "richtext/ui/RVRuler.h"
#include "ShotMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTabWidget>
#include <QToolButton>

#include <cstdio>
#include <exception>
#include <set>
#include <string>
#include <vector>

namespace {

// Texts of the English table that Czech says the same way.
const std::set<QString> kSameInCzech = {"Export", "Symbol"};

// A text as the widgets compare it: accelerators and a trailing ellipsis taken off.
QString Plain(QString text)
{
    text.replace("&&", QString(QChar(0xFFFF)));
    text.remove('&');
    text.replace(QChar(0xFFFF), "&");
    text = text.trimmed();
    if (text.endsWith("..."))
        text.chop(3);
    return text.trimmed();
}

// Every caption and hint part of the English table.
std::set<QString> EnglishTexts()
{
    std::set<QString> texts;
    for (const TRVALanguageInfo& language : MessageLanguageRegistry()) {
        if (language.Name != "English (US)" || !language.Messages)
            continue;
        for (const std::string& text : language.Messages->Texts)
            for (const QString& part : QString::fromLatin1(text.data(), qsizetype(text.size())).split('|'))
                if (!Plain(part).isEmpty())
                    texts.insert(Plain(part));
    }
    return texts;
}

struct Check {
    std::set<QString> english = EnglishTexts();
    int shown = 0;
    std::vector<std::string> failures;

    void Text(const QString& where, const QString& text)
    {
        const QString plain = Plain(text);
        if (plain.isEmpty())
            return;
        ++shown;
        if (english.count(plain) && !kSameInCzech.count(plain))
            failures.push_back(qv::QStringToUtf8(where + ": \"" + text + "\""));
    }

    void Menu(const QString& where, QMenu& menu)
    {
        Text(where, menu.title());
        for (QAction* action : menu.actions()) {
            if (action->isSeparator())
                continue;
            if (action->menu()) {
                Menu(where + " > " + action->menu()->objectName(), *action->menu());
                continue;
            }
            Text(where + " > " + action->objectName(), action->text());
            Text(where + " > " + action->objectName() + " (tip)", action->toolTip());
            Text(where + " > " + action->objectName() + " (status)", action->statusTip());
        }
    }
};

bool Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return false;
}

void Type(QWidget& editor, const QString& text)
{
    for (QChar c : text) {
        const int key = c == ' ' ? Qt::Key_Space : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&editor, &release);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(&editor, &enter);
}

bool Shoot(const QDir& folder)
{
    TformModel window;
    TformCalculator calculator;
    TformParameters parameters;
    TformTrace trace;
    TformGraphSize size;
    window.ProcessExit = [](int) { };
    window.resize(1000, 700);
    window.show();
    window.PageControl1->setCurrentIndex(2);
    TframePublic& page = *window.framePublic;
    page.rvePublic->setFocus();
    QApplication::processEvents();
    Type(*page.rvePublic, QString::fromUtf8("Publikace o modelu růstu"));
    Type(*page.rvePublic, QString::fromUtf8("Podrobnosti na www.example.org a dál."));
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    if (!window.grab().save(folder.filePath("PublicCzech.png")))
        return Fail("cannot save the picture of the page");

    // The context menu at the caret.
    page.rvePublic->ContextPopup(qv::TPoint {40, 12});
    QApplication::processEvents();
    TRVAPopupMenu& popup = *page.RVAPopupMenu1;
    if (!popup.isVisible() || popup.actions().isEmpty())
        return Fail("the context menu did not pop up");
    if (!popup.grab().save(folder.filePath("PublicContextMenu.png")))
        return Fail("cannot save the picture of the context menu");

    Check check;
    for (QWidget* widget : page.findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        QString name = widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
        if (auto* tool = qobject_cast<QToolButton*>(widget); tool && tool->defaultAction())
            name = tool->defaultAction()->objectName();
        Check& c = check;
        c.Text(name + " (tip)", widget->toolTip());
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            c.Text(name, button->text());
        if (auto* label = qobject_cast<QLabel*>(widget))
            c.Text(name, label->text());
    }
    const TRulerTexts& ruler = page.Ruler().RulerTexts();
    for (int i = 0; i < TRulerTexts::Count; ++i)
        check.Text("RVRuler1 text " + QString::number(i), qv::ToQString(ruler.Text(TRulerTexts::Index(i))));
    for (QAction* action : page.MainMenu1->actions())
        if (action->menu())
            check.Menu("MainMenu1 > " + action->menu()->objectName(), *action->menu());
    check.Menu("RVAPopupMenu1", popup);
    popup.close();

    std::printf("%d texts of the page checked\n", check.shown);
    if (check.shown < 100)
        return Fail("too few texts were found on the page");
    for (const std::string& failure : check.failures)
        std::fprintf(stderr, "English: %s\n", failure.c_str());
    return check.failures.empty() || Fail("the page shows English texts");
}

}

int main(int argc, char** argv)
{
    return RunShots(argc, argv, [&](const QDir& folder) {
        unitModel::RegisterRunTimeModules();
        InitializeMessageLanguages();
        return Shoot(folder);
    });
}
