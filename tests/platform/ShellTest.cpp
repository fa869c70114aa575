/*
 * Checks how addresses, file paths and link targets are handed to the desktop without starting a
 * real program. One test registers a Qt slot as the URL handler and inspects the URLs that arrive
 * there. The link test puts a recording shell and scripted dialogs in place, then compares what
 * was opened with the warnings shown. The last test asks for the type name of a file it has just
 * written.
 */
#include "platform/Shell.h"

#include "platform/DialogsTestDouble.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Keeps received URLs in order of arrival. Qt finds the slot by name through the meta-object, so
// the class needs Q_OBJECT and the moc include at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

TEST(ShellTest, OpenHandsAddressesAndPathsToTheHandler)
{
    UrlCatcher catcher;
    // Handlers are registered per scheme for the whole process. "file" is needed as well, since a
    // plain path arrives as a file URL.
    QDesktopServices::setUrlHandler("qvtest", &catcher, "Open");
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    EXPECT_TRUE(qv::ShellOpen("qvtest://example/page", qv::ShowCommand::NoActivate));
    EXPECT_TRUE(qv::ShellOpen("/tmp/model.qvm"));
    EXPECT_FALSE(qv::ShellOpen(""));
    // Unregistering comes before the ASSERT below, which leaves the test on failure and would skip
    // any cleanup placed after it.
    QDesktopServices::unsetUrlHandler("qvtest");
    QDesktopServices::unsetUrlHandler("file");

    // Two URLs for three calls: the empty address never reaches a handler.
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].toString(), "qvtest://example/page");
    EXPECT_EQ(catcher.urls[1], QUrl::fromLocalFile("/tmp/model.qvm"));
}

TEST(ShellTest, LinkTargetsReachTheShellOnlyForWebFileServerAndMailInAnyCase)
{
    struct Case {
        const char* target;
        bool opened;
        const char* handed = nullptr; // what the shell gets when not the target itself
    } cases[] = {
        {"www.example.org/a", true, "http://www.example.org/a"},
        {"WWW.Example.org", true, "http://WWW.Example.org"},
        {"www.", false},
        {"wwwx.example.org", false},
        {"www.example.org:8080", true, "http://www.example.org:8080"},
        {"ftp.example.cz/pub", true, "ftp://ftp.example.cz/pub"},
        {"FTP.Example.cz", true, "ftp://FTP.Example.cz"},
        {"ftp.", false},
        {"ftpx.example.cz", false},
        {"http://example.org/", true},
        {"HTTPS://example.org/a?b=c", true},
        {"MailTo:someone@example.org", true},
        {"hTtP://x", true},
        {"file:///etc/passwd", false},
        {"FILE:C:/Windows/notepad.exe", false},
        {"/usr/bin/xterm", false},
        {"C:\\Windows\\system32\\calc.exe", false},
        {"model.qvm", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", true},
        {"ftp:relative", false},
        {"smb://server/share", false},
        {"http:relative", false},
        {"http://", false},
        {"mailto:", false},
        {" http://example.org/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Fresh for each case, so opened targets and boxes can't carry over from the previous row.
        qv::RecordingShell shell;
        qv::ScriptedDialogs dialogs;
        qv::ScopedDialogProvider provider(dialogs);
        EXPECT_EQ(qv::OpenLinkTarget(c.target),
            c.opened ? qv::LinkOpenResult::Opened : qv::LinkOpenResult::Refused);
        const std::string handed = c.handed ? c.handed : c.target;
        EXPECT_EQ(shell.Opened, c.opened ? std::vector<std::string>{handed} : std::vector<std::string>{});
        // A refusal names the target in a warning.
        ASSERT_EQ(dialogs.Boxes().size(), c.opened ? 0u : 1u);
        if (!c.opened) {
            EXPECT_EQ(dialogs.Boxes()[0].text, std::string("Cannot navigate to \"") + c.target + "\"");
            EXPECT_EQ(dialogs.Boxes()[0].type, qv::MsgDlgType::Warning);
        }
    }
    // A web address no handler takes fails with the caller's message.
    qv::RecordingShell shell;
    // The target itself is acceptable here, so the outcome is Failed and not Refused.
    shell.Result = false;
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider provider(dialogs);
    EXPECT_EQ(qv::OpenLinkTarget("https://example.org/", "Nelze přejít"), qv::LinkOpenResult::Failed);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Nelze přejít");
}

TEST(ShellTest, FileTypeNameKnowsTextAndNotNothing)
{
    QTemporaryDir dir;
    QString path = dir.filePath("notes.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello\n");
    // Closing flushes the text to disk before the type is looked up.
    file.close();
    EXPECT_FALSE(qv::FileTypeName(path.toStdString()).empty());
    EXPECT_EQ(qv::FileTypeName(""), "");
}

}

#include "ShellTest.moc"
