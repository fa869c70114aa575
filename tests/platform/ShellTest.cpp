#include "platform/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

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
    QDesktopServices::setUrlHandler("qvtest", &catcher, "Open");
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    EXPECT_TRUE(qv::ShellOpen("qvtest://example/page", qv::ShowCommand::NoActivate));
    EXPECT_TRUE(qv::ShellOpen("/tmp/model.qvm"));
    EXPECT_FALSE(qv::ShellOpen(""));
    QDesktopServices::unsetUrlHandler("qvtest");
    QDesktopServices::unsetUrlHandler("file");

    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].toString(), "qvtest://example/page");
    EXPECT_EQ(catcher.urls[1], QUrl::fromLocalFile("/tmp/model.qvm"));
}

TEST(ShellTest, FileTypeNameKnowsTextAndNotNothing)
{
    QTemporaryDir dir;
    QString path = dir.filePath("notes.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello\n");
    file.close();
    EXPECT_FALSE(qv::FileTypeName(path.toStdString()).empty());
    EXPECT_EQ(qv::FileTypeName(""), "");
}

}

#include "ShellTest.moc"
