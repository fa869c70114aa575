// Takes a picture of the editor after Czech text with diacritics (and a Cyrillic word, which
// switches to the Unicode style) was typed into it by key events, and writes it as
// TZozaRizaEdit.png into the folder given as the argument. With --wait the keys come from the
// window system (scripts/editor-shot.sh types them on a virtual X server with xdotool) and F12
// takes the picture; without it the program sends the same keys to the editor itself and checks
// that the document holds the typed text. Run on a real X server.
#include "platform/CodePage.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace {

// The lines typed, Enter between them.
const char* const Lines[] = {
    "Příliš žluťoučký kůň úpěl ďábelské ódy.",
    "Úterý, čtvrtek: ěščřžýáíé ĚŠČŘŽÝÁÍÉ ůú ďťň.",
    "Русский: жизнь",
};

std::unique_ptr<TRVStyle> MakeStyleSheet()
{
    auto style = std::make_unique<TRVStyle>();
    style->TextStyles()[0].FontName = "Times New Roman";
    style->TextStyles()[0].Size = 14;
    TFontInfo& unicode = style->TextStyles().Add();
    unicode.Assign(style->TextStyles()[0]);
    unicode.Unicode = true;
    unicode.SetStandard(false);
    style->DefUnicodeStyle = style->TextStyles().Count() - 1;
    style->UseSound = false;
    return style;
}

// The document's paragraphs as UTF-8 lines.
std::string DocumentText(TRVEditRVData& data)
{
    std::string text;
    for (int i = 0; i < data.GetItemCount(); ++i) {
        if (i > 0 && data.IsParaStart(i))
            text += '\n';
        const std::string& stored = data.GetItemTextRaw(i);
        text += data.GetItem(i)->IsUnicode() ? qv::Utf16ToUtf8(RawUnicodeToWideString(stored))
                                             : qv::CodePageToUtf8(stored, 0);
    }
    return text;
}

// One key as the window system would deliver it to the focused widget.
void SendKey(QWidget& editor, int key, const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = &editor;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void TypeLines(QWidget& editor)
{
    bool first = true;
    for (const char* line : Lines) {
        if (!first)
            SendKey(editor, Qt::Key_Return, "\r");
        first = false;
        const QString text = QString::fromUtf8(line);
        for (const QChar c : text)
            SendKey(editor, c.unicode() < 0x80 ? c.toUpper().unicode() : int(Qt::Key_unknown), QString(c));
        QApplication::processEvents();
    }
}

bool SavePicture(TZozaRizaEdit& editor, const QDir& folder)
{
    // The picture shows the caret in its shown phase.
    if (!editor.CaretBlinkShown())
        editor.Timers().Fire(RVCaretBlinkTimer);
    QApplication::processEvents();
    const QString path = folder.filePath("TZozaRizaEdit.png");
    if (!editor.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [--wait]\n", argv[0]);
        return 2;
    }
    const bool wait = argc > 2 && std::string(argv[2]) == "--wait";
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    try {
        auto style = MakeStyleSheet();
        TZozaRizaEdit editor;
        editor.setWindowTitle("Quorvix editor");
        editor.SetStyle(style.get());
        editor.resize(640, 200);
        editor.show();
        editor.activateWindow();
        editor.setFocus();
        // The window system activates the window in its own time.
        QElapsedTimer waited;
        waited.start();
        while (!(editor.isActiveWindow() && editor.hasFocus()) && waited.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        editor.Format();

        if (!wait) {
            TypeLines(editor);
            std::string expected;
            for (const char* line : Lines)
                expected += (expected.empty() ? "" : "\n") + std::string(line);
            const std::string typed = DocumentText(editor.EditData());
            if (typed != expected) {
                std::fprintf(stderr, "typed:\n%s\nexpected:\n%s\n", typed.c_str(), expected.c_str());
                return 1;
            }
            return SavePicture(editor, folder) ? 0 : 1;
        }

        // The keys come from the window system; F12 ends.
        int result = 3;
        struct Finish : QObject {
            std::function<void()> OnF12;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F12) {
                    OnF12();
                    return true;
                }
                return false;
            }
        } finish;
        finish.OnF12 = [&] {
            std::printf("typed:\n%s\n", DocumentText(editor.EditData()).c_str());
            result = SavePicture(editor, folder) ? 0 : 1;
            QApplication::quit();
        };
        app.installEventFilter(&finish);
        QTimer::singleShot(120000, [&] {
            std::fprintf(stderr, "no F12 within two minutes\n");
            QApplication::quit();
        });
        std::printf("ready\n");
        std::fflush(stdout);
        QApplication::exec();
        return result;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
