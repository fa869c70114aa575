// Opening the Bullets and Numbering gallery (made, filled from the editor's selection with its
// fourteen samples drawn by the report helper, and shown) over documents of 10^2 to 10^4 list
// paragraphs: it reads only the lists around the selection, so the time stays flat. The peer is
// a Qt dialog of two tab pages of eight 67 x 93 icons, each a small page of three paragraphs
// laid out and drawn by QTextDocument, made and shown the same way.
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/ListGalleryRVFrm.h"
#include "richtext/ui/RVALocalize.h"

#include "Ratio.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kOpenings = 10;
constexpr int kRounds = 5;

template <class Open>
double BestSecondsPerOpening(Open open)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const auto from = Clock::now();
        for (int i = 0; i < kOpenings; ++i)
            open();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - from).count() / kOpenings);
    }
    return best;
}

double OpenOurGallery(int paragraphs)
{
    TRVStyle style;
    style.UseSound = false;
    FillGalleryNumberPresets(style.ListStyles());
    TZozaRizaEdit editor;
    editor.SetStyle(&style);
    editor.resize(600, 400);
    TRVEditRVData& data = editor.EditData();
    // Paragraphs of a marker and a text item, alternating between two numbered lists.
    for (int i = 0; i < paragraphs; ++i) {
        auto marker = std::make_unique<TRVMarkerItemInfo>(&data, i % 2, 0, 1, false);
        marker->ParaNo = 0;
        data.AddItemAsIs("", std::move(marker));
        data.AddMarkerInList(data.GetItemCount() - 1);
        auto text = std::make_unique<TRVTextItemInfo>(&data);
        text->ParaNo = 0;
        text->ItemOptions |= rvioSameAsPrev;
        data.AddItemAsIs("A list paragraph " + std::to_string(i), std::move(text));
    }
    editor.show();
    editor.Format();
    data.SetCaretToItem(data.GetItemCount() / 2, 0);
    return BestSecondsPerOpening([&] {
        TfrmRVListGallery gallery;
        gallery.Init(editor);
        gallery.show();
        QApplication::processEvents();
    });
}

QPixmap PeerSample(int number)
{
    QPixmap pixmap(67, 93);
    pixmap.fill(Qt::white);
    QTextDocument page;
    page.setTextWidth(67);
    QString html;
    for (int p = 0; p < 3; ++p)
        html += QString("<ol start=%1><li>__________ __________</li></ol>").arg(number + p);
    page.setHtml(html);
    QPainter painter(&pixmap);
    page.drawContents(&painter);
    return pixmap;
}

double OpenPeerDialog()
{
    return BestSecondsPerOpening([&] {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* tabs = new QTabWidget(&dialog);
        layout->addWidget(tabs);
        for (int page = 0; page < 2; ++page) {
            auto* list = new QListWidget;
            list->setViewMode(QListView::IconMode);
            list->setIconSize(QSize(67, 93));
            for (int slot = 0; slot < 8; ++slot)
                list->addItem(new QListWidgetItem(QIcon(PeerSample(slot)), QString()));
            tabs->addTab(list, page == 0 ? "Bullets" : "Numbering");
        }
        dialog.show();
        QApplication::processEvents();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitializeMessageLanguages();
    ActivateMessageLanguage("Czech");
    const double peer = OpenPeerDialog() * 1e3;
    std::printf("opening the Bullets and Numbering gallery, milliseconds\n");
    std::printf("%10s %10s %10s  %s\n", "paragraphs", "ours", "Qt dialog", "ours/peer");
    for (int paragraphs : {100, 1000, 10000}) {
        const double ours = OpenOurGallery(paragraphs) * 1e3;
        std::printf("%10d %10.2f %10.2f  %s\n", paragraphs, ours, peer, Ratio(ours, peer).c_str());
    }
    return 0;
}
