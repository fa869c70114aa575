// Saves a picture of every dialog of the editor's small-dialog set, in Czech, into the folder
// given as the argument. Run on a real X server (xvfb-run), so window frames and fonts are
// what a user sees; the pictures are kept as build artefacts.
#include "richtext/ui/ColorRVFrm.h"
#include "richtext/ui/HypPropRVFrm.h"
#include "richtext/ui/HypRVFrm.h"
#include "richtext/ui/InsSymbolRVFrm.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "richtext/ui/IntegerRVFrm.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVGrids.h"
#include "richtext/ui/SplitRVFrm.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include <cstdio>
#include <exception>
#include <string_view>

namespace {

bool Save(QWidget& widget, const QDir& folder, const char* name)
{
    widget.show();
    QApplication::processEvents();
    const QString path = folder.filePath(QString::fromLatin1(name) + ".png");
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    widget.hide();
    return true;
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    try {
        InitializeMessageLanguages();
        ActivateMessageLanguage("Czech");
        bool ok = true;
        TfrmInsTable insTable;
        insTable.SetTableWidth(-50);
        ok &= Save(insTable, folder, "TfrmInsTable");
        TfrmInteger integer;
        integer.SetFormCaption(QString::fromUtf8("Vložit řádky"));
        integer.SetEditText(integer.lbl, QString::fromUtf8("Počet řádků:"));
        ok &= Save(integer, folder, "TfrmInteger");
        TfrmRVSplit split;
        ok &= Save(split, folder, "TfrmRVSplit");
        auto* palette = new TfrmColor;
        palette->Init(qv::clNone, nullptr, ColorPaletteNames()[13].Color, false, qv::clNone);
        ok &= Save(*palette, folder, "TfrmColor");
        delete palette;
        // The symbol table as it opens, and a Unicode block; the magnifier shows once the grid
        // has the focus.
        for (const char* name : {"TfrmRVInsertSymbol", "TfrmRVInsertSymbol_Unicode"}) {
            TfrmRVInsertSymbol symbol;
            if (std::string_view(name) != "TfrmRVInsertSymbol")
                symbol.Init(0x0159, "DejaVu Sans", qv::DEFAULT_CHARSET);
            symbol.show();
            symbol.activateWindow();
            symbol.dg->setFocus();
            ok &= Save(symbol, folder, name);
        }
        TfrmRVHyp hyperlink;
        hyperlink.SetEditText(hyperlink.txtText, QString::fromUtf8("Model dravec–kořist"));
        hyperlink.SetEditText(hyperlink.txtTarget, "https://example.org/model.qvm");
        ok &= Save(hyperlink, folder, "TfrmRVHyp");
        TfrmRVHypProp attributes;
        attributes.cmbText->SetChosenColor(qv::clBlue);
        attributes.cmbTextBack->SetChosenColor(qv::clNone);
        attributes.cmbHoverText->SetChosenColor(qv::clRed);
        attributes.cmbHoverTextBack->SetChosenColor(qv::clYellow);
        ok &= Save(attributes, folder, "TfrmRVHypProp");
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
